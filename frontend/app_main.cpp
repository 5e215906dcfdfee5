// Program start, the main loop and shutdown.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frontend/app.h"
#include "frontend/bindings.h"
#include "frontend/dialogs.h"
#include "frontend/files.h"
#include "frontend/font.h"
#include "frontend/frame_pacing.h"
#include "frontend/log.h"
#include "frontend/pages.h"
#include "frontend/paths.h"
#include "frontend/platform.h"
#include "frontend/png_writer.h"
#include "frontend/screenshot.h"
#include "frontend/state_container.h"
#include "frontend/text.h"
#include "frontend/window_size.h"

// The per-user folder name made from the title: characters a file name
// cannot hold become "_", a colon becomes " -" (only "-" after a space).
static void folder_name_from_title(const char* title, char* out, size_t out_size) {
    size_t n = 0;
    out[0] = 0;
    // The limit is tested before each title character, and a colon can add two, so the name ends
    // at 126 characters at most. "Foo: Bar" becomes "Foo - Bar": the colon after "o" gives " -",
    // and the title's own space follows.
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
    // A null or empty title still needs a folder of its own, so the result is never empty.
    if (!out[0]) str_copy(out, out_size, "game");
}

// Chooses and makes the data folder and its subfolders. When the per-user
// folder cannot be had, the executable's folder is used and `notice` says so.
static bool choose_data_folder(frontend_app& app, char* notice, size_t notice_size) {
    if (char* base = SDL_GetBasePath()) {
        str_copy(app.base_path, sizeof app.base_path, base);
        SDL_free(base);
    }
    char marker[fe_path_max];
    bool portable = app.cli.portable ||
                    (app.base_path[0] && path_join(marker, sizeof marker, app.base_path, "portable.txt") &&
                     file_exists(marker));
    // The executable's folder must be known before anything can be kept there. Inside an AppImage
    // that folder is a read-only mount, so --portable and the marker file are both overruled.
    portable = portable && app.base_path[0] && !plat_getenv("APPIMAGE");
    if (portable) {
        str_copy(app.paths.data_dir, sizeof app.paths.data_dir, app.base_path);
    } else {
        char name[160];
        folder_name_from_title(app.game->title, name, sizeof name);
        // SDL_GetPrefPath makes the folder as well as naming it, and its string must be freed with
        // SDL_free. On null the reason is still in SDL_GetError when the notice is formatted.
        if (char* pref = SDL_GetPrefPath("Brindlewood", name)) {
            str_copy(app.paths.data_dir, sizeof app.paths.data_dir, pref);
            SDL_free(pref);
        } else {
            str_copy(app.paths.data_dir, sizeof app.paths.data_dir, app.base_path);
            std::snprintf(notice, notice_size,
                          "The per-user data folder could not be made (%s). Settings, save states and the log "
                          "are kept in %s instead.",
                          SDL_GetError(), app.base_path[0] ? app.base_path : "the current folder");
        }
    }
    // Without a trailing "/" the log line and the joined paths read cleanly.
    size_t len = std::strlen(app.paths.data_dir);
    while (len > 1 && app.paths.data_dir[len - 1] == '/') app.paths.data_dir[--len] = 0;
    // The path is empty when SDL gave neither a per-user folder nor a base path; "." then stands
    // for the current folder, as the notice above says. The trimming loop stops at one character,
    // so a bare "/" survives.
    if (!app.paths.data_dir[0]) str_copy(app.paths.data_dir, sizeof app.paths.data_dir, ".");
    // An earlier notice is kept, since it already tells why the folder is not the usual one.
    if (!make_dirs(app.paths.data_dir) && !notice[0])
        std::snprintf(notice, notice_size, "The data folder %s cannot be made: settings and save states will not be kept.",
                      app.paths.data_dir);
    fe_paths& p = app.paths;
    // The chain stops at the first join that fails, and then no subfolder is made. All six paths
    // hang off data_dir, so its fallbacks and trimming must be finished before this point.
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

void app_window_size(const frontend_app& app, int scale, int* w, int* h) {
    window_size_for_scale(scale, app.game->height, app.game->aspect, app.settings.rotation, w, h);
}

// Fullscreen is left before the window is resized, and no size is set while fullscreen is on. The
// present probe restarts in either case, because timings taken in the former window mode say
// nothing about the new one.
void app_apply_window(frontend_app& app) {
    if (app.window) {
        SDL_SetWindowFullscreen(app.window, app.settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!app.settings.fullscreen && app.game) {
            int w = 0, h = 0;
            app_window_size(app, app.settings.window_scale, &w, &h);
            SDL_SetWindowSize(app.window, w, h);
        }
    }
    present_probe_restart(app.present_pacing);
}

// The hotkey passes true and the settings file is written at once. Alt+Return passes false: the
// change stays in app.settings until a later write, at the latest the one in app_shutdown.
void app_toggle_fullscreen(frontend_app& app, bool write_settings) {
    app.settings.fullscreen = !app.settings.fullscreen;
    app_apply_window(app);
    if (write_settings) app_write_settings(app);
}

void app_run_hotkey(frontend_app& app, int hotkey) {
    switch (hotkey) {
    case HOTKEY_MENU: menu_open(app, PAGE_PAUSE); break;
    case HOTKEY_QUICK_SAVE:
        if (app.features[FEATURE_SAVE_STATES]) {
            slot_save(app.paths.states_dir, app.game, app.picture.frame_xrgb.data(), app.frame_count,
                      app.current_slot, &app.notify);
            // The slot list no longer matches the files once a save was tried, so it is marked for
            // a refresh instead of being rebuilt in the middle of play.
            app.slots_stale = true;
        }
        break;
    case HOTKEY_QUICK_LOAD:
        // The resume happens only after slot_load reports success; a failed load leaves the
        // running game as it is, with app.notify there for the message.
        if (app.features[FEATURE_SAVE_STATES] &&
            slot_load(app.paths.states_dir, app.game, app.current_slot, &app.notify))
            app_resume_after_load(app);
        break;
    case HOTKEY_SLOT_PREV:
        // Slots run from 1 to 10 and wrap round: previous from 1 gives 10, and next from 10 gives
        // 1. The bounds are inclusive comparisons, so a number outside the range is brought back
        // too.
        app.current_slot = app.current_slot <= 1 ? 10 : app.current_slot - 1;
        toast_show(app.menu.toast, "Slot %d", app.current_slot);
        break;
    case HOTKEY_SLOT_NEXT:
        app.current_slot = app.current_slot >= 10 ? 1 : app.current_slot + 1;
        toast_show(app.menu.toast, "Slot %d", app.current_slot);
        break;
    case HOTKEY_SCREENSHOT:
        screenshot_take(app.picture, app.settings.rotation, app.paths.screenshots_dir, app.frame_count,
                        &app.notify);
        break;
    case HOTKEY_FULLSCREEN: app_toggle_fullscreen(app, true); break;
    case HOTKEY_PAUSE:
        app.paused = !app.paused;
        app.rewinding = false;
        // A key held while the pause is toggled must not carry over as a held game input, and
        // sound already queued must not play on, so both are dropped in either direction.
        app_clear_game_inputs(app);
        audio_flush(app.audio);
        break;
    case HOTKEY_TOGGLE_FPS:
        app.settings.gadgets[GADGET_FPS].enabled = !app.settings.gadgets[GADGET_FPS].enabled;
        break;
    case HOTKEY_RESET:
        // Nothing is restarted here. The menu opens first because the question is a dialog of the
        // menu, and the restart waits for its answer.
        menu_open(app, PAGE_PAUSE);
        dialog_open(app.menu, CONFIRM_RESTART, 0, "Restart the game? Unsaved progress will be lost.");
        break;
    default: break;
    }
}

// The order settles shared bindings: the search stops at the first match, so if one key is bound
// to both quick save and pause, it saves. HOTKEY_REWIND is left out because it acts while held and
// is polled in main_loop_pass.
static const int hotkey_event_order[] = {HOTKEY_MENU,       HOTKEY_QUICK_SAVE, HOTKEY_QUICK_LOAD, HOTKEY_SLOT_PREV,
                                         HOTKEY_SLOT_NEXT,  HOTKEY_SCREENSHOT, HOTKEY_FULLSCREEN, HOTKEY_PAUSE,
                                         HOTKEY_TOGGLE_FPS, HOTKEY_RESET};

static bool menu_shown(const frontend_app& app) { return app.menu_open; }

static void handle_event(frontend_app& app, const SDL_Event& ev) {
    menu_input& in = app.menu.input;
    // Read anew for each event. If one event opens the menu, the next event of the same pass
    // already goes to the menu and not to the hotkeys.
    bool shown = menu_shown(app);
    switch (ev.type) {
    case SDL_QUIT:
        // The autosave is done here, while the game still runs; app_shutdown only reads the flag
        // and turns a failure into exit code 1. The loop ends after the current pass, not at once.
        if (app.running && !game_end(app, app.settings.autosave_exit != 0)) app.exit_autosave_failed = true;
        app.quit = true;
        return;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        // Adding and removing take the same path: the controllers are opened again as a set.
        // Inputs are cleared because a pad that went away can no longer send the release of a
        // button it held.
        controllers_open(&app.controllers);
        app_clear_game_inputs(app);
        toast_show(app.menu.toast, ev.type == SDL_CONTROLLERDEVICEADDED ? "Controller connected"
                                                                        : "Controller disconnected");
        return;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Key releases go to another window once the focus is lost, so held inputs are dropped
            // even when the pause setting is off. The pause menu opens only over a running game
            // with no menu shown.
            app_clear_game_inputs(app);
            if (app.running && !shown && app.settings.pause_on_focus_loss) menu_open(app, PAGE_PAUSE);
        }
        return;
    case SDL_DROPFILE:
        if (ev.drop.file) {
            // The question or the error the file gives must be seen: over a
            // running game the menu opens first.
            if (!shown) menu_open(app, app.running ? PAGE_PAUSE : PAGE_MAIN);
            // The ROM Selection page and a question or an error box above it
            // need two places; a full stack goes back to its first page.
            if (app.menu.depth > menu_stack_size - 2) menu_set_only(app.menu, app.menu.page_stack[0]);
            menu_push(app.menu, PAGE_ROM_SELECTION);
            rom_choose(app, ev.drop.file);
            // The event hands this string to the program, which must free it with SDL_free, and
            // only after rom_choose has used it.
            SDL_free(ev.drop.file);
        }
        return;
    default: break;
    }
    // Return with Alt held toggles fullscreen wherever it is pressed (key
    // repeats count), and is nothing else: no menu choice, no binding.
    const bool alt_return = is_alt_return(ev);
    // The capture page gets the raw event before any menu or hotkey handling; otherwise a key
    // pressed to be bound would also move the menu or run its old action. The page stays while the
    // result is waiting and closes on any other.
    if (shown && menu_top(app.menu) == PAGE_CAPTURE) {
        if (capture_handle_event(app.menu.capture, ev, app.bindings) != capture_result::waiting)
            menu_pop(app.menu);
        if (alt_return) app_toggle_fullscreen(app, false);
        return;
    }
    if (ev.type == SDL_KEYDOWN) {
        int sc = ev.key.keysym.scancode;
        bool repeat = ev.key.repeat != 0;
        if (alt_return) {
            app_toggle_fullscreen(app, false);
            return;
        }
        if (shown) {
            // Accept, back and the two actions ignore key repeats, so holding the key that opened
            // a page does not go on choosing things in it. Page and direction keys let repeats
            // through, which makes a held key scroll.
            switch (sc) {
            case 40: case 44: case 88: if (!repeat) in.accept = 1; break;
            case 41: case 42: if (!repeat) in.back = 1; break;
            case 43: if (!repeat) in.action = 1; break;
            case 76: if (!repeat) in.action = 2; break;
            case 75: in.page_up = 1; break;
            case 78: in.page_down = 1; break;
            case 82: in.up = 1; break;
            case 81: in.down = 1; break;
            case 80: in.left = 1; break;
            case 79: in.right = 1; break;
            default: break;
            }
        } else if (!repeat) {
            for (int hk : hotkey_event_order) {
                const input_binding& b = app.bindings[hotkey_binding_base + hk];
                // Negative codes mean unbound and must not be compared. Escape opens the menu
                // whatever the bindings say, and as HOTKEY_MENU is searched first, it also wins
                // over another hotkey bound to Escape.
                bool match = (b.key >= 0 && b.key == sc) || (b.alt_key >= 0 && b.alt_key == sc) ||
                             (hk == HOTKEY_MENU && sc == scancode_escape);
                if (match) {
                    app_run_hotkey(app, hk);
                    // One press runs at most one hotkey. Going on would let a second hotkey on the
                    // same key act after the first one had opened the menu.
                    break;
                }
            }
        }
        return;
    }
    if (ev.type == SDL_CONTROLLERBUTTONDOWN) {
        int button = ev.cbutton.button;
        if (shown) {
            switch (button) {
            case PAD_A: in.accept = 1; break;
            case PAD_B: in.back = 1; break;
            case PAD_X: in.action = 2; break;
            case PAD_Y: in.action = 1; break;
            case PAD_LEFT_SHOULDER: in.page_up = 1; break;
            case PAD_RIGHT_SHOULDER: in.page_down = 1; break;
            case PAD_DPAD_UP: in.up = 1; break;
            case PAD_DPAD_DOWN: in.down = 1; break;
            case PAD_DPAD_LEFT: in.left = 1; break;
            case PAD_DPAD_RIGHT: in.right = 1; break;
            default: break;
            }
        } else {
            for (int hk : hotkey_event_order) {
                int32_t pad = app.bindings[hotkey_binding_base + hk].pad;
                // This event carries a button number only, so pad codes from pad_axis_base upward
                // cannot be meant here, and a negative code is unbound.
                if (pad >= 0 && pad < pad_axis_base && pad == button) {
                    app_run_hotkey(app, hk);
                    break;
                }
            }
        }
        return;
    }
    // What remains is mouse input, which has a use only in the menu.
    if (!shown) return;
    if (ev.type == SDL_MOUSEMOTION) {
        static int last_x = -1, last_y = -1;
        in.pointer_x = ev.motion.x;
        in.pointer_y = ev.motion.y;
        // The first motion event only records the position, since there is nothing to compare it
        // with. With a first event at 100,50, a second at 101,50 counts as movement, while a
        // repeat of 100,50 does not.
        if (last_x >= 0 && (last_x != ev.motion.x || last_y != ev.motion.y)) in.pointer_moved = 1;
        last_x = ev.motion.x;
        last_y = ev.motion.y;
    } else if (ev.type == SDL_MOUSEBUTTONDOWN) {
        in.pointer_x = ev.button.x;
        in.pointer_y = ev.button.y;
        if (ev.button.button == SDL_BUTTON_LEFT) in.click = 1;
        if (ev.button.button == SDL_BUTTON_RIGHT) in.back = 1;
    } else if (ev.type == SDL_MOUSEWHEEL) {
        // Several wheel events can arrive in one pass, so their steps are added up, while the
        // other inputs are plain flags.
        in.wheel += ev.wheel.y;
    }
}

// Turns a held stick into single menu steps. The first open controller pushed past the threshold
// decides, and the vertical axis is tested first, so a diagonal push moves up or down.
static void menu_stick_navigation(frontend_app& app, uint64_t now) {
    int dir = 0;
    for (int i = 0; i < app.controllers.count && !dir; i++) {
        SDL_GameController* c = app.controllers.pads[i];
        if (!c) continue;
        int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        // SDL axes run from -32768 to 32767 with up and left negative; the threshold of 20000 is
        // about 61 percent of the way, which keeps a worn or resting stick from moving the menu.
        if (y < -20000) dir = 1;
        else if (y > 20000) dir = 2;
        else if (x < -20000) dir = 3;
        else if (x > 20000) dir = 4;
    }
    if (!dir) {
        // Back at rest, the memory of the last direction is cleared, so the next push fires at
        // once even if it is the same way.
        app.stick_last_dir = 0;
        return;
    }
    uint64_t f = app.counter_frequency;
    bool fire = false;
    // A new direction fires at once, then after 350 ms, then every 110 ms, as far as the passes
    // allow. Held for one second it gives steps at about 0, 350, 460, 570, 680, 790 and 900 ms.
    // With a counter of 1,000,000 ticks per second the first wait is 350,000 ticks.
    if (dir != app.stick_last_dir) {
        fire = true;
        app.stick_next_repeat = now + f * 350 / 1000;
    } else if (now >= app.stick_next_repeat) {
        fire = true;
        app.stick_next_repeat = now + f * 110 / 1000;
    }
    app.stick_last_dir = dir;
    if (!fire) return;
    menu_input& in = app.menu.input;
    if (dir == 1) in.up = 1;
    if (dir == 2) in.down = 1;
    if (dir == 3) in.left = 1;
    if (dir == 4) in.right = 1;
}

void main_loop_pass(frontend_app& app) {
    const uint64_t f = app.counter_frequency ? app.counter_frequency : 1;
    // Without a game the menu is always shown, so the hotkeys (which act only
    // while no menu is shown) never meet a game that is not running.
    if (!app.running && !app.menu_open) menu_open(app, PAGE_MAIN);
    // Menu input lasts for one pass: it is cleared before the events are read, or an accept would
    // fire again in the next pass. The pointer is then read directly, because motion events come
    // only when the mouse moves.
    menu_input_clear(app.menu.input);
    app.menu.input.pointer_x = app.menu.input.pointer_y = -1;
    SDL_GetMouseState(&app.menu.input.pointer_x, &app.menu.input.pointer_y);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle_event(app, ev);
    // Recorded words reach the file while paused or in a menu too.
    movie_poll(&app.movie, app_now_ms(), &app.notify);
    uint64_t now = SDL_GetPerformanceCounter();
    if (app.menu_open) menu_stick_navigation(app, now);
    app_poll_devices(app);
    bool combo = menu_combo_held(app.devices, app.settings.menu_combo);
    // Only the moment the combo goes down counts. combo_was_down is updated in every pass, with
    // the menu open too, so a combo still held when the menu closes does not open it again until
    // it was released.
    if (combo && !app.input.combo_was_down && app.running && !app.menu_open) menu_open(app, PAGE_PAUSE);
    app.input.combo_was_down = combo;

    now = SDL_GetPerformanceCounter();
    double elapsed_ms = double(now - app.last_pass_time) * 1000.0 / double(f);
    // Moved on in paused and menu passes as well, so the first pass after a pause gets its own
    // short time and not the whole pause to catch up on. At 10,000,000 ticks per second, 166,667
    // ticks are 16.67 ms.
    app.last_pass_time = now;
    // Taken before the game step, so a pass in which the game stops still counts as a game pass
    // and does not add to loop_passes.
    bool game_ran_before = app.running;
    if (app.running && !app.paused && !app.menu_open) {
        input_config cfg = input_config_from_settings(&app.settings);
        // Rewind and forward play exclude each other within a pass: while the binding is held and
        // a rewind buffer exists, no new frames are run.
        if (rewind_exists(&app.rewind) &&
            binding_active(app.bindings[hotkey_binding_base + HOTKEY_REWIND], 0, app.devices, cfg)) {
            app_step_back(app);
        } else {
            app.rewinding = false;
            // The picture changes only when a frame ran.
            if (app_run_frames(app, elapsed_ms) > 0 && app.running) {
                frame_fetch(app.picture, *app.game);
                frame_upload(app.picture, app.settings);
            }
        }
    }
    if (!game_ran_before) app.loop_passes++;
    double since = double(now - app.second_start) * 1000.0 / double(f);
    if (since >= 1000.0) {
        // The pass that crosses one second lands a little late, so the count is scaled by the true
        // time: 60 frames in 1004 ms give 59.8.
        app.game_fps = app.second_game_frames * 1000.0 / since;
        app.second_game_frames = 0;
        app.second_start = now;
    }
    uint64_t p0 = SDL_GetPerformanceCounter();
    present_frame(app);
    uint64_t p1 = SDL_GetPerformanceCounter();
    // The pacing gets the time from the end of one present to the end of the next. It is
    // zero-checked because the first pass has no earlier end to measure from.
    if (app.last_present_end) app_pacing_after_present(app, double(p1 - app.last_present_end) * 1000.0 / double(f));
    app.last_present_end = p1;
    if (app.last_present_start)
        app.profile_loop_ms_sum += double(p0 - app.last_present_start) * 1000.0 / double(f);
    app.last_present_start = p0;
    app.profile_present_ms_sum += double(p1 - p0) * 1000.0 / double(f);
    if (++app.profile_passes >= 120) {
        if (plat_getenv("FE_PROFILE"))
            log_printf("profile: loop %.2f ms, present %.2f ms, game frame %.2f ms, fps %.1f",
                       app.profile_loop_ms_sum / app.profile_passes,
                       app.profile_present_ms_sum / app.profile_passes, app.game_frame_ms, app.game_fps);
        // The sums start over every 120 passes whether or not they were logged, so each line
        // averages its own stretch only.
        app.profile_passes = 0;
        app.profile_loop_ms_sum = app.profile_present_ms_sum = 0;
    }
    // Scripted runs end after exactly N game frames, or N passes without a game.
    if (app.frames_limit > 0 &&
        (app_frames_limit_reached(app) || (!app.running && app.loop_passes >= uint64_t(app.frames_limit)))) {
        app.quit = true;
        return;
    }
    // The sleep comes last, after the present and the limit check, so that a pass that ends the
    // program does not wait.
    if (uint32_t sleep = app_pass_sleep_ms(app)) SDL_Delay(sleep);
}

// Loads the --state file into the machine; false with the reason when it was refused.
static bool load_state_file(frontend_app& app, char* err, size_t err_size) {
    size_t size = 0;
    unsigned char* data = read_file(app.cli.state, &size);
    if (!data) {
        str_copy(err, err_size, "cannot read file");
        log_printf("--state %s rejected: %s", app.cli.state, err);
        return false;
    }
    // Cleared so that an empty text afterwards shows that neither state_parse nor load_state gave
    // a reason; the general message is filled in only then.
    err[0] = 0;
    size_t blob_size = 0;
    const uint8_t* blob = state_parse(data, size, app.game, nullptr, &blob_size, err, err_size);
    bool ok = blob && app.game->load_state && app.game->load_state(blob, blob_size, err, err_size);
    // Freed on success and failure alike, but only after load_state has returned, as blob may
    // point into this buffer.
    std::free(data);
    if (!ok) {
        if (!err[0]) str_copy(err, err_size, "the game refused the state");
        log_printf("--state %s rejected: %s", app.cli.state, err);
        return false;
    }
    app_resume_after_load(app);
    slots_refresh(app.slots, app.renderer, app.paths.states_dir, app.game);
    // The list was just rebuilt, so app_start finds it fresh and does not refresh it a second
    // time.
    app.slots_stale = false;
    return true;
}

// Releases everything start-up made, in reverse order, and shuts SDL down;
// writes no file.
static void release_all(frontend_app& app) {
    rewind_free(&app.rewind);
    slots_release(app.slots);
    audio_close(app.audio);
    controllers_close(&app.controllers);
    if (app.game->unload) app.game->unload();
    font_shutdown();
    // Textures belong to the renderer, and SDL_DestroyRenderer frees those still left, so they
    // must go before it. The null tests matter because fail_start also comes here before the
    // window or the renderer exists.
    if (app.glow_texture) SDL_DestroyTexture(app.glow_texture);
    app.glow_texture = nullptr;
    picture_shutdown(app.picture);
    if (app.renderer) SDL_DestroyRenderer(app.renderer);
    if (app.window) SDL_DestroyWindow(app.window);
    app.renderer = nullptr;
    app.window = nullptr;
    app.audio_buffer.clear();
    app.audio_buffer.shrink_to_fit();
    std::free(app.browser_entries);
    app.browser_entries = nullptr;
    ini_free(&app.store);
    // Nothing can be logged to the file from here on; callers write their last lines before
    // calling release_all.
    log_close();
    SDL_Quit();
}

// Writes first and releases after, since the picture, the NVRAM and the movie all need what
// release_all takes down. Each failed write is noted and the next is still tried, so one loss does
// not cause another.
int app_shutdown(frontend_app& app) {
    if (app.exit_screenshot_path[0] && !app.picture.frame_xrgb.empty())
        picture_write_png(app.picture, 0, app.exit_screenshot_path);
    log_printf("exit: %llu frames, %d audio underruns, %d drops", (unsigned long long)app.frame_count,
               app.audio.underruns, app.audio.drops);
    // What could not be written back is said (the log lines also go to
    // standard error) and makes the exit code 1.
    bool lost = false;
    if (app.exit_autosave_failed) {
        log_printf("exit: the game could not be autosaved (see above)");
        lost = true;
    }
    if (app.paths.settings_file[0] && !app_write_settings(app)) {
        log_printf("exit: the settings could not be saved to %s", app.paths.settings_file);
        lost = true;
    }
    if (!nvram_save(app)) {
        log_printf("exit: the NVRAM file could not be written (see above)");
        lost = true;
    }
    // The movie must be ended while app still holds its state; its outcome goes to app.notify and
    // does not change the exit code.
    movie_stop(&app.movie, &app.notify);
    release_all(app);
    return lost ? 1 : 0;
}

// A failed start-up: the reason in the log, everything made so far released,
// nothing written.
static int fail_start(frontend_app& app, const char* format, const char* detail) {
    // Logged before the release: detail is often SDL's own error text, which later SDL calls can
    // replace, and release_all closes the log.
    log_printf(format, detail);
    release_all(app);
    return 1;
}

// Returns -1 when the main loop should run; 0 or more is the exit code for the process, with
// nothing left to shut down.
int app_start(frontend_app& app, const game_descriptor* game, int argc, char** argv) {
    // The program works on its own copy, so what the profile changes in the descriptor does not
    // reach the caller's.
    app.game_copy = *game;
    app.game = &app.game_copy;
    command_line_defaults(&app.cli);
    command_line_parse(&app.cli, argc, argv);
    // Answered before SDL_Init, so there is nothing to release.
    if (app.cli.help) {
        usage_print(argc > 0 && argv[0] ? argv[0] : "vashmere", game->rom_archive);
        return 0;
    }
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    SDL_SetHint("SDL_APP_NAME", game->title ? game->title : "");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        // The log has no folder yet, so this goes to standard error directly.
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    char folder_notice[fe_path_max + 256] = "";
    // The log's path comes from this call, so the notice can be logged only afterwards. It is kept
    // until the end, when there is a menu to show it in.
    choose_data_folder(app, folder_notice, sizeof folder_notice);
    log_open(app.paths.log_file);
    log_printf("%s starting; data folder %s", app.game->title, app.paths.data_dir);
    if (folder_notice[0]) log_printf("%s", folder_notice);
    app_connect_hooks(app);

    profile_places places{app.cli.profile[0] ? app.cli.profile : nullptr, app.paths.data_dir,
                          app.base_path[0] ? app.base_path : nullptr};
    // Must come before the defaults below, which are made from app.game, and before the features
    // are consulted.
    profile_load(places, &app.game_copy, &app.profile, app.features, app.feature_summary,
                 sizeof app.feature_summary);
    // Later steps override earlier ones: defaults, then the settings file, then the command line.
    // A negative rotate or fullscreen means the option was not given.
    settings_defaults(&app.settings, app.game);
    bindings_set_defaults(app.bindings, app.game);
    app.current_slot = 1;
    settings_load(app_settings_context(app));
    if (!app.features[FEATURE_REWIND]) app.settings.rewind = 0;
    // Keeps the value within the four quarter turns, so 5 acts as 1.
    if (app.cli.rotate >= 0) app.settings.rotation = app.cli.rotate & 3;
    if (app.cli.fullscreen >= 0) app.settings.fullscreen = app.cli.fullscreen;
    // Not held to the menu's 1-8: the desktop-fit rule below bounds the window.
    if (app.cli.scale > 0) app.settings.window_scale = app.cli.scale;
    if (app.current_slot < 1 || app.current_slot > 10) app.current_slot = 1;
    app.frames_limit = app.cli.frames;
    str_copy(app.exit_screenshot_path, sizeof app.exit_screenshot_path, app.cli.screenshot);

    app.counter_frequency = SDL_GetPerformanceFrequency();
    app.picture.gamma_dirty = true;

    SDL_DisplayMode desk;
    if (SDL_GetDesktopDisplayMode(0, &desk) == 0 && desk.w > 0 && desk.h > 0)
        app.settings.window_scale = scale_fitting_desktop(app.settings.window_scale, app.game->height,
                                                          app.game->aspect, app.settings.rotation, desk.w, desk.h);
    int w, h;
    app_window_size(app, app.settings.window_scale, &w, &h);
    // A size below the window's minimum in either direction is ignored as a whole, and the size
    // from the scale stays.
    if (app.cli.window_w >= 320 && app.cli.window_h >= 240) {
        w = app.cli.window_w;
        h = app.cli.window_h;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (app.settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    app.window = SDL_CreateWindow(app.game->title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!app.window) return fail_start(app, "SDL_CreateWindow failed: %s", SDL_GetError());
    SDL_SetWindowMinimumSize(app.window, 320, 240);
    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (app.settings.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    app.renderer = SDL_CreateRenderer(app.window, -1, rflags);
    // The software renderer is the last resort and is asked for without the vsync flag.
    if (!app.renderer) app.renderer = SDL_CreateRenderer(app.window, -1, SDL_RENDERER_SOFTWARE);
    if (!app.renderer) return fail_start(app, "SDL_CreateRenderer failed: %s", SDL_GetError());
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(app.renderer, &info) == 0) log_printf("renderer: %s", info.name);
    if (!font_init(app.renderer)) log_printf("font atlas failed to initialise");

    int max_frames = app.game->max_audio_frames > 0 ? app.game->max_audio_frames : 0;
    // Two samples for each audio frame plus 16 to spare: 800 frames give 1616. A negative maximum
    // counts as 0, or the size would wrap to a huge number.
    app.audio_buffer.assign(size_t(2 * max_frames + 16), 0);
    if (!picture_init(app.picture, app.renderer, app.game->width, app.game->height, app.settings.filter))
        return fail_start(app, "%s", "out of memory");
    picture_apply_filter(app.picture, app.settings.filter);

    controllers_open(&app.controllers);
    audio_open(app.audio, app.settings, app.game->audio_rate, &app.notify);

    // A path from the command line or the search is remembered only once it
    // loaded: one that fails leaves the stored rom setting as it was.
    char stored_rom[fe_path_max];
    str_copy(stored_rom, sizeof stored_rom, app.rom_path);
    if (app.cli.rom[0]) str_copy(app.rom_path, sizeof app.rom_path, app.cli.rom);
    rom_find(app);
    if (app.rom_path[0]) {
        if (rom_load(app, app.rom_path)) app_write_settings(app);
        else str_copy(app.rom_path, sizeof app.rom_path, stored_rom);
    } else {
        std::snprintf(app.status_message, sizeof app.status_message,
                      "No ROM selected. Choose ROM Selection and pick %s.",
                      app.game->rom_archive ? app.game->rom_archive : "");
    }
    frame_upload(app.picture, app.settings);

    // A refused --state is shown in the error box over the main menu, as
    // when no game runs at all.
    char state_error[200] = "";
    // --state comes before no_menu: a loaded state resumes the game by itself, and a refused one
    // does not fall back to a fresh start. Whatever leaves no game running ends in the main menu
    // below.
    if (app.cli.state[0] && app.rom_ready) {
        load_state_file(app, state_error, sizeof state_error);
    } else if (app.cli.state[0]) {
        str_copy(state_error, sizeof state_error, "no ROM set is loaded");
        log_printf("--state %s rejected: %s", app.cli.state, state_error);
    } else if (app.cli.no_menu && app.rom_ready) {
        game_start(app);
    }
    if (!app.running) menu_open(app, PAGE_MAIN);
    if (app.rom_ready && app.slots_stale) {
        slots_refresh(app.slots, app.renderer, app.paths.states_dir, app.game);
        app.slots_stale = false;
    }
    // The boxes sit on top of a menu page, so they come after menu_open. The state error is shown
    // second, after the folder notice.
    if (folder_notice[0]) error_box_show(app.menu, "Data folder", "%s", folder_notice);
    if (state_error[0])
        error_box_show(app.menu, "Cannot load state", "%s could not be loaded:\n%s", path_basename(app.cli.state),
                       state_error);
    // The clocks start last, or the first pass would take the loading time for elapsed game time.
    app.last_pass_time = app.second_start = SDL_GetPerformanceCounter();
    // A game without a frame rate is paced at 60 frames per second, 16.67 ms each.
    app.frame_period_ms = app.game->fps > 0 ? 1000.0 / app.game->fps : 1000.0 / 60.0;
    return -1;
}

int frontend_main(const game_descriptor* game, int argc, char** argv) {
    if (!game) return 1;
    // Value-initialised: every member starts zeroed.
    std::unique_ptr<frontend_app> app(new frontend_app());
    int code = app_start(*app, game, argc, argv);
    // Covers both help and a failed start. app_shutdown is only for a start that returned -1;
    // calling it here would write settings for a program that never ran.
    if (code >= 0) return code;
    while (!app->quit) main_loop_pass(*app);
    return app_shutdown(*app);
}
