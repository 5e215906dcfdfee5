// The window and the renderer as the settings ask for them.
#include "frontend/session/app_window.h"

#include <SDL2/SDL.h>

#include "frontend/media/window_size.h"
#include "frontend/session/app_settings.h"

void app_window_size(const frontend_app& app, int scale, int* w, int* h) {
    window_size_for_scale(scale, app.game->height, app.game->aspect, app.settings.rotation, w, h);
}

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

void app_toggle_fullscreen(frontend_app& app, bool write_settings) {
    app.settings.fullscreen = !app.settings.fullscreen;
    app_apply_window(app);
    if (write_settings) app_write_settings(app);
}

void app_set_vsync(frontend_app& app) {
    if (app.renderer) SDL_RenderSetVSync(app.renderer, app.settings.vsync ? 1 : 0);
    present_probe_restart(app.present_pacing);
}
