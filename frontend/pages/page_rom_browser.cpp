#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/pages/page_actions.h"
#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"
#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/notice.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/text.h"
#include "frontend/session/app_settings.h"

namespace {

// The browser's two view flags; the state record has no place for them, and
// only one browser exists per process.
bool g_locations = false;  // the listing holds the drives
bool g_show_all = false;   // every file, not only ZIP archives
// A folder was opened since the page was entered, even when it could not be
// read: an unreadable start folder is tried once, not again every frame.
bool g_listed = false;

void free_listing(frontend_app& app) {
    std::free(app.browser_entries);
    app.browser_entries = nullptr;
    app.browser_count = 0;
    g_listed = false;
}

void reset_cursor(frontend_app& app) {
    app.menu.cursor[PAGE_ROM_SELECTION] = 0;
    app.menu.scroll[PAGE_ROM_SELECTION] = 0;
}

// Lists a folder as the one being browsed; 0, or the system's reason when it
// cannot be listed (the listing is then empty).
int list_folder(frontend_app& app, const char* folder) {
    char f[fe_path_max];
    std::snprintf(f, sizeof f, "%s", folder);  // folder may point into the listing
    free_listing(app);
    g_locations = false;
    // Remembered absolute: a relative folder would name another one in the
    // next run started elsewhere.
    if (!path_make_absolute(f, app.browse_dir, sizeof app.browse_dir))
        std::snprintf(app.browse_dir, sizeof app.browse_dir, "%s", f);
    dir_entry* e = nullptr;
    errno = 0;
    const int n = list_dir(f, &e);
    int why = 0;
    if (n < 0) {
        why = errno ? errno : EIO;
        std::free(e);
        app.browser_count = 0;
    } else {
        app.browser_entries = e;
        app.browser_count = n;
    }
    g_listed = true;
    reset_cursor(app);
    return why;
}

// "Cannot open <folder>: <reason>": with the system's reason, since a folder
// of another user and one that is gone call for different fixes.
void folder_failure(const char* folder, int why, char* text, size_t size) {
    file_failure_text("Cannot open", folder, why, size - 1, text, size);
}

void open_folder(frontend_app& app, const char* folder) {
    char f[fe_path_max];
    std::snprintf(f, sizeof f, "%s", folder);
    if (const int why = list_folder(app, f)) {
        char text[sizeof app.menu.toast.text];
        folder_failure(f, why, text, sizeof text);
        toast_show(app.menu.toast, "%s", text);
    }
}

// What the start could not open, waiting to be said when the browser is on
// top: drawn under the question or the error box of a dropped archive, it
// would be said about something else.
char g_start_failure[sizeof(toast_state::text)] = "";

// The folder the browser starts in: the remembered one, else the ROM's, else
// the home folder, the first of them that can be listed. One that is there
// but may not be listed (a folder the user lost the rights to) is passed
// over for the next, and said once: with that, the browser opens where it
// can and the user learns why it is not where it was.
void open_start_folder(frontend_app& app) {
    char places[3][fe_path_max] = {};
    int count = 0;
    if (dir_exists(app.browse_dir)) str_copy(places[count++], fe_path_max, app.browse_dir);
    path_dirname(app.rom_path, places[count], fe_path_max);
    if (dir_exists(places[count])) count++;
    // The home folder last, a folder or not: with nothing before it, why it
    // cannot be listed is what is said.
    if (!user_profile_dir(places[count], fe_path_max)) places[count][0] = 0;
    count++;
    bool failed = false;
    for (int i = 0; i < count; i++) {
        const int why = list_folder(app, places[i]);
        if (!why) return;
        if (!failed) {
            failed = true;
            folder_failure(places[i], why, g_start_failure, sizeof g_start_failure);
            log_printf("%s", g_start_failure);
        }
    }
    // None could be listed: the first stays, empty, as the folder browsed.
    if (count > 1) list_folder(app, places[0]);
}

void show_drives(frontend_app& app) {
    free_listing(app);
    dir_entry* e = nullptr;
    const int n = list_drives(&e);
    if (n < 0) {
        std::free(e);
    } else {
        app.browser_entries = e;
        app.browser_count = n;
    }
    g_locations = true;
    g_listed = true;
    reset_cursor(app);
}

void choose(frontend_app& app, const char* path) {
    char p[fe_path_max];
    std::snprintf(p, sizeof p, "%s", path);
    if (pages_actions().rom_choose) pages_actions().rom_choose(app, p);
}

}  // namespace

void page_rom_browser_reset() {
    g_start_failure[0] = 0;
    g_locations = false;
    g_show_all = false;
    g_listed = false;
}

void page_rom_selection(frontend_app& app) {
    menu_state& m = app.menu;
    if (!app.browser_entries && !g_locations && !g_listed) open_start_folder(app);
    if (g_start_failure[0] && !m.view.beneath) {
        toast_post(m.toast, g_start_failure);  // logged when it was met
        g_start_failure[0] = 0;
    }
    menu_page_begin(m, "ROM Selection", g_locations ? "Drives and locations" : app.browse_dir);
    if (menu_item(m, g_locations ? "(locations)" : ".. (parent folder)", nullptr, nullptr, "Go up one level.")) {
        if (!g_locations) {
            // Up as the system goes up: from a folder reached through a
            // symbolic link to the parent of the link's target, the folder
            // "cd .." and every other program give (its name does not hold
            // the link).
            char up[fe_path_max], parent[fe_path_max] = "";
            if (!path_join(up, sizeof up, app.browse_dir, "..") || !path_make_absolute(up, parent, sizeof parent))
                path_dirname(app.browse_dir, parent, sizeof parent);
            if (parent[0] && std::strcmp(parent, app.browse_dir) != 0)
                open_folder(app, parent);
            else
                show_drives(app);
        }
        menu_page_end(m);
        return;
    }
    if (!g_locations && app.game && app.game->rom_archive) {
        char expected[fe_path_max];
        if (path_join(expected, sizeof expected, app.browse_dir, app.game->rom_archive) && file_exists(expected)) {
            if (menu_item(m, "Use this folder's ROM", app.game->rom_archive, nullptr, expected)) {
                choose(app, expected);
                return;
            }
        }
    }
    if (menu_item(m, "Show", g_show_all ? "All files" : "ZIP archives", nullptr,
                  "Toggle between ZIP archives only and every file."))
        g_show_all = !g_show_all;
    const char* expected_name = app.game && app.game->rom_archive ? app.game->rom_archive : "";
    for (int i = 0; i < app.browser_count; ++i) {
        const dir_entry& e = app.browser_entries[i];
        char label[600];
        const char* value = "";
        if (e.is_dir) {
            std::snprintf(label, sizeof label, "%s/", e.name);
            value = "folder";
        } else {
            const bool archive = page_is_archive_name(e.name);
            if (!archive && !g_show_all) continue;
            std::snprintf(label, sizeof label, "%s", e.name);
            if (std::strcmp(e.name, expected_name) == 0)
                value = "expected name";
            else if (archive)
                value = "zip";
        }
        if (menu_item(m, label, value, nullptr, nullptr)) {
            char path[fe_path_max];
            if (g_locations)
                std::snprintf(path, sizeof path, "%s", e.name);
            else if (!path_join(path, sizeof path, app.browse_dir, e.name)) {
                toast_show(m.toast, "Cannot open %s", e.name);
                return;
            }
            if (e.is_dir || g_locations)
                open_folder(app, path);
            else
                choose(app, path);
            return;
        }
    }
    menu_page_end(m);
    if (m.input.back) {
        free_listing(app);
        g_locations = false;
        app_write_settings(app);
        menu_pop(m);
    }
}
