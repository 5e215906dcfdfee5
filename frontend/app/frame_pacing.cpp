#include "frontend/app/frame_pacing.h"

#include <SDL2/SDL.h>

#include "frontend/media/picture_output.h"
#include "frontend/session/game_session.h"

namespace {

int display_refresh_hz(const frontend_app& app) {
    int display = app.window ? SDL_GetWindowDisplayIndex(app.window) : 0;
    if (display < 0) display = 0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

bool display_sync_usable(const frontend_app& app) {
    if (app.settings.pacing != 1 || !app.settings.vsync || !app_present_paces(app)) return false;
    const int hz = display_refresh_hz(app);
    return hz >= 59 && hz <= 61;
}

}  // namespace

bool app_present_paces(const frontend_app& app) {
    return app.settings.vsync && app.present_pacing.done && app.present_pacing.paces;
}

bool app_frames_limit_reached(const frontend_app& app) {
    return app.frames_limit > 0 && app.frame_count >= uint64_t(app.frames_limit);
}

int app_run_frames(frontend_app& app, double elapsed_ms) {
    // A device that has not started to play yet holds the game, so the game's
    // first sound is not queued behind a lag that would have to be cut.
    if (audio_holds_game(app.audio)) {
        app.pacing_accumulator = 0;
        // The picture is uploaded again each pass meanwhile, as it is once the
        // game runs. After a run of presents with no upload, the next upload
        // can wait a long while for the renderer (100-180 ms measured on a
        // software renderer), and that pass would be the first after the
        // release, when the queue holds only the latency target: the device
        // would run dry just after the game's first sound. Paid here, the
        // device plays the silence still queued ahead of that sound.
        frame_upload(app.picture, app.settings);
        return 0;
    }
    if (display_sync_usable(app)) {
        // One frame a refresh runs the game at the display's rate: the sound is
        // resampled for that speed, so the device queue holds its level.
        app.audio.speed = double(display_refresh_hz(app)) * app.frame_period_ms / 1000.0;
        run_game_frame(app);
        return 1;
    }
    app.audio.speed = 1.0;
    const double period = app.frame_period_ms;
    // A time that is not a number would stop the game for good: it counts as none.
    if (!(elapsed_ms > 0 && elapsed_ms < 1e9)) elapsed_ms = 0;
    if (!(app.pacing_accumulator >= 0 && app.pacing_accumulator < 1e9)) app.pacing_accumulator = 0;
    app.pacing_accumulator += elapsed_ms;
    if (app.pacing_accumulator > 4 * period) app.pacing_accumulator = 4 * period;
    int run = 0;
    while (app.pacing_accumulator >= period && app.running && run < 4 && !app_frames_limit_reached(app)) {
        run_game_frame(app);
        app.pacing_accumulator -= period;
        run++;
    }
    return run;
}

uint32_t app_pass_sleep_ms(const frontend_app& app) {
    // While the present is measured, nothing of the pass's time is slept.
    if (app.settings.vsync && !app.present_pacing.done) return 0;
    if (app.menu_open || !app.running) return 8;
    if (app_present_paces(app)) return 0;
    // To the time the next frame is due, in whole milliseconds and at least
    // one while it is not due yet: waking early by a fraction of a
    // millisecond costs one more short nap, never a pass that spins.
    const double due = app.frame_period_ms - app.pacing_accumulator;
    if (due <= 0) return 0;
    return due >= 1.0 ? uint32_t(due) : 1;
}

void app_pacing_after_present(frontend_app& app, double since_last_present_ms) {
    if (!app.settings.vsync || app.present_pacing.done) return;
    present_probe_add(app.present_pacing, since_last_present_ms, display_refresh_hz(app));
}
