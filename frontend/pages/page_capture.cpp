// The capture page: the prompt over the Controls or Hotkeys page while the
// main loop hands the next key, button or stick push to the binding capture.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "frontend/pages/pages.h"
#include "frontend/ui/draw.h"
#include "frontend/ui/font.h"
#include "frontend/ui/text_fit.h"

void page_capture(frontend_app& app) {
    menu_state& m = app.menu;
    const int W = m.view.width, H = m.view.height;
    fill_rect(app.renderer, 0, 0, W, H, 0xAA000000);
    // The box narrows with a window narrower than it, and its texts with it.
    const int bw = std::min(menu_u(m, 720), W - menu_u(m, 32));
    fill_rounded_rect(app.renderer, W / 2 - bw / 2, H / 2 - menu_u(m, 110), bw, menu_u(m, 220), menu_u(m, 14),
                      0xFA261B18);
    const int room = bw - menu_u(m, 48);
    char fitted[160];
    // The alternate key is asked for by that name: it is set beside the main
    // key, which stays as it is.
    const char* prompt = m.capture.field == CAPTURE_PAD       ? "Press a controller button or move a stick for"
                         : m.capture.field == CAPTURE_ALT_KEY ? "Press an alternate key for"
                                                              : "Press a key for";
    text_elide_end(prompt, menu_u(m, 24), room, fitted, sizeof fitted);
    draw_text(app.renderer, fitted, W / 2, H / 2 - menu_u(m, 70), menu_u(m, 24), 0xFFD6CCC8, align_centre);
    const char* target = "";
    if (m.capture.hotkey) {
        target = page_hotkey_label(m.capture.index);
    } else if (m.capture.index >= 0 && uint64_t(m.capture.index) < app.game->input_count) {
        target = app.game->inputs[m.capture.index].label;
    }
    const int target_size = text_fit_size(target ? target : "", menu_u(m, 36), menu_u(m, 24), room);
    text_elide_end(target ? target : "", target_size, room, fitted, sizeof fitted);
    draw_text(app.renderer, fitted, W / 2, H / 2 - menu_u(m, 30), target_size, accent_colour(app.settings.accent),
              align_centre);
    double elapsed = app.counter_frequency
                         ? double(SDL_GetPerformanceCounter() - m.capture.started) / double(app.counter_frequency)
                         : 0.0;
    double t = 5.0 - elapsed;
    char line[64];
    std::snprintf(line, sizeof line, "Waiting %.0f s  -  Esc cancels", t > 0 ? t : 0.0);
    draw_text(app.renderer, line, W / 2, H / 2 + menu_u(m, 40), menu_u(m, 20), 0xFFA0928C, align_centre);
    if (t <= 0) menu_pop(m);
}
