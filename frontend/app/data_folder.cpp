#include "frontend/app/data_folder.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/platform/files.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"

// The per-user folder name made from the title: characters a file name
// cannot hold become "_", a colon becomes " -" (only "-" after a space).
static void folder_name_from_title(const char* title, char* out, size_t out_size) {
    size_t n = 0;
    out[0] = 0;
    for (const char* p = title ? title : ""; *p && n < 125; p++) {
        char c = *p;
        const char* piece;
        char one[2] = {c, 0};
        if (std::strchr("<>\"/\\|?*", c)) piece = "_";
        else if (c == ':') piece = (n > 0 && out[n - 1] == ' ') ? "-" : " -";
        else piece = one;
        for (const char* q = piece; *q && n + 1 < out_size; q++) out[n++] = *q;
        out[n] = 0;
    }
    if (!out[0]) str_copy(out, out_size, "game");
}

// The toast's form of a notice: the format's one path elided in its middle so
// that the system's reason and what follows from it stay whole in the line.
static void brief_notice(data_folder_notice& notice, const char* format, const char* path, const char* reason) {
    const size_t fixed = std::strlen(format) - 4 + std::strlen(reason);
    const size_t room = sizeof notice.brief - 1;
    char shown[fe_path_max];
    path_elide_middle(path, fixed + 3 < room ? room - fixed : 3, shown, sizeof shown);
    std::snprintf(notice.brief, sizeof notice.brief, format, shown, reason);
}

bool data_folder_choose(frontend_app& app, bool portable_asked, data_folder_notice& notice) {
    notice.text[0] = notice.brief[0] = '\0';
    if (char* base = SDL_GetBasePath()) {
        str_copy(app.base_path, sizeof app.base_path, base);
        SDL_free(base);
    }
    char marker[fe_path_max];
    bool portable = portable_asked ||
                    (app.base_path[0] && path_join(marker, sizeof marker, app.base_path, "portable.txt") &&
                     file_exists(marker));
    portable = portable && app.base_path[0] && !plat_getenv("APPIMAGE");
    // Why the per-user folder could not be had, when the executable's folder
    // stands in for it: said first, ahead of what is true of that folder.
    char lead[sizeof notice.text] = "";
    if (portable) {
        str_copy(app.paths.data_dir, sizeof app.paths.data_dir, app.base_path);
    } else {
        char name[160];
        folder_name_from_title(app.game->title, name, sizeof name);
        // Found here rather than by SDL, which takes an empty or relative
        // XDG_DATA_HOME for a folder (an empty one put the data at the root).
        char pref[fe_path_max];
        const bool named = user_data_dir("Brindlewood", name, pref, sizeof pref);
        // The folder where the making stopped: a parent the user may not
        // write in is the cause, not the folders below it that then are missing.
        char failed[fe_path_max] = "";
        if (named && make_dirs(pref, failed, sizeof failed)) {
            str_copy(app.paths.data_dir, sizeof app.paths.data_dir, pref);
        } else {
            const char* reason = named ? plat_error_text(errno) : "neither XDG_DATA_HOME nor HOME names an absolute folder";
            str_copy(app.paths.data_dir, sizeof app.paths.data_dir, app.base_path);
            char why[fe_path_max + 128];
            if (named) std::snprintf(why, sizeof why, "%s: %s", failed[0] ? failed : pref, reason);
            else str_copy(why, sizeof why, reason);
            std::snprintf(lead, sizeof lead, "The per-user data folder could not be made (%s). ", why);
            if (named)
                brief_notice(notice, "No per-user data folder %s (%s): files are kept beside the program.",
                             pref, reason);
            else
                std::snprintf(notice.brief, sizeof notice.brief,
                              "No per-user data folder (%s): files are kept beside the program.", reason);
        }
    }
    // Without a trailing "/" the log line and the joined paths read cleanly.
    size_t len = std::strlen(app.paths.data_dir);
    while (len > 1 && app.paths.data_dir[len - 1] == '/') app.paths.data_dir[--len] = 0;
    if (!app.paths.data_dir[0]) str_copy(app.paths.data_dir, sizeof app.paths.data_dir, ".");
    // A folder that stands in and cannot be used either is said once, as it
    // is: its files are not kept there.
    const char* stand_in = lead[0] ? ", which stands in for it," : "";
    char why[fe_path_max + 160];
    char failed[fe_path_max] = "";
    if (!make_dirs(app.paths.data_dir, failed, sizeof failed)) {
        // The step that failed is named when it is a parent of the folder.
        if (failed[0] && std::strcmp(failed, app.paths.data_dir) != 0)
            std::snprintf(why, sizeof why, "%s: %s", failed, plat_error_text(errno));
        else
            str_copy(why, sizeof why, plat_error_text(errno));
        std::snprintf(notice.text, sizeof notice.text,
                      "%sThe data folder %s%s cannot be made (%s): settings and save states will not be kept.", lead,
                      app.paths.data_dir, stand_in, why);
        brief_notice(notice, "The data folder %s cannot be made (%s); nothing will be saved.", app.paths.data_dir,
                     why);
    } else if (!plat_dir_writable(app.paths.data_dir, why, sizeof why)) {
        // A read-only mount, or a folder of another user: the game runs, and
        // every write that fails later is reported where it happens.
        std::snprintf(notice.text, sizeof notice.text,
                      "%sThe data folder %s%s cannot be written to (%s): settings, save states, NVRAM and the log "
                      "will not be kept.",
                      lead, app.paths.data_dir, stand_in, why);
        brief_notice(notice, "The data folder %s cannot be written to (%s); nothing will be saved.",
                     app.paths.data_dir, why);
    } else if (lead[0]) {
        std::snprintf(notice.text, sizeof notice.text, "%sSettings, save states and the log are kept in %s instead.",
                      lead, app.base_path[0] ? app.base_path : "the current folder");
    }
    fe_paths& p = app.paths;
    bool ok = path_join(p.settings_file, sizeof p.settings_file, p.data_dir, "settings.ini") &&
              path_join(p.states_dir, sizeof p.states_dir, p.data_dir, "states") &&
              path_join(p.screenshots_dir, sizeof p.screenshots_dir, p.data_dir, "screenshots") &&
              path_join(p.nvram_dir, sizeof p.nvram_dir, p.data_dir, "nvram") &&
              path_join(p.movies_dir, sizeof p.movies_dir, p.data_dir, "movies") &&
              path_join(p.log_file, sizeof p.log_file, p.data_dir, "frontend.log");
    if (ok) {
        make_dirs(p.states_dir);
        make_dirs(p.screenshots_dir);
        make_dirs(p.movies_dir);
        if (app.game->nvram_get) make_dirs(p.nvram_dir);
    }
    return ok;
}
