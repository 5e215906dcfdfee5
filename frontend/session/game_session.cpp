/*
 * Runs a game on the shared state record, from its start through single frames to its end, with
 * the menu and NVRAM around it. A frame takes its input word from the playing movie or the polled
 * devices, runs the machine, queues the sound and then, at fixed frame counts, takes a rewind
 * snapshot and saves NVRAM. Every change that breaks the flow of play, such as a start, a loaded
 * state, a step back or the menu, flushes the sound or resets the pacing so that nothing from
 * before carries over.
 */
#include "frontend/session/game_session.h"

#include <SDL2/SDL.h>

#include <cerrno>

#include "frontend/platform/log.h"
#include "frontend/platform/notice.h"
#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"
#include "frontend/session/game_leaving.h"
#include "frontend/state/nvram_file.h"
#include "frontend/ui/dialogs.h"

uint64_t app_now_ms() {
    uint64_t f = SDL_GetPerformanceFrequency();
    // Dividing the frequency first avoids multiplying the large counter: at 10,000,000 ticks a
    // second, 50,000,000 / 10,000 gives 5,000 ms. A frequency below 1,000 divides by 1 instead of
    // 0.
    return f ? SDL_GetPerformanceCounter() / (f / 1000 ? f / 1000 : 1) : SDL_GetTicks();
}

void app_poll_devices(frontend_app& app) {
    input_devices_poll(app.controllers, &app.devices);
    // Runs after the poll, so what the hook writes into the devices is what the frame sees.
    if (app.input_hook) app.input_hook(app, &app.devices, app.input_hook_user);
}

void app_clear_game_inputs(frontend_app& app) {
    input_state_clear_game_inputs(&app.input);
    app.last_input_word = 0;
    // rom_ready is tested first, so the game is not touched before a set is loaded.
    if (app.rom_ready && app.game->set_inputs) app.game->set_inputs(0);
}

void app_resume_after_load(frontend_app& app) {
    app.running = true;
    app_clear_game_inputs(app);
    // Latching follows the clearing, here as in game_start and menu_close.
    input_state_latch(&app.input);
    audio_flush(app.audio);
    app.pacing_accumulator = 0;
    frame_fetch(app.picture, *app.game);
    frame_upload(app.picture, app.settings);
}

void run_game_frame(frontend_app& app) {
    const game_descriptor& g = *app.game;
    uint32_t word = 0;
    // While a movie plays the devices are not polled here, and word stays 0 if the movie supplies
    // none.
    if (movie_playing(&app.movie)) {
        movie_next_word(&app.movie, &word, &app.notify);
    } else {
        app_poll_devices(app);
        input_config cfg = input_config_from_settings(&app.settings);
        word = input_word_build(&app.input, g.inputs, g.input_count, app.bindings, app.devices, cfg);
    }
    // The movie records the very word the game is about to get, before the frame runs.
    if (movie_recording(&app.movie)) movie_record_word(&app.movie, word, app_now_ms(), &app.notify);
    app.last_input_word = word;
    if (g.set_inputs) g.set_inputs(word);

    int frames = 0;
    char err[300] = "";
    uint64_t t0 = SDL_GetPerformanceCounter();
    // A game without run_frame counts as failed, and the empty err is then filled with a text of
    // its own.
    int result = g.run_frame ? g.run_frame(app.audio_buffer.data(), &frames, err, sizeof err) : 1;
    uint64_t t1 = SDL_GetPerformanceCounter();
    double ms = app.counter_frequency ? double(t1 - t0) * 1000.0 / double(app.counter_frequency) : 0.0;
    // Smoothing gives a new frame 5 percent of the weight: from 10 ms, one frame of 20 ms gives 1
    // + 9.5 = 10.5 ms.
    app.game_frame_ms = 0.05 * ms + 0.95 * app.game_frame_ms;
    app.frame_count++;
    app.second_game_frames++;
    if (result != 0) {
        app.running = false;
        if (!err[0]) snprintf(err, sizeof err, "the game has no frame to run");
        error_box_show(app.menu, "The game stopped", "%s\n\nThe log is in %s", err, app.paths.log_file);
        return;
    }
    // Each frame is two samples, so half the buffer's size is the most that can be queued; a count
    // outside 0 to that limit is clamped.
    int max_frames = int(app.audio_buffer.size() / 2);
    if (frames < 0) frames = 0;
    if (frames > max_frames) frames = max_frames;
    const double rate = g.audio_frame_rate ? g.audio_frame_rate() : g.audio_rate;
    audio_queue_frame(app.audio, app.audio_buffer.data(), frames, rate, app.settings, app.frame_count);
    // The frame is already counted, so with an interval of 4 the snapshots fall on frames 4, 8, 12
    // and so on.
    if (rewind_exists(&app.rewind) && app.frame_count % rewind_interval == 0) rewind_push(&app.rewind, &g);
    if (app.frame_count % 120 == 0) nvram_save(app);
}

void app_step_back(frontend_app& app) {
    app.rewinding = true;
    // Only a restored state changes the picture. When one snapshot is left it stays still, but the
    // sound and pacing are emptied all the same.
    if (rewind_step_back(&app.rewind, app.game)) {
        frame_fetch(app.picture, *app.game);
        frame_upload(app.picture, app.settings);
    }
    audio_flush(app.audio);
    app.pacing_accumulator = 0;
}

void app_rewind_unavailable(frontend_app& app, bool held) {
    // The key's state in the last pass makes this fire on the press only, not on every pass while
    // it is held.
    if (held && !app.rewind_key_was_down && !app.settings.rewind)
        toast_show(app.menu.toast, "%s",
                   app.features[FEATURE_REWIND] ? "Rewind is off: turn it on with Rewind on the Extras page of the menu (Esc)."
                                                : "This game does not support rewind.");
    app.rewind_key_was_down = held;
}

void game_start(frontend_app& app) {
    const game_descriptor& g = *app.game;
    movie_stop(&app.movie, &app.notify);
    // The switches are set before the reset, so the machine starts up with them in place.
    if (g.set_dips) g.set_dips(app.settings.dsw);
    if (g.reset) g.reset();
    app.running = true;
    app.paused = false;
    app.frame_count = 0;
    app_clear_game_inputs(app);
    input_state_latch(&app.input);
    audio_flush(app.audio);
    // Old snapshots belong to the run before and must not be stepped back into. With the setting
    // off no ring is made; if memory runs out, the game runs on without one.
    rewind_free(&app.rewind);
    if (app.settings.rewind && !rewind_create(&app.rewind, app.settings.rewind_mb))
        log_printf("rewind is off: out of memory");
    else if (rewind_exists(&app.rewind))
        rewind_prime(&app.rewind, &g);
    app.pacing_accumulator = 0;
}

bool game_end(frontend_app& app, bool autosave) {
    nvram_save(app);
    // Stays true when no autosave was due, so false means only that one was tried and failed.
    bool saved = true;
    // The state is saved while the game still counts as running and before its inputs are cleared
    // below.
    if (app.running && autosave && app.features[FEATURE_SAVE_STATES]) {
        saved = app_slot_save(app, 0, &app.notify);
        app.slots_stale = true;
    }
    movie_stop(&app.movie, &app.notify);
    app.running = false;
    app_clear_game_inputs(app);
    audio_flush(app.audio);
    return saved;
}

void menu_open(frontend_app& app, int page) {
    app.menu_open = true;
    app.rewinding = false;  // no step back happens under the menu
    menu_set_only(app.menu, page);
    // Both slot pages show the list, so it is marked for a fresh read whenever one of them opens.
    if (page == PAGE_LOAD_STATE || page == PAGE_SAVE_STATE) app.slots_stale = true;
    app_clear_game_inputs(app);
    audio_flush(app.audio);
    audio_pause(app.audio);
}

void menu_close(frontend_app& app) {
    app.menu_open = false;
    app.menu.depth = 0;
    app_clear_game_inputs(app);
    input_state_latch(&app.input);
    app.pacing_accumulator = 0;
    // Restarting the clock keeps the time spent in the menu from counting as time the game must
    // catch up.
    app.last_pass_time = SDL_GetPerformanceCounter();
    audio_resume(app.audio);
}

void app_refresh_slots(frontend_app& app) {
    slots_refresh(app.slots, app.renderer, app.paths.states_dir, app.game);
    app.slots_stale = false;
}

bool nvram_save(frontend_app& app) {
    if (!app.rom_ready) return true;
    // A file that could not be used stays unwritten over (its load said so).
    if (app.nvram_held) return false;
    int error_number = 0;
    bool written = false;
    if (nvram_file_save(app.game, app.paths.nvram_dir, &app.nvram_dirty, &error_number, &written)) {
        // Only a write that worked ends a failure (one said at the load
        // stays while nothing is written).
        if (written) app.nvram_failure[0] = 0;
        return true;
    }
    // Said on screen once, when the writes begin to fail (the log has said
    // it, with the full path): the game's records are lost without it. The
    // retries of the intervals after it say nothing; the exit's question does.
    if (!app.nvram_failure[0]) {
        // A zero error number still gets a reason, EIO. The text must not be empty, since it also
        // marks that the failure was already told.
        str_copy(app.nvram_failure, sizeof app.nvram_failure, plat_error_text(error_number ? error_number : EIO));
        char path[fe_path_max] = "";
        // If no file path can be built, the toast names the folder instead.
        if (!nvram_file_path(app.game, app.paths.nvram_dir, path, sizeof path))
            str_copy(path, sizeof path, app.paths.nvram_dir);
        char text[sizeof app.menu.toast.text];
        failure_notice_text("NVRAM not saved to", path, app.nvram_failure,
                            ". The game's records and settings are not kept.", sizeof text - 1, text, sizeof text);
        toast_post(app.menu.toast, text);
    }
    return false;
}
