/*
 * Keeps a game's save states as files in a folder of its own, slot 0 being the autosave. slot_path
 * turns a slot number into a path and also tries to make the folder, so even a listing or a load
 * may create it. Saving builds the container in memory and writes it out in one call; listing and
 * loading read the whole file and let state_parse judge it, and only loading hands the blob to the
 * game's load_state. Reasons for failure travel in errno, which makes the order of calls around it
 * matter.
 */
#include "frontend/state/state_slots.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/platform.h"
#include "frontend/state/state_container.h"

const char* slot_file_name(int slot) {
    static const char* const names[slot_count] = {
        "autosave.fest", "slot01.fest", "slot02.fest", "slot03.fest", "slot04.fest", "slot05.fest",
        "slot06.fest",   "slot07.fest", "slot08.fest", "slot09.fest", "slot10.fest",
    };
    if (slot < 0 || slot >= slot_count) return nullptr;
    return names[slot];
}

bool slot_path(const char* states_dir, const game_descriptor* game, int slot, char* out,
               size_t out_size) {
    if (out && out_size > 0) out[0] = '\0';
    const char* name = slot_file_name(slot);
    if (!name || !out || !states_dir || !game) return false;
    char folder_name[256];
    uint32_t fingerprint = game->rom_fingerprint ? game->rom_fingerprint() : 0;
    // The fingerprint keeps ROM sets with the same id apart: id "abc" with 0x1234 gives the folder
    // abc-00001234, and a game without the hook gets eight zeros.
    int n = std::snprintf(folder_name, sizeof folder_name, "%s-%08X", game->id ? game->id : "",
                          unsigned(fingerprint));
    // A folder name cut short could be shared by two games, so it is refused.
    if (n < 0 || size_t(n) >= sizeof folder_name) return false;
    char folder[fe_path_max];
    if (!path_join(folder, sizeof folder, states_dir, folder_name)) return false;
    // A failure here is not reported: the path is still given, and slot_save and slot_writable
    // find the reason through folder_missing_reason.
    if (!dir_exists(folder)) make_dirs(folder);
    if (!path_join(out, out_size, folder, name)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// Leaves null behind, so a second call does nothing. The field must be null or a live texture
// before the first slots_refresh.
static void destroy_thumbnail(slot_info& s) {
    if (s.thumbnail) SDL_DestroyTexture(s.thumbnail);
    s.thumbnail = nullptr;
}

// A static RGB565 texture from the container's little-endian pixels.
static SDL_Texture* make_thumbnail(SDL_Renderer* renderer, const state_summary& sum) {
    int w = sum.thumb_width, h = sum.thumb_height;
    // SDL reads 16-bit pixels in the host's byte order, so the stored byte pairs are joined into
    // numbers first.
    std::vector<uint16_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); i++)
        px[i] = uint16_t(sum.thumbnail[2 * i] | sum.thumbnail[2 * i + 1] << 8);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t && SDL_UpdateTexture(t, nullptr, px.data(), w * 2) != 0) {
        SDL_DestroyTexture(t);
        t = nullptr;
    }
    return t;
}

void slots_refresh(slot_info* slots, SDL_Renderer* renderer, const char* states_dir,
                   const game_descriptor* game) {
    for (int i = 0; i < slot_count; i++) {
        slot_info& s = slots[i];
        s.present = 0;
        s.usable = 0;
        s.error[0] = '\0';
        s.not_a_file = 0;
        char path[fe_path_max];
        size_t size = 0;
        const bool named = slot_path(states_dir, game, i, path, sizeof path);
        // If read_file fails without setting errno, the zero left here makes EIO stand in, not the
        // reason of some earlier failure.
        errno = 0;
        uint8_t* data = named ? read_file(path, &size) : nullptr;
        if (!data) {
            const int why = errno ? errno : EIO;
            destroy_thumbnail(s);
            s.saved_time = 0;
            s.frames_played = 0;
            s.thumb_width = s.thumb_height = 0;
            // Something there that cannot be read is no empty slot: it is
            // listed with the reason, and a save there is asked about (a file)
            // or refused (a folder, a pipe), never made as into an empty one.
            const plat_node kind = named ? plat_node_kind(path) : plat_node::none;
            if (kind != plat_node::none || (named && !error_means_missing(why))) {
                s.present = 1;
                s.not_a_file = kind == plat_node::folder || kind == plat_node::other;
                std::snprintf(s.error, sizeof s.error, "cannot be read: %s", plat_error_text(why));
            }
            continue;
        }
        s.present = 1;
        state_summary sum{};
        size_t blob_size = 0;
        // state_parse fills the summary partway, so a refused file may still show its time, and
        // even its thumbnail when only the game's own check turned it down; one refused earlier
        // shows zeros.
        s.usable = state_parse(data, size, game, &sum, &blob_size, s.error, sizeof s.error) != nullptr;
        s.saved_time = sum.saved_time;
        s.frames_played = sum.frames_played;
        s.thumb_width = sum.thumb_width;
        s.thumb_height = sum.thumb_height;
        // A thumbnail always shows the file as it is now, never an older one.
        destroy_thumbnail(s);
        // sum.thumbnail points into data, so the texture has to be made before the free below.
        if (renderer && sum.thumbnail) s.thumbnail = make_thumbnail(renderer, sum);
        std::free(data);
    }
}

// Call it while the renderer still exists: SDL frees a renderer's textures along with it, and the
// pointers kept here would then be stale.
void slots_release(slot_info* slots) {
    for (int i = 0; i < slot_count; i++) destroy_thumbnail(slots[i]);
}

// Why the slot's folder is not there: the reason its making fails with, or
// the one given when it is there after all.
static int folder_missing_reason(const char* path, int given) {
    char dir[fe_path_max];
    // slot_path has already tried to make the folder and dropped the result; trying again is what
    // brings back an errno to report.
    if (path_dirname(path, dir, sizeof dir) > 0 && !dir_exists(dir) && !make_dirs(dir)) return errno;
    return given;
}

bool slot_save(const char* states_dir, const game_descriptor* game, const uint32_t* picture,
               uint64_t frame_count, int slot, const fe_notify* notify, int* error_number) {
    int ignored = 0;
    int& failure = error_number ? *error_number : ignored;
    failure = 0;
    size_t size = 0;
    // The slot number is tested first, so a bad one costs no serialization; it ends in the same
    // EINVAL and message as a game that gives no state.
    uint8_t* container = slot_file_name(slot) ? state_build(game, picture, frame_count, &size) : nullptr;
    if (!container) {
        failure = EINVAL;
        notify_toast(notify, "Save failed: could not serialize the game state");
        return false;
    }
    char path[fe_path_max];
    const bool named = slot_path(states_dir, game, slot, path, sizeof path);
    bool ok = named && write_file_atomic(path, container, size);
    // Read straight after the write, before free or another call can change errno; once the write
    // has succeeded the value is not used.
    int why = named ? errno : ENAMETOOLONG;
    // The game's folder could not be made: why not is the reason to give.
    if (!ok && why == ENOENT) why = folder_missing_reason(path, why);
    std::free(container);
    if (!ok) {
        failure = why ? why : EIO;
        // slot_path leaves the path empty when it fails, and the slot's file name is shown
        // instead.
        notify_file_failure(notify, "Save failed: cannot write", path[0] ? path : slot_file_name(slot), why);
        return false;
    }
    if (slot == 0) log_printf("autosaved to %s", path);
    else notify_toast(notify, "Saved to slot %d", slot);
    return true;
}

// Looks for a reason why a save would fail, going from the path to its folder to what sits in the
// slot's place, and gives the first one found. The slot's folder may be made on the way.
bool slot_writable(const char* states_dir, const game_descriptor* game, int slot, char* why, size_t why_size) {
    if (why && why_size > 0) why[0] = '\0';
    char path[fe_path_max], dir[fe_path_max];
    errno = 0;
    int reason = 0;
    if (!slot_path(states_dir, game, slot, path, sizeof path) || path_dirname(path, dir, sizeof dir) <= 0) {
        reason = ENAMETOOLONG;
    } else if (!dir_exists(dir)) {
        reason = folder_missing_reason(path, ENOENT);
    } else {
        // What is in the slot's place and is no file is not replaced by a save.
        const plat_node there = plat_node_kind(path);
        if (there == plat_node::folder) reason = EISDIR;
        else if (there == plat_node::other) reason = plat_error_not_regular;
        else if (!plat_dir_writable(dir, nullptr, 0)) reason = errno ? errno : EACCES;
    }
    if (reason == 0) return true;
    if (why && why_size > 0) std::snprintf(why, why_size, "%s", plat_error_text(reason));
    return false;
}

void slot_load_error_text(int slot, const char* reason, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    // The second word names the slot, so the sentence never has a gap in it.
    char number[16];
    std::snprintf(number, sizeof number, "%d", slot);
    // Slot 0 reads "The autosave file could not be loaded:", slot 3 "Slot 3 could not be loaded:".
    std::snprintf(out, out_size, "%s %s could not be loaded:\n%s\n\nThe running game was not changed.",
                  slot == 0 ? "The autosave" : "Slot", slot == 0 ? "file" : number,
                  reason && reason[0] ? reason : "unknown error");
}

bool slot_load(const char* states_dir, const game_descriptor* game, int slot,
               const fe_notify* notify) {
    char path[fe_path_max];
    size_t size = 0;
    const bool named = slot_path(states_dir, game, slot, path, sizeof path);
    errno = 0;
    uint8_t* data = named ? read_file(path, &size) : nullptr;
    if (!data) {
        const int why = errno ? errno : EIO;
        // Something present but unreadable gets an error box; a slot with nothing in it is an
        // ordinary case and gets only a toast.
        if (named && (plat_node_kind(path) != plat_node::none || !error_means_missing(why))) {
            char reason[slot_load_error_size], text[512];
            std::snprintf(reason, sizeof reason, "%s cannot be read: %s", path_basename(path), plat_error_text(why));
            slot_load_error_text(slot, reason, text, sizeof text);
            notify_error_box(notify, "Cannot load state", text);
        } else if (slot == 0) {
            notify_toast(notify, "No autosave yet");
        } else {
            notify_toast(notify, "Slot %d is empty", slot);
        }
        return false;
    }
    char reason[slot_load_error_size];
    size_t blob_size = 0;
    const uint8_t* blob = state_parse(data, size, game, nullptr, &blob_size, reason, sizeof reason);
    bool ok = false;
    if (blob) {
        // game cannot be null here: slot_path refuses a null one, and then no data would have been
        // read.
        if (!game->load_state) {
            std::snprintf(reason, sizeof reason, "this game cannot load states");
        } else {
            // Cleared so that text left by the checks is not shown as load_state's reason; if the
            // hook gives none, the box says "unknown error".
            reason[0] = '\0';
            ok = game->load_state(blob, blob_size, reason, sizeof reason);
        }
    }
    // blob points into data, so this has to wait until load_state has returned.
    std::free(data);
    if (!ok) {
        char text[512];
        slot_load_error_text(slot, reason, text, sizeof text);
        notify_error_box(notify, "Cannot load state", text);
        return false;
    }
    if (slot == 0) notify_toast(notify, "Continued from autosave");
    else notify_toast(notify, "Loaded slot %d", slot);
    return true;
}
