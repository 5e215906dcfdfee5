/*
 * Moves the user's settings between an fe_settings record and the INI store behind the settings
 * file. Tables of rows pair each integer entry with a member and a range, so reading, clamping and
 * writing share one list. Reading keeps what the record already holds where an entry is absent, so
 * settings_defaults has to run before settings_load. Loading fills the store, applies it and adds
 * up what could not be read; the store's lost_lines and leave_file carry that result to
 * settings_write. Those two decide whether a copy of the file is made first and whether the file
 * may be rewritten at all.
 */
#include "frontend/config/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"

namespace {

// One integer setting: where it lives in the file and the record, and its
// range (lo > hi: any value).
struct int_setting {
    const char* section;
    const char* key;
    // A pointer to member, so one row serves whatever record it is applied to, as s->*member.
    int32_t fe_settings::*member;
    int32_t lo, hi;
};

// 1 > 0 makes the lo <= hi test in settings_clamp fail, so these values stay as read: fullscreen=7
// remains 7 and counts as on.
constexpr int32_t any_lo = 1, any_hi = 0;

// In the order of the file; the texts and the slot go between these groups.
const int_setting display_settings[] = {
    {"display", "fullscreen", &fe_settings::fullscreen, any_lo, any_hi},
    {"display", "window_scale", &fe_settings::window_scale, 1, 8},
    {"display", "scale_mode", &fe_settings::scale_mode, 0, 1},
    {"display", "aspect_mode", &fe_settings::aspect_mode, 0, 1},
    {"display", "filter", &fe_settings::filter, 0, 1},
    {"display", "vsync", &fe_settings::vsync, any_lo, any_hi},
    {"display", "pacing", &fe_settings::pacing, any_lo, any_hi},
    {"display", "scanlines", &fe_settings::scanlines, 0, 100},
    {"display", "mask", &fe_settings::mask, 0, 3},
    {"display", "mask_strength", &fe_settings::mask_strength, 0, 100},
    {"display", "brightness", &fe_settings::brightness, 50, 150},
    {"display", "gamma", &fe_settings::gamma, 50, 200},
    {"display", "border", &fe_settings::border, 0, 2},
    {"display", "rotation", &fe_settings::rotation, 0, 3},
};
const int_setting audio_settings[] = {
    {"audio", "volume", &fe_settings::volume, 0, 100},
    {"audio", "mute", &fe_settings::mute, any_lo, any_hi},
    {"audio", "latency_ms", &fe_settings::latency_ms, 16, 250},
};
const int_setting ui_settings[] = {
    {"ui", "accent", &fe_settings::accent, 0, 5},
    {"ui", "autosave_exit", &fe_settings::autosave_exit, any_lo, any_hi},
    {"ui", "autosave_menu", &fe_settings::autosave_menu, any_lo, any_hi},
    {"ui", "pause_on_focus_loss", &fe_settings::pause_on_focus_loss, any_lo, any_hi},
    {"ui", "rewind", &fe_settings::rewind, any_lo, any_hi},
    {"ui", "rewind_mb", &fe_settings::rewind_mb, 16, 512},
};
// The controller entries carry no range because a negative number has a meaning of its own there,
// which a clamp to 0 would erase.
const int_setting input_settings[] = {
    {"input", "deadzone", &fe_settings::deadzone, 5, 90},
    {"input", "menu_combo", &fe_settings::menu_combo, 0, 3},
    {"input", "p1_controller", &fe_settings::p1_controller, any_lo, any_hi},
    {"input", "p2_controller", &fe_settings::p2_controller, any_lo, any_hi},
    {"input", "p3_controller", &fe_settings::p3_controller, any_lo, any_hi},
    {"input", "p4_controller", &fe_settings::p4_controller, any_lo, any_hi},
};

struct int_group {
    const int_setting* rows;
    size_t count;
};
// settings_write picks these groups by index (0 display, 1 audio, 2 ui, 3 input) to place the
// texts and the slot between them, so a new order or a group put in the middle has to be matched
// there. Reading and clamping just walk the whole array.
const int_group int_groups[] = {
    {display_settings, std::size(display_settings)},
    {audio_settings, std::size(audio_settings)},
    {ui_settings, std::size(ui_settings)},
    {input_settings, std::size(input_settings)},
};

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The table sizes, bounded by the frontend's fixed arrays whatever the descriptor says.
int input_rows(const game_descriptor* g) {
    if (!g || !g->inputs) return 0;
    // Compared in 64 bits before the cast to int, so a huge count gives fe_max_inputs and not a
    // truncated number.
    return g->input_count > uint64_t(fe_max_inputs) ? fe_max_inputs : int(g->input_count);
}
int watch_rows(const game_descriptor* g) {
    if (!g || !g->watches) return 0;
    return g->watch_count > uint64_t(fe_max_watches) ? fe_max_watches : int(g->watch_count);
}
// Gives 0 for a null game, so the loops over DIP words need no check of their own.
int dip_words(const game_descriptor* g) {
    if (!g || g->dip_count <= 0) return 0;
    return g->dip_count > fe_max_dip_words ? fe_max_dip_words : g->dip_count;
}

// Slots from GADGET_FIRST_WATCH on map to the watches: slot 3 is watches[0]. The default case
// reads the descriptor unchecked, so the game must not be null and the slot must be below
// settings_gadget_count. A watch's id may be null; both callers skip such a panel.
const char* gadget_key(const game_descriptor* g, int slot) {
    switch (slot) {
    case GADGET_FPS: return "fps";
    case GADGET_FRAME_TIME: return "frame_time";
    case GADGET_INPUT_DISPLAY: return "input_display";
    default: return g->watches[slot - GADGET_FIRST_WATCH].id;
    }
}

// The readers below keep the current value where an entry is missing, empty
// or malformed, and count the malformed ones (their lines could not be read).
void read_int(const ini_store* store, const char* section, const char* key, int32_t* out, int* unreadable) {
    const char* v = ini_get(store, section, key);
    // The v[0] test separates an empty entry, which is simply passed over, from text that is not a
    // number, which is counted.
    if (v && v[0] && !ini_parse_int(v, out)) ++*unreadable;
}

void read_binding(const ini_store* store, const char* section, const char* key, input_binding* b,
                  int* unreadable) {
    if (!key) return;
    const char* v = ini_get(store, section, key);
    // Parsed into a local array first and assigned only when all three numbers are there. "65,0"
    // therefore leaves the whole binding as it was and counts once, instead of mixing new and old
    // parts.
    int32_t n[3];
    if (!v) return;
    if (parse_int32_list(v, n, 3) == 3) *b = {n[0], n[1], n[2]};
    else if (v[0]) ++*unreadable;
}

bool write_binding(ini_store* store, const char* section, const char* key, const input_binding& b) {
    // An input without a key has no entry in the file. That is reported as success, or it would
    // make the whole save fail.
    if (!key) return true;
    // Three 32-bit numbers take at most 11 characters each, so with two commas and the terminator
    // 36 bytes are enough. The order key, alt_key, pad is the one read_binding expects.
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d", int(b.key), int(b.alt_key), int(b.pad));
    return ini_set(store, section, key, text);
}

void read_text(const ini_store* store, const char* section, const char* key, char* out, size_t size,
               int* unreadable) {
    if (!out || size == 0) return;
    const char* v = ini_get(store, section, key);
    // Only an absent entry keeps the current text. An empty one is taken over, since for the audio
    // device empty means the system default.
    if (!v) return;
    // The terminator needs a byte too: a 256-byte field holds 255 characters, and a text of 256 is
    // already cut and counted.
    if (std::strlen(v) >= size) ++*unreadable;
    // Cut to the field, then trimmed: a cut can end in blanks, which the next read of
    // the written file would trim, so the text would change on every round.
    str_copy(out, size, v);
    str_trim(out);
}

}  // namespace

int settings_gadget_count(const game_descriptor* game) { return GADGET_FIRST_WATCH + watch_rows(game); }

// Players are numbered from 1. Any other number gives -1, which a stored setting can hold as well,
// so the result alone does not tell the two apart.
int32_t settings_player_controller(const fe_settings* s, int player) {
    switch (player) {
    case 1: return s->p1_controller;
    case 2: return s->p2_controller;
    case 3: return s->p3_controller;
    case 4: return s->p4_controller;
    default: return -1;
    }
}

void settings_defaults(fe_settings* s, const game_descriptor* game) {
    // Clears everything first, so a member not set below starts at 0, such as scale_mode, filter,
    // mute or rewind.
    std::memset(s, 0, sizeof *s);
    s->window_scale = 3;
    s->vsync = 1;
    s->mask_strength = 30;
    s->brightness = 100;
    s->gamma = 100;
    s->border = 1;
    // Keeps the quarter turns within 0-3: a descriptor value of 5 gives 1.
    s->rotation = game ? (game->rotation & 3) : 0;
    s->volume = 80;
    s->latency_ms = 64;
    s->autosave_exit = 1;
    s->autosave_menu = 1;
    s->pause_on_focus_loss = 1;
    s->rewind_mb = 64;
    s->deadzone = 30;
    s->p1_controller = 0;
    s->p2_controller = 1;
    s->p3_controller = 2;
    s->p4_controller = 3;
    // Bits that no DIP setting covers stay 1.
    for (uint16_t& w : s->dsw) w = 0xFFFF;
    if (game && game->dips) {
        for (uint64_t i = 0; i < game->dip_setting_count; i++) {
            const dip_setting& d = game->dips[i];
            // The word index comes from the descriptor and is checked before it is used on the
            // fixed array.
            if (d.word < 0 || d.word >= fe_max_dip_words) continue;
            uint16_t& w = s->dsw[d.word];
            // Replaces only the bits under the mask, so several settings can share a word. With
            // mask 0x0003 and default 0x0001, 0xFFFF becomes 0xFFFC | 0x0001 = 0xFFFD.
            w = uint16_t((d.default_value & d.mask) | (w & ~d.mask));
        }
    }
    // Panels start disabled, top left, medium size and without an offset; the built-in ones then
    // get their own corners.
    for (gadget_config& g : s->gadgets) g = {0, 0, 1, 0, 0};
    s->gadgets[GADGET_FPS].position = 1;
    s->gadgets[GADGET_FRAME_TIME].position = 0;
    s->gadgets[GADGET_INPUT_DISPLAY].position = 3;
    // Just a default: a fullscreen entry in the file replaces it when the store is applied.
    if (plat_getenv("SteamDeck") || plat_getenv("STEAM_DECK")) s->fullscreen = 1;
}

void settings_clamp(fe_settings* s) {
    for (const int_group& g : int_groups)
        for (size_t i = 0; i < g.count; i++) {
            const int_setting& r = g.rows[i];
            // Rows marked with lo > hi are skipped. For the others latency_ms=5, for example,
            // becomes 16.
            if (r.lo <= r.hi) s->*r.member = clamp(s->*r.member, r.lo, r.hi);
        }
    // The panel code indexes its tables by these two.
    for (gadget_config& g : s->gadgets) {
        g.position = clamp(g.position, 0, 5);
        g.size = clamp(g.size, 0, 2);
    }
}

// Takes raw values first and clamps them all at the end. A number out of range is thus corrected
// but not counted as malformed. The rom_path, browse_dir, current_slot, bindings and game pointers
// may be null, and the parts that need them are then skipped.
int settings_apply_store(const settings_context& c) {
    const ini_store* st = c.store;
    fe_settings* s = c.settings;
    const game_descriptor* game = c.game;
    if (!st || !s) return 0;
    int bad = 0;
    read_text(st, "paths", "rom", c.rom_path, c.rom_path_size, &bad);
    read_text(st, "paths", "browse_dir", c.browse_dir, c.browse_dir_size, &bad);
    read_text(st, "audio", "device", s->device, sizeof s->device, &bad);
    for (const int_group& g : int_groups)
        for (size_t i = 0; i < g.count; i++) read_int(st, g.rows[i].section, g.rows[i].key, &(s->*g.rows[i].member), &bad);
    if (c.current_slot) {
        // An out-of-range slot falls back to 1 and is not moved to the nearer bound: 12 gives 1,
        // not 10.
        int32_t slot = 1;
        read_int(st, "ui", "slot", &slot, &bad);
        *c.current_slot = slot >= 1 && slot <= 10 ? slot : 1;
    }
    if (c.bindings && game) {
        for (int i = 0; i < input_rows(game); i++)
            read_binding(st, "input", game->inputs[i].id, &c.bindings[i], &bad);
        // Hotkeys start at the fixed index fe_max_inputs, not after the game's last input, so
        // their place does not depend on how many inputs the game has. settings_write uses the
        // same layout.
        for (int h = 0; h < HOTKEY_COUNT; h++)
            read_binding(st, "hotkeys", hotkey_key_name(h), &c.bindings[fe_max_inputs + h], &bad);
    }
    for (int i = 0; i < dip_words(game); i++) {
        char key[16];
        // Keys count from 1: dsw1 is s->dsw[0].
        std::snprintf(key, sizeof key, "dsw%d", i + 1);
        int32_t word = s->dsw[i];
        read_int(st, "gameplay", key, &word, &bad);
        // Only the low 16 bits are kept, so 0x1FFFE is stored as 0xFFFE.
        s->dsw[i] = uint16_t(uint32_t(word) & 0xFFFF);
    }
    if (game) {
        for (int slot = 0; slot < settings_gadget_count(game); slot++) {
            const char* key = gadget_key(game, slot);
            const char* v = key ? ini_get(st, "gadgets", key) : nullptr;
            if (!v) continue;
            int32_t n[5];
            int got = parse_int32_list(v, n, 5);
            // A short list is accepted: "1,4" sets enabled and position and keeps size and
            // offsets. Only a non-empty entry without a single leading number is counted.
            if (got == 0 && v[0]) bad++;
            gadget_config& g = s->gadgets[slot];
            // The same order as the five numbers settings_write prints; the two must change
            // together.
            int32_t* members[5] = {&g.enabled, &g.position, &g.size, &g.offset_x, &g.offset_y};
            for (int k = 0; k < got; k++) *members[k] = n[k];
        }
    }
    settings_clamp(s);
    return bad;
}

// The file beside itself as "%s.bad" (replacing an older copy). A copy is
// read whole, so a file far over any settings file's size is not copied.
// On failure errno holds the reason.
constexpr size_t max_copied_size = 16u << 20;
static bool keep_copy(const settings_context& c, char* bad, size_t bad_size) {
    // snprintf returns the length it needed, so a result of bad_size or more means the name was
    // cut. The buffer then gets plain words instead, because the callers' log messages may still
    // print it.
    if (std::snprintf(bad, bad_size, "%s.bad", c.file_path) >= int(bad_size)) {
        str_copy(bad, bad_size, "a copy");
        errno = ENAMETOOLONG;
        return false;
    }
    uint64_t size = 0;
    if (!file_size_of(c.file_path, &size)) return false;
    // Checked before read_file, which would bring the whole file into memory.
    if (size > max_copied_size) {
        errno = EFBIG;
        return false;
    }
    size_t n = 0;
    unsigned char* data = read_file(c.file_path, &n);
    const bool kept = data && write_file_atomic(bad, data, n);
    // free may change errno, and the caller reports the reason from it.
    const int why = errno;
    std::free(data);
    errno = why;
    return kept;
}

// The file as it was read, beside it as "%s.bad", before the first rewrite
// drops the lines the program could not read. Where no copy can be made, a
// rewrite would lose those lines for good: the file is left as it is for the
// rest of the run instead, as one that could not be read is.
static bool keep_unreadable_original(const settings_context& c) {
    ini_store* st = c.store;
    // Nothing was lost, or an earlier call has dealt with it already: the rewrite may go ahead.
    if (st->lost_lines == 0) return true;
    char bad[fe_path_max];
    // Cleared so that an older error is not reported as the reason; if it is still 0 after a
    // failure, EIO stands in.
    errno = 0;
    const bool kept = keep_copy(c, bad, sizeof bad);
    if (kept) {
        log_printf("settings: %d line(s) of %s could not be read; the file as it was is kept as %s", st->lost_lines,
                   c.file_path, bad);
    } else {
        log_printf("settings: %d line(s) of %s could not be read, and no copy of it can be kept as %s (%s): the file "
                   "is left as it is, and changes to the settings in this run are not saved",
                   st->lost_lines, c.file_path, bad, plat_error_text(errno ? errno : EIO));
        // From here on settings_write returns early with true. Only the write that ran into the
        // failed copy, if it was a write, returns false.
        st->leave_file = true;
    }
    // Once: the file rewritten from now on holds only what was read.
    st->lost_lines = 0;
    return kept;
}

bool settings_load(const settings_context& c, settings_damage* damage) {
    // Stands in when the caller passes no damage, so the code below can fill d without null
    // checks.
    settings_damage local{};
    settings_damage& d = damage ? *damage : local;
    d = {};
    if (!c.store || !c.file_path) return false;
    int why = 0;
    const ini_file got = ini_load_file(c.store, c.file_path, &why);
    // A missing file is no damage: leave_file stays unset, so a later settings_write can create
    // it.
    if (got == ini_file::missing) return false;
    if (got != ini_file::read) {
        c.store->leave_file = true;
        d.left_alone = true;
        if (got == ini_file::too_large)
            std::snprintf(d.reason, sizeof d.reason, "larger than %zu MiB", ini_max_file_size >> 20);
        else
            std::snprintf(d.reason, sizeof d.reason, "%s", plat_error_text(why));
        char bad[fe_path_max] = "";
        // Only an oversized file is copied; after a failed read the && skips keep_copy and bad
        // stays empty. keep_copy has its own limit of 16 MiB, above which kept is false.
        d.kept = got == ini_file::too_large && keep_copy(c, bad, sizeof bad);
        log_printf("settings: %s was not read (%s): the defaults are used, and the file is left as it is%s%s",
                   c.file_path, d.reason, d.kept ? "; a copy is kept as " : "", d.kept ? bad : "");
        return false;
    }
    // Adds the malformed values to the lines the store already counted as lost while loading.
    c.store->lost_lines += settings_apply_store(c);
    // Without damage the copy waits for the first settings_write, which finds lost_lines still
    // set.
    if (damage && c.store->lost_lines > 0) {
        // Kept at once, not at the first write: the user is told at start
        // that the copy is there.
        d.lost_lines = c.store->lost_lines;
        d.kept = keep_unreadable_original(c);
    }
    return true;
}

// Fills the store completely before it touches the file, so a store that cannot take every entry
// leaves the file as it was. Then comes the copy of a damaged original, and last the write.
bool settings_write(const settings_context& c, char* why, size_t why_size) {
    ini_store* st = c.store;
    const fe_settings* s = c.settings;
    const game_descriptor* game = c.game;
    if (why && why_size > 0) why[0] = '\0';
    if (!st || !s || !c.file_path) return false;
    if (st->leave_file) return true;
    // Collected with &=, which does not short-circuit: after one failed entry the remaining ones
    // are still put into the store.
    bool ok = true;
    auto put_ints = [&](const int_group& g) {
        for (size_t i = 0; i < g.count; i++)
            ok &= ini_set_int(st, g.rows[i].section, g.rows[i].key, s->*g.rows[i].member);
    };
    ok &= ini_set(st, "paths", "rom", c.rom_path ? c.rom_path : "");
    ok &= ini_set(st, "paths", "browse_dir", c.browse_dir ? c.browse_dir : "");
    put_ints(int_groups[0]);
    put_ints(int_groups[1]);
    ok &= ini_set(st, "audio", "device", s->device);
    put_ints(int_groups[2]);
    // Without a slot pointer the entry is written as 1, the same value reading falls back to.
    ok &= ini_set_int(st, "ui", "slot", c.current_slot ? *c.current_slot : 1);
    put_ints(int_groups[3]);
    if (c.bindings && game) {
        for (int i = 0; i < input_rows(game); i++)
            ok &= write_binding(st, "input", game->inputs[i].id, c.bindings[i]);
        for (int h = 0; h < HOTKEY_COUNT; h++)
            ok &= write_binding(st, "hotkeys", hotkey_key_name(h), c.bindings[fe_max_inputs + h]);
    }
    for (int i = 0; i < dip_words(game); i++) {
        char key[16], text[16];
        std::snprintf(key, sizeof key, "dsw%d", i + 1);
        // Always four hex digits for a 16-bit word, for example 0xFFFD.
        std::snprintf(text, sizeof text, "0x%04X", unsigned(s->dsw[i]));
        ok &= ini_set(st, "gameplay", key, text);
    }
    if (game) {
        for (int slot = 0; slot < settings_gadget_count(game); slot++) {
            const char* key = gadget_key(game, slot);
            if (!key) continue;
            const gadget_config& g = s->gadgets[slot];
            char text[64];
            std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", int(g.enabled), int(g.position),
                          int(g.size), int(g.offset_x), int(g.offset_y));
            ok &= ini_set(st, "gadgets", key, text);
        }
    }
    char reason[128];
    if (!ok) {
        std::snprintf(reason, sizeof reason, "the file holds too many entries (at most %d)", ini_max_entries);
    } else {
        // Has to come before ini_write, which replaces the very content the copy is meant to keep.
        if (!keep_unreadable_original(c)) {
            // Said in the log just now; the caller's notice says it is not saved.
            str_copy(reason, sizeof reason, "no copy of the file as it was could be kept; it is left as it is");
        } else {
            errno = 0;
            if (ini_write(st, c.file_path)) return true;
            std::snprintf(reason, sizeof reason, "%s", plat_error_text(errno ? errno : EIO));
        }
    }
    log_printf("could not write settings to %s: %s", c.file_path, reason);
    // The caller's buffer gets the same reason as the log, cut to its size if needed.
    if (why && why_size > 0) str_copy(why, why_size, reason);
    return false;
}
