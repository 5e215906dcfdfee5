/*
 * Gathers rewind, autosave, input movie, screenshot and reset controls on one page. Plain settings
 * are changed in place, while work that reaches into the running session goes through the
 * callbacks of pages_actions, each tested for null before its call. Actions that would lose
 * progress or settings open a confirmation dialog instead of acting here. Rows that start a movie
 * or open a dialog return at once, because the menu may no longer be showing this page.
 */
#include <cstdio>
#include <ctime>

#include "frontend/media/screenshot.h"
#include "frontend/pages/page_actions.h"
#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"
#include "frontend/ui/dialogs.h"

void page_extras(frontend_app& app) {
    menu_state& m = app.menu;
    fe_settings& s = app.settings;
    const int depth = m.depth;
    const page_actions& act = pages_actions();
    menu_page_begin(m, "Extras", nullptr);
    // The data folder's path is the longest value here; nothing stands
    // beside the list, so it takes the page's width before the path is cut.
    if (!menu_row_fits(m, "Data Folder", app.paths.data_dir, false)) menu_widen_list(m);
    char v[128];
    int ch = 0, a = 0;

    // Without the feature the row stays visible but disabled and reads "Unsupported", whatever the
    // stored setting is.
    const bool rewind_feature = page_feature(app, FEATURE_REWIND);
    a = menu_item_enabled(m, "Rewind", rewind_feature ? page_on_off(s.rewind) : "Unsupported", rewind_feature, &ch,
                          "Hold the Rewind hotkey (Backspace) to step back in time.");
    // The toggle comes first in the condition, so the setting changes even with no game running;
    // only the restart of rewind depends on one.
    if (page_toggle(s.rewind, a, ch) && app.running && act.rewind_restart) act.rewind_restart(app);

    std::snprintf(v, sizeof v, "%d MB", s.rewind_mb);
    a = menu_item_enabled(m, "Rewind Memory Limit", v, s.rewind != 0, &ch,
                          "Older history is discarded beyond this budget.");
    // The new limit is written straight to the rewind state, in bytes: 64 MB becomes 64 * 1048576
    // = 67108864.
    if (page_number(s.rewind_mb, 16, 16, 512, a, ch)) app.rewind.budget_bytes = uint64_t(s.rewind_mb) * 1048576u;

    if (app.rewind.entries) {
        // A missing or zero frame rate falls back to 60, which also avoids dividing by zero.
        const double fps = (app.game && app.game->fps > 0) ? app.game->fps : 60.0;
        // Entries times rewind_interval gives frames, and frames over fps gives seconds. With an
        // interval of 2, for example, 900 entries at 60 fps would read 30.0 s.
        std::snprintf(v, sizeof v, "%.1f s, %.1f MB", app.rewind.count * double(rewind_interval) / fps,
                      double(app.rewind.bytes_used) / 1048576.0);
        menu_item_enabled(m, "Rewind History", v, false, nullptr, nullptr);
    }

    a = menu_item(m, "Autosave on Exit", page_on_off(s.autosave_exit), &ch, nullptr);
    page_toggle(s.autosave_exit, a, ch);
    a = menu_item(m, "Autosave on Main Menu", page_on_off(s.autosave_menu), &ch, nullptr);
    page_toggle(s.autosave_menu, a, ch);
    a = menu_item(m, "Pause When Unfocused", page_on_off(s.pause_on_focus_loss), &ch, nullptr);
    page_toggle(s.pause_on_focus_loss, a, ch);

    const bool recording = movie_recording(&app.movie);
    // One place in the list serves both states: "Stop Recording" replaces the record row while a
    // recording runs.
    if (recording) {
        if (menu_item(m, "Stop Recording", nullptr, nullptr, app.movie.status)) movie_stop(&app.movie, &app.notify);
    } else if (menu_item_enabled(m, "Record Input Movie", nullptr,
                                 app.running && page_feature(app, FEATURE_INPUT_MOVIES), nullptr,
                                 "Records your inputs from the current moment; replays exactly.")) {
        // Null is passed when no frame has been drawn yet. The menu closes only if the recording
        // started, so after a failure it stays open.
        if (movie_start_recording(&app.movie, app.paths.movies_dir, app.game,
                                  app.picture.frame_xrgb.empty() ? nullptr : app.picture.frame_xrgb.data(),
                                  app.frame_count, time(nullptr), &app.notify) &&
            act.menu_close)
            act.menu_close(app);
        return;
    }
    // Asks movie_recording again instead of using the flag from above, which is out of date if
    // "Stop Recording" was chosen in this same pass.
    if (menu_item_enabled(m, "Play Latest Movie", nullptr, app.rom_ready && !movie_recording(&app.movie), nullptr,
                          "Loads the movie's starting point and replays its inputs.")) {
        // A running game has progress to lose, so the dialog asks first. Otherwise the movie is
        // loaded directly, and only on success does the session resume and then the menu close.
        if (app.running) {
            dialog_open(m, CONFIRM_PLAY_MOVIE, 99, "Play the latest movie? Unsaved progress will be lost.");
        } else if (movie_play_latest(&app.movie, app.paths.movies_dir, app.game, &app.notify)) {
            if (act.resume_after_load) act.resume_after_load(app);
            if (act.menu_close) act.menu_close(app);
        }
        return;
    }
    if (menu_item_enabled(m, "Take Screenshot", nullptr, app.running, nullptr, app.paths.screenshots_dir))
        screenshot_take(app.picture, s.rotation, app.paths.screenshots_dir, app.frame_count, &app.notify);
    // Disabled because it only displays the path; there is nothing to choose.
    menu_item_enabled(m, "Data Folder", app.paths.data_dir, false, nullptr,
                      "Settings, save states, screenshots, movies and the log live here.");
    if (menu_item(m, "Reset All Settings", nullptr, nullptr,
                  "Restores every setting and mapping. Save states are kept.")) {
        dialog_open(m, CONFIRM_RESET_SETTINGS, 0,
                    "Reset all settings and controls to defaults? Save states are kept.");
        return;
    }
    if (m.depth != depth) return;
    menu_page_end(m);
    if (m.input.back) page_leave_writing(app);
}
