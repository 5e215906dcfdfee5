// The window and the renderer as the settings ask for them.
#pragma once
#include "frontend/session/frontend_app.h"

// The window size for a size multiple at the current rotation, without the
// desktop limit.
void app_window_size(const frontend_app& app, int scale, int* w, int* h);
// Puts the window in the mode of the settings: fullscreen as the display can
// give it, or a window of w x h (its size kept at 0 x 0). Where fullscreen
// cannot be had, the setting becomes windowed and a toast says why.
void app_set_window_mode(frontend_app& app, int w, int h);
// Puts the window in the mode of the settings (fullscreen or a window of the
// size multiple) and measures the present anew.
void app_apply_window(frontend_app& app);
// Toggles fullscreen; writes the settings when asked.
void app_toggle_fullscreen(frontend_app& app, bool write_settings);
// Sets the renderer's vsync from the setting and measures the present anew.
void app_set_vsync(frontend_app& app);
