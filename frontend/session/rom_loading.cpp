#include "frontend/session/rom_loading.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"
#include "frontend/session/app_settings.h"
#include "frontend/session/game_leaving.h"
#include "frontend/session/game_session.h"
#include "frontend/state/nvram_file.h"
#include "frontend/ui/dialogs.h"

static const char* archive_name(const frontend_app& app) {
    if (app.profile.loaded && app.profile.rom_hint[0]) return app.profile.rom_hint;
    return app.game->rom_archive ? app.game->rom_archive : "";
}

// Stores a path in rom_path as an absolute one, so that it names the same
// file from whatever folder the next run starts in.
static void keep_rom_path(frontend_app& app, const char* path) {
    if (!path_make_absolute(path, app.rom_path, sizeof app.rom_path))
        str_copy(app.rom_path, sizeof app.rom_path, path);
}

// The search of the fixed places; true with rom_path set when one holds the archive.
static bool rom_search(frontend_app& app) {
    const char* name = archive_name(app);
    if (!name[0]) return false;
    char home[fe_path_max] = "";
    bool have_home = user_profile_dir(home, sizeof home);
    char folder[fe_path_max];
    char candidate[fe_path_max];
    auto holds = [&](const char* path) -> bool {
        if (!search_place_holds(path, "ROM")) return false;
        keep_rom_path(app, path);
        log_printf("found ROM at %s", app.rom_path);
        return true;
    };
    auto try_in = [&](const char* dir) {
        return path_join(candidate, sizeof candidate, dir, name) && holds(candidate);
    };
    if (app.base_path[0] && try_in(app.base_path)) return true;
    if (try_in(app.paths.data_dir)) return true;
    if (path_join(folder, sizeof folder, app.paths.data_dir, "roms") && try_in(folder)) return true;
    if (have_home) {
        if (path_join(folder, sizeof folder, home, "Downloads") && try_in(folder)) return true;
        if (path_join(folder, sizeof folder, home, "roms") && try_in(folder)) return true;
    }
    // The current folder's by its whole path, so that the log names the
    // folder a place passed over lies in (the bare name when it cannot be told).
    if (!path_make_absolute(name, candidate, sizeof candidate)) str_copy(candidate, sizeof candidate, name);
    return holds(candidate);
}

// Said on screen and in the log: otherwise a mistyped path silently runs
// some other set.
static void say_used_instead(frontend_app& app, const char* asked) {
    log_printf("ROM %s not found; using %s", asked, app.rom_path);
    char a[60], f[76];
    path_elide_middle(asked, sizeof a - 1, a, sizeof a);
    path_elide_middle(app.rom_path, sizeof f - 1, f, sizeof f);
    char text[sizeof app.menu.toast.text];
    std::snprintf(text, sizeof text, "ROM %s not found; using %s", a, f);
    toast_post(app.menu.toast, text);
}

void rom_find(frontend_app& app, const char* remembered) {
    // A remembered or given path is tried as it stands (a relative one from
    // the current folder) and kept absolute. So is one that is there but
    // may not be read, or lies in a folder the user may not enter: that is
    // no missing set, and another in its place would hide why it was not
    // used; its load says so.
    if (app.rom_path[0] && !path_missing(app.rom_path)) {
        keep_rom_path(app, app.rom_path);
        return;
    }
    char asked[fe_path_max];
    str_copy(asked, sizeof asked, app.rom_path);
    // The set the user last played is the stand-in they expect for a path
    // mistyped on the command line, before any copy the search may find (one
    // the system will not look at is said, as a place of the search is).
    if (asked[0] && remembered && remembered[0] && std::strcmp(remembered, asked) != 0 &&
        search_place_holds(remembered, "ROM")) {
        keep_rom_path(app, remembered);
        say_used_instead(app, asked);
        return;
    }
    if (!rom_search(app)) {
        // Nothing in its place: the load that follows fails and says why.
        if (asked[0]) {
            log_printf("ROM %s not found; no other copy of the set was found", asked);
            toast_show(app.menu.toast, "ROM not found: %s", path_basename(asked));
        }
        return;
    }
    if (asked[0]) say_used_instead(app, asked);
}

// The loader's own words for an archive it cannot open, with the system's reason.
static bool say_not_opened(const char* path, int why, char* reason, size_t reason_size) {
    format_marked(reason, reason_size, "Cannot open \"%s\" as a zip archive (%s).", path, plat_error_text(why));
    return false;
}

bool rom_path_usable(const char* path, char* reason, size_t reason_size) {
    int why = 0;
    switch (plat_node_kind(path, &why)) {
    case plat_node::file: {
        // One the user may not read says so, before the loader gives its
        // words without the system's reason.
        errno = 0;
        FILE* f = fopen_utf8(path, "rb");
        if (!f) return say_not_opened(path, errno ? errno : EIO, reason, reason_size);
        std::fclose(f);
        return true;
    }
    case plat_node::none:
        if (error_means_missing(why) || !path || !path[0]) {
            format_marked(reason, reason_size, "%s was not found.", path ? path : "");
            return false;
        }
        return say_not_opened(path, why, reason, reason_size);
    case plat_node::folder:
        format_marked(reason, reason_size, "%s is a folder, not a ROM archive.", path);
        return false;
    default: format_marked(reason, reason_size, "%s is not a regular file.", path); return false;
    }
}

// A file of the game's records that could not be used is said on screen, in
// its turn (the log has said it with the full path): the records start afresh.
static void tell_nvram_restore(frontend_app& app, const nvram_restore& r) {
    char path[fe_path_max] = "", text[sizeof app.menu.toast.text];
    nvram_file_path(app.game, app.paths.nvram_dir, path, sizeof path);
    const char* name = path_basename(path);
    switch (r.result) {
    case nvram_restore::none:
    case nvram_restore::restored: return;
    case nvram_restore::set_aside:
        format_fitted(text, sizeof text, "NVRAM file %s not usable (%s): kept as %s.bad; the game's records start afresh.",
                      name, r.reason, name);
        break;
    case nvram_restore::left:
        // Not written over: what the game writes in this run is not kept.
        app.nvram_held = true;
        str_copy(app.nvram_failure, sizeof app.nvram_failure, r.kept_reason);
        format_fitted(text, sizeof text,
                      "NVRAM file %s not usable (%s) nor movable aside (%s): it is kept, and this run's records are "
                      "not saved.",
                      name, r.reason, r.kept_reason);
        break;
    case nvram_restore::unread:
        // The writes fail as the read did: said now, not again by the first
        // of them (one that works ends it).
        str_copy(app.nvram_failure, sizeof app.nvram_failure, r.reason);
        format_fitted(text, sizeof text, "NVRAM file %s cannot be read (%s): the game's records start afresh.", name,
                      r.reason);
        break;
    }
    toast_post_after(app.menu.toast, text);
}

bool rom_load(frontend_app& app, const char* path) {
    char chosen[fe_path_max] = "";
    if (path && !str_copy(chosen, sizeof chosen, path)) chosen[0] = 0;
    app.running = false;
    nvram_save(app);
    if (app.game->unload) app.game->unload();
    app.rom_ready = false;
    if (!chosen[0]) {
        str_copy(app.status_message, sizeof app.status_message, "No ROM selected.");
        app.status_rom[0] = 0;
        return false;
    }
    char reason[512] = "";
    if (!rom_path_usable(chosen, reason, sizeof reason) || !app.game->load_rom ||
        !app.game->load_rom(chosen, reason, sizeof reason)) {
        if (!reason[0]) str_copy(reason, sizeof reason, "the game cannot load ROM sets");
        str_copy(app.status_message, sizeof app.status_message, reason);
        str_copy(app.status_rom, sizeof app.status_rom, chosen);
        log_printf("ROM %s rejected: %s", chosen, reason);
        return false;
    }
    keep_rom_path(app, chosen);
    app.rom_stand_in = false;
    app.status_message[0] = 0;
    app.status_rom[0] = 0;
    app.rom_ready = true;
    // Another set's files: their failures are their own.
    app.nvram_dirty = false;
    app.nvram_failure[0] = 0;
    app.nvram_held = false;
    app.save_failure[0] = 0;
    tell_nvram_restore(app, nvram_file_restore(app.game, app.paths.nvram_dir));
    app.slots_stale = true;
    log_printf("ROM loaded: %s (fingerprint %08X)", chosen,
               unsigned(app.game->rom_fingerprint ? app.game->rom_fingerprint() : 0));
    return true;
}

// The "ROM not usable" box of a set the check refuses: the file's name, the
// checker's reason, and what was expected. The name and the expectation stay
// whole (a name too long for the box is cut in its middle, so its end stays);
// the reason gets the room left, which the checker fills knowing its size (a
// list of files then says how many it left out).
static const char rom_not_usable_format[] = "%s\n\n%s\n\nExpected: %s (Ostrel set, unmodified).";

void rom_choose(frontend_app& app, const char* path) {
    if (!path) return;
    const char* name = path_basename(path);
    char shown[256];
    path_elide_middle(name, sizeof shown - 1, shown, sizeof shown);
    constexpr size_t box = sizeof app.menu.error_box.text;
    char fixed[box];
    std::snprintf(fixed, sizeof fixed, rom_not_usable_format, shown, "", archive_name(app));
    char reason[512] = "";
    const size_t used = std::strlen(fixed);
    const size_t room = used + 64 < box ? box - used : 64;
    const size_t reason_size = room < sizeof reason ? room : sizeof reason;
    if (!rom_path_usable(path, reason, reason_size) || !app.game->check_rom ||
        !app.game->check_rom(path, reason, reason_size)) {
        if (!reason[0]) str_copy(reason, sizeof reason, "the game cannot check ROM sets");
        error_box_show(app.menu, "ROM not usable", rom_not_usable_format, shown, reason, archive_name(app));
        return;
    }
    if (app.running) {
        // The name cut in its middle where the question could not hold it
        // whole: the question's end (the game ends) must stay.
        // The game ends with its autosave: one that cannot be promised is
        // said after the question (and the dialog's value is 1), whole: the
        // name gets the room left.
        static const char format[] = "Switch to %s? The current game will end.%s%s";
        char asked[160], clause[200] = "";
        const bool doubted = autosave_doubted(app, app.settings.autosave_menu != 0, clause, sizeof clause);
        // The question's length without the name: what the message keeps room for first.
        const char* between = doubted ? " " : "";
        const size_t fixed = size_t(std::max(0, std::snprintf(nullptr, 0, format, "", between, clause)));
        const size_t room = sizeof app.menu.dialog.message - 1 > fixed + 32 ? sizeof app.menu.dialog.message - 1 - fixed : 32;
        path_elide_middle(name, room < sizeof asked - 1 ? room : sizeof asked - 1, asked, sizeof asked);
        if (!dialog_open_path(app.menu, CONFIRM_SWITCH_ROM, doubted ? 1 : 0, path, format, asked, between, clause))
            error_box_show(app.menu, "ROM not usable", "The path of %s is too long.", name);
        return;
    }
    if (!rom_load(app, path)) {
        error_box_show(app.menu, "ROM not usable", "%s", app.status_message);
        return;
    }
    app_write_settings(app);
    toast_show(app.menu.toast, "ROM ready: %s", name);
    menu_pop(app.menu);
}
