// The window and the renderer as the settings ask for them.
#include "frontend/session/app_window.h"

#include <SDL2/SDL.h>

#include "frontend/media/window_size.h"
#include "frontend/platform/display_fullscreen.h"
#include "frontend/session/app_settings.h"

void app_window_size(const frontend_app& app, int scale, int* w, int* h) {
    window_size_for_scale(scale, app.game->height, app.game->aspect, app.settings.rotation, w, h);
}

void app_set_window_mode(frontend_app& app, int w, int h) {
    // Without a window the fullscreen setting is left as it was.
    if (!app.window) return;
    if (display_set_fullscreen(app.window, app.settings.fullscreen != 0, w, h) != fullscreen_outcome::not_available)
        return;
    // The setting says what the window is: a later toggle then asks again.
    app.settings.fullscreen = 0;
    toast_show(app.menu.toast, "%s", "No fullscreen here: the window manager has none, so the game stays in a window");
}

void app_apply_window(frontend_app& app) {
    int w = 0, h = 0;
    // With no game loaded there is no picture height or aspect to compute from, and 0 x 0 stays.
    if (app.game) app_window_size(app, app.settings.window_scale, &w, &h);
    app_set_window_mode(app, w, h);
    present_probe_restart(app.present_pacing);
}

void app_toggle_fullscreen(frontend_app& app, bool write_settings) {
    // The setting is flipped first because app_apply_window reads it. Where fullscreen is not
    // available it goes from 0 to 1 and back to 0, and writing last stores that final 0.
    app.settings.fullscreen = !app.settings.fullscreen;
    app_apply_window(app);
    if (write_settings) app_write_settings(app);
}

void app_set_vsync(frontend_app& app) {
    // The setting is read again whenever the renderer exists; without one only the probe restarts.
    if (app.renderer) SDL_RenderSetVSync(app.renderer, app.settings.vsync ? 1 : 0);
    present_probe_restart(app.present_pacing);
}
