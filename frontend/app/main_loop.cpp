// The main loop: the events (menu navigation, binding capture, hotkeys, files
// dropped on the window), a pass of game frames or a rewind step, the picture,
// the output frame and the pass's sleep.
#include <SDL2/SDL.h>

#include "frontend/app/app.h"
#include "frontend/app/frame_pacing.h"
#include "frontend/input/bindings.h"
#include "frontend/media/screenshot.h"
#include "frontend/platform/display_connection.h"
#include "frontend/platform/log.h"
#include "frontend/platform/platform.h"
#include "frontend/session/app_window.h"
#include "frontend/session/game_leaving.h"
#include "frontend/session/game_session.h"
#include "frontend/session/rom_loading.h"
#include "frontend/ui/dialogs.h"

// Key and pad presses get here from handle_event, and only while no menu is shown. HOTKEY_REWIND
// falls to the default and does nothing: it acts for as long as it is held, so main_loop_pass
// reads its binding each pass.
void app_run_hotkey(frontend_app& app, int hotkey) {
    switch (hotkey) {
    case HOTKEY_MENU: menu_open(app, PAGE_PAUSE); break;
    case HOTKEY_QUICK_SAVE:
        if (app.features[FEATURE_SAVE_STATES]) {
            app_slot_save(app, app.current_slot, &app.notify);
            app.slots_stale = true;
        }
        break;
    case HOTKEY_QUICK_LOAD:
        // With save states turned off the file is not tried at all, and app_resume_after_load runs
        // only after a load that succeeded.
        if (app.features[FEATURE_SAVE_STATES] &&
            slot_load(app.paths.states_dir, app.game, app.current_slot, &app.notify))
            app_resume_after_load(app);
        break;
    case HOTKEY_SLOT_PREV:
        // Slots run from 1 to 10 and wrap: 1 steps back to 10, and below 10 steps on to 1. The <=
        // and >= bring a number outside the range back into it too.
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
        // main_loop_pass does not touch this flag while paused, so a rewind cut short by the pause
        // must be ended here.
        app.rewinding = false;
        app_clear_game_inputs(app);
        audio_flush(app.audio);
        break;
    case HOTKEY_TOGGLE_FPS:
        app.settings.gadgets[GADGET_FPS].enabled = !app.settings.gadgets[GADGET_FPS].enabled;
        break;
    case HOTKEY_RESET:
        // Nothing restarts here. The open menu stops the game, since main_loop_pass runs frames
        // only with the menu closed, and the question is then put over the pause page.
        menu_open(app, PAGE_PAUSE);
        dialog_open(app.menu, CONFIRM_RESTART, 0, "Restart the game? Unsaved progress will be lost.");
        break;
    default: break;
    }
}

void app_end_game_for_quit(frontend_app& app) {
    // Without a running game this does nothing, so a second call after the game has ended is
    // harmless. It does not set quit: the callers do that themselves, after the game has had its
    // chance to autosave.
    if (app.running && !game_end(app, app.settings.autosave_exit != 0)) app.exit_autosave_failed = true;
}

// The order is the priority when one key or button is bound twice, because the search stops at the
// first match: a key set for both quick save and pause only saves.
static const int hotkey_event_order[] = {HOTKEY_MENU,       HOTKEY_QUICK_SAVE, HOTKEY_QUICK_LOAD, HOTKEY_SLOT_PREV,
                                         HOTKEY_SLOT_NEXT,  HOTKEY_SCREENSHOT, HOTKEY_FULLSCREEN, HOTKEY_PAUSE,
                                         HOTKEY_TOGGLE_FPS, HOTKEY_RESET};

static bool menu_shown(const frontend_app& app) { return app.menu_open; }

// Feeds one event either to the menu or to the hotkeys, by whether the menu was open when the
// event arrived. Menu input is only noted in flags here; the pages act on it later in the same
// pass, when present_frame draws them. Two presses of one direction within a pass therefore count
// as one.
static void handle_event(frontend_app& app, const SDL_Event& ev) {
    menu_input& in = app.menu.input;
    bool shown = menu_shown(app);
    switch (ev.type) {
    case SDL_QUIT:
        app_end_game_for_quit(app);
        app.quit = true;
        return;
    case SDL_SYSWMEVENT:
        display_watch_event(ev);
        return;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        controllers_open(&app.controllers);
        app_clear_game_inputs(app);
        toast_show(app.menu.toast, ev.type == SDL_CONTROLLERDEVICEADDED ? "Controller connected"
                                                                        : "Controller disconnected");
        return;
    case SDL_AUDIODEVICEREMOVED:
        // Recording devices report their removal through the same event and are ignored. For a
        // removal, SDL gives the id of the opened device in which, not a list index as for an
        // addition.
        if (!ev.adevice.iscapture) audio_device_removed(app.audio, ev.adevice.which);
        return;
    case SDL_WINDOWEVENT:
        // Key releases after this go to another window, so what is held now is let go here. A menu
        // that is already open is left on its page.
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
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
            // SDL hands the path over to the receiver of the event, so it is freed here, and only
            // once rom_choose has finished with it.
            rom_choose(app, ev.drop.file);
            SDL_free(ev.drop.file);
        }
        return;
    default: break;
    }
    // Return with Alt held toggles fullscreen wherever it is pressed (key
    // repeats count), and is nothing else: no menu choice, no binding.
    const bool alt_return = is_alt_return(ev);
    // The capture page takes the event before any menu key or hotkey can, so that those keys can
    // be bound too. Once the page is popped, the next event of the same pass is ordinary menu
    // input.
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
            // Directions and page steps accept key repeats, so a held key scrolls. Accept, back
            // and the actions need a fresh press, or one long press would run through several
            // pages.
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
                // A negative key means unbound. Escape opens the menu whatever the bindings say,
                // so the menu stays reachable; as HOTKEY_MENU is tried first, Escape bound to
                // another hotkey still opens the menu.
                bool match = (b.key >= 0 && b.key == sc) || (b.alt_key >= 0 && b.alt_key == sc) ||
                             (hk == HOTKEY_MENU && sc == scancode_escape);
                if (match) {
                    app_run_hotkey(app, hk);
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
                // Values from pad_axis_base upward are not button numbers, so a hotkey bound to
                // one of them is not run by a button event.
                if (pad >= 0 && pad < pad_axis_base && pad == button) {
                    app_run_hotkey(app, hk);
                    break;
                }
            }
        }
        return;
    }
    if (!shown) return;
    if (ev.type == SDL_MOUSEMOTION) {
        // Kept across passes, with -1 for no motion seen yet. The first motion, say to (100, 50),
        // only sets the position; a following one to (101, 50) counts as movement.
        static int last_x = -1, last_y = -1;
        in.pointer_x = ev.motion.x;
        in.pointer_y = ev.motion.y;
        if (last_x >= 0 && (last_x != ev.motion.x || last_y != ev.motion.y)) in.pointer_moved = 1;
        last_x = ev.motion.x;
        last_y = ev.motion.y;
    } else if (ev.type == SDL_MOUSEBUTTONDOWN) {
        in.pointer_x = ev.button.x;
        in.pointer_y = ev.button.y;
        if (ev.button.button == SDL_BUTTON_LEFT) in.click = 1;
        if (ev.button.button == SDL_BUTTON_RIGHT) in.back = 1;
    } else if (ev.type == SDL_MOUSEWHEEL) {
        in.wheel += ev.wheel.y;
    }
}

// Turns the left stick of a controller into menu presses with a repeat, like a held key. The first
// controller with a deflected stick decides, and the vertical axis is tested before the
// horizontal, so a diagonal push moves up or down.
static void menu_stick_navigation(frontend_app& app, uint64_t now) {
    int dir = 0;
    for (int i = 0; i < app.controllers.count && !dir; i++) {
        SDL_GameController* c = app.controllers.pads[i];
        if (!c) continue;
        int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        // An axis runs from -32768 to 32767 with up and left negative, so a direction needs about
        // 61% of the full travel.
        if (y < -20000) dir = 1;
        else if (y > 20000) dir = 2;
        else if (x < -20000) dir = 3;
        else if (x > 20000) dir = 4;
    }
    if (!dir) {
        // Forgetting the direction at the centre makes the next push fire at once, even if it goes
        // the same way.
        app.stick_last_dir = 0;
        return;
    }
    uint64_t f = app.counter_frequency;
    bool fire = false;
    if (dir != app.stick_last_dir) {
        fire = true;
        // A new direction fires at once, again after 350 ms, then every 110 ms: at about 0, 350,
        // 460 and 570 ms. Each wait is counted from the current pass, so a slow pass causes no
        // burst of catch-up moves.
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
    // Cleared before the events are read, so a press lasts exactly one pass.
    menu_input_clear(app.menu.input);
    app.menu.input.pointer_x = app.menu.input.pointer_y = -1;
    SDL_GetMouseState(&app.menu.input.pointer_x, &app.menu.input.pointer_y);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle_event(app, ev);
    // Tested after the queue is drained, since display_watch_event gets its news from there. If a
    // close was already handled, quit is set and the game is not ended a second time.
    if (display_window_lost() && !app.quit) {
        // Another program destroyed the window (no window manager's close
        // came first): the program ends as at a close, and draws nothing more.
        log_printf("the window was destroyed by another program; ending as at a close");
        app_end_game_for_quit(app);
        app.quit = true;
        return;
    }
    audio_poll(app.audio, app.settings);
    // Recorded words reach the file while paused or in a menu too.
    movie_poll(&app.movie, app_now_ms(), &app.notify);
    uint64_t now = SDL_GetPerformanceCounter();
    if (app.menu_open) menu_stick_navigation(app, now);
    app_poll_devices(app);
    bool combo = menu_combo_held(app.devices, app.settings.menu_combo);
    // Only the change from up to down opens the menu. Without the remembered state, closing the
    // menu with the buttons still held would open it again at once.
    if (combo && !app.input.combo_was_down && app.running && !app.menu_open) menu_open(app, PAGE_PAUSE);
    app.input.combo_was_down = combo;

    now = SDL_GetPerformanceCounter();
    double elapsed_ms = double(now - app.last_pass_time) * 1000.0 / double(f);
    // Updated in a menu and while paused too, so that time is not owed to the game: after ten
    // seconds in a menu the next pass sees only its own few milliseconds.
    app.last_pass_time = now;
    bool game_ran_before = app.running;
    if (app.running && !app.paused && !app.menu_open) {
        input_config cfg = input_config_from_settings(&app.settings);
        const bool rewind_held = binding_active(app.bindings[hotkey_binding_base + HOTKEY_REWIND], 0, app.devices, cfg);
        if (rewind_exists(&app.rewind) && rewind_held) {
            app_step_back(app);
        } else {
            // Told of the key on each pass that does not step back; rewind_held can be true here
            // only when no rewind exists.
            app_rewind_unavailable(app, rewind_held);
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
        // Divided by the time really passed, as a pass seldom ends on the exact second: 61 frames
        // in 1016 ms give 60.0, not 61.
        app.game_fps = app.second_game_frames * 1000.0 / since;
        app.second_game_frames = 0;
        app.second_start = now;
    }
    uint64_t p0 = SDL_GetPerformanceCounter();
    present_frame(app);
    uint64_t p1 = SDL_GetPerformanceCounter();
    // Measured from the end of one present to the end of the next; the first pass has no earlier
    // one and is skipped.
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
        // The sums start afresh every 120 passes even when nothing is logged, so each report
        // averages only its own stretch.
        app.profile_passes = 0;
        app.profile_loop_ms_sum = app.profile_present_ms_sum = 0;
    }
    // Scripted runs end after exactly N game frames, or N passes without a game.
    if (app.frames_limit > 0 &&
        (app_frames_limit_reached(app) || (!app.running && app.loop_passes >= uint64_t(app.frames_limit)))) {
        app.quit = true;
        return;
    }
    // Asked after the present was measured, so the pass that completes the measurement already
    // sleeps by its result. With a 16.67 ms period and 10 ms accumulated, 6.67 ms remain and the
    // sleep is 6 ms.
    if (uint32_t sleep = app_pass_sleep_ms(app)) SDL_Delay(sleep);
}
