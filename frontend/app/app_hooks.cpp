// The menu framework's and the save-state calls' view of the record, and the
// actions a confirmation runs.
#include <cerrno>
#include <cstdio>

#include "frontend/app/app.h"
#include "frontend/input/bindings.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/platform.h"
#include "frontend/session/app_settings.h"
#include "frontend/session/app_window.h"
#include "frontend/session/game_leaving.h"
#include "frontend/session/game_session.h"
#include "frontend/session/rom_loading.h"
#include "frontend/ui/dialogs.h"

// Connects the menu framework and the notice calls to the frontend record through plain callbacks.
// app_connect_hooks stores the record's address as the user pointer, and each callback turns it
// back into the record here, unchecked, so the hooks must be given no other kind of pointer.
// Confirmed dialogs arrive at confirm_action_run, which switches on the action and reads the
// dialog's value or path as its argument. Actions that leave a game end it first, and go no
// further if it turns out to be still going on.
static frontend_app& app_of(void* user) { return *static_cast<frontend_app*>(user); }

// The text is passed as an argument to "%s", so a percent sign in a file name is shown rather than
// read as a format.
static void notify_toast_sink(void* user, const char* text) { toast_show(app_of(user).menu.toast, "%s", text); }
static void notify_error_sink(void* user, const char* title, const char* text) {
    error_box_show(app_of(user).menu, title, "%s", text);
}

static bool hook_game_running(void* user) { return app_of(user).running; }
// Pages can be stacked without the menu lying over a game, so either condition counts as open.
static bool hook_menu_is_open(void* user) { return app_of(user).menu_open || app_of(user).menu.depth > 0; }
static void hook_open_menu(void* user) {
    frontend_app& app = app_of(user);
    app.menu_open = true;
    app_clear_game_inputs(app);
    audio_flush(app.audio);
    audio_pause(app.audio);
}
static void hook_close_menu(void* user) { menu_close(app_of(user)); }

static void confirm_action_run(void* user, const dialog_state& d) {
    frontend_app& app = app_of(user);
    switch (d.action) {
    case CONFIRM_PLAY_MOVIE:
        // Only the value 99, the latest movie, starts playback; with another value, or when
        // playback fails, the menu stays as it is.
        if (d.value == 99 && movie_play_latest(&app.movie, app.paths.movies_dir, app.game, &app.notify)) {
            app_resume_after_load(app);
            menu_close(app);
        }
        break;
    // The question's value is 1 when it said the autosave could not be
    // promised; a promised one that fails keeps the game going.
    case CONFIRM_EXIT: {
        // With no game running there is nothing to save, which counts as ended and lets the quit
        // go ahead.
        const game_left left =
            app.running ? app_end_game_answered(app, app.settings.autosave_exit != 0, d.value != 0) : game_left::ended;
        if (left == game_left::going_on) break;
        // The lost autosave does not stop the quit; it is only recorded in the flag.
        if (left == game_left::ended_unsaved) app.exit_autosave_failed = true;
        app.quit = true;
        break;
    }
    case CONFIRM_MAIN_MENU:
        if (app_end_game_answered(app, app.settings.autosave_menu != 0, d.value != 0) != game_left::going_on)
            menu_set_only(app.menu, PAGE_MAIN);
        break;
    case CONFIRM_RESTART:
    case CONFIRM_NEW_GAME:
        if (app.rom_ready) {
            game_start(app);
            menu_close(app);
        }
        break;
    case CONFIRM_LOAD_SLOT:
        if (app.rom_ready && slot_load(app.paths.states_dir, app.game, d.value, &app.notify)) {
            // Slot 0 can be loaded but does not become the current slot; only positive numbers do.
            if (d.value > 0) app.current_slot = d.value;
            app_resume_after_load(app);
            menu_close(app);
        }
        break;
    case CONFIRM_SAVE_SLOT:
        app_slot_save(app, d.value, &app.notify);
        if (d.value > 0) app.current_slot = d.value;
        app_refresh_slots(app);
        menu_pop(app.menu);
        // Popping may uncover the pause page, in which case the player goes straight back to the
        // game.
        if (menu_top(app.menu) == PAGE_PAUSE && app.menu.depth > 0) menu_close(app);
        break;
    case CONFIRM_RESET_SETTINGS: {
        settings_defaults(&app.settings, app.game);
        // The defaults may turn rewind on, so it is switched off again where the feature is
        // absent.
        if (!app.features[FEATURE_REWIND]) app.settings.rewind = 0;
        bindings_set_defaults(app.bindings, app.game);
        // Changing the settings alone does not reach the parts already set up from them, so the
        // picture, vsync, window and audio are each brought up to date before the file is written.
        app.picture.gamma_dirty = true;
        picture_apply_filter(app.picture, app.settings.filter);
        app_set_vsync(app);
        app_apply_window(app);
        audio_open(app.audio, app.settings, app.game->audio_rate, &app.notify);
        // Audio has just been opened anew, so it has to be paused again while the menu is over the
        // game.
        if (app.menu_open) audio_pause(app.audio);
        app_write_settings(app);
        toast_show(app.menu.toast, "All settings restored");
        break;
    }
    case CONFIRM_DEFAULT_CONTROLS:
        bindings_set_defaults(app.bindings, app.game);
        app.settings.deadzone = 30;
        app.settings.menu_combo = 0;
        app_write_settings(app);
        toast_show(app.menu.toast, "Default controls restored");
        break;
    case CONFIRM_DELETE_SLOT: {
        char path[fe_path_max];
        // What cannot be removed (a folder in the slot's place, a read-only
        // folder) is said, not passed over as if it were gone.
        if (d.value > 0 && slot_path(app.paths.states_dir, app.game, d.value, path, sizeof path) && !plat_remove(path))
            notify_file_failure(&app.notify, "Cannot delete", path, errno);
        // Set even when the removal failed, so the slot list is read again from what is really on
        // disk.
        app.slots_stale = true;
        break;
    }
    case CONFIRM_SWITCH_ROM: {
        char path[fe_path_max];
        // The path is copied first because d refers to dialog state that the calls below could
        // change.
        std::snprintf(path, sizeof path, "%s", d.path);
        if (app_end_game_answered(app, app.settings.autosave_menu != 0, d.value != 0) == game_left::going_on) break;
        // By now the old game has ended, so a set that fails to load leaves only the error box and
        // no game to return to.
        if (rom_load(app, path)) {
            app_write_settings(app);
            toast_show(app.menu.toast, "ROM ready: %s", path_basename(path));
            menu_set_only(app.menu, PAGE_MAIN);
        } else {
            error_box_show(app.menu, "ROM not usable", "%s", app.status_message);
        }
        break;
    }
    }
}

// The record's address is kept in both the notice sink and the menu hooks, so the record must stay
// in place for as long as either can be called.
void app_connect_hooks(frontend_app& app) {
    app.notify = fe_notify{notify_toast_sink, notify_error_sink, &app};
    menu_hooks& h = app.menu.hooks;
    h.user = &app;
    h.game_running = hook_game_running;
    h.menu_is_open = hook_menu_is_open;
    h.open_menu = hook_open_menu;
    h.close_menu = hook_close_menu;
    h.confirm = confirm_action_run;
}
