#include <SDL2/SDL.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "frontend/pages/pages.h"
#include "frontend/ui/font.h"
#include "frontend/ui/text_fit.h"

namespace {

// Draws a text wrapped to the width from y, one line every `advance`, while a
// line's top stays above `stop`; returns the y after the last line drawn.
int draw_wrapped(SDL_Renderer* r, const char* text, int x, int y, int size, uint32_t colour, int width, int advance,
                 int stop) {
    text_line lines[32];
    const int n = text_wrap(text, size, width, lines, 32);
    char line[512];
    for (int i = 0; i < n && y + advance <= stop; i++) {
        const size_t len = lines[i].length < sizeof line - 1 ? lines[i].length : sizeof line - 1;
        std::memcpy(line, text + lines[i].start, len);
        line[len] = 0;
        draw_text(r, line, x, y, size, colour, align_left);
        y += advance;
    }
    return y;
}

}  // namespace

void page_about(frontend_app& app) {
    menu_state& m = app.menu;
    menu_page_begin(m, "About", nullptr);
    menu_page_end(m);
    SDL_Renderer* r = m.view.renderer;
    if (r) {
        const int W = m.view.width, H = m.view.height;
        const int x = menu_u(m, 40), width = W - 2 * x;
        // The four lines below the text keep their room at the bottom; the
        // text itself wraps to the window and stops above them.
        const int info_height = menu_u(m, 100) + 2 * menu_u(m, 24);
        const int stop = H - info_height - menu_u(m, 16);
        int y = menu_u(m, 160);
        const int size = menu_u(m, 21), advance = menu_u(m, 30);
        const char* p = (app.game && app.game->about) ? app.game->about : "";
        // Paragraph by paragraph (an empty line between them): its lines as
        // they stand when every one fits the window, else flowed together.
        while (*p) {
            if (*p == '\n') {
                y += advance;
                ++p;
                continue;
            }
            const char* end = std::strstr(p, "\n\n");
            if (!end) end = p + std::strlen(p);
            std::string paragraph(p, size_t(end - p));
            bool fits = true;
            for (size_t at = 0; at <= paragraph.size() && fits;) {
                size_t nl = paragraph.find('\n', at);
                if (nl == std::string::npos) nl = paragraph.size();
                std::string line = paragraph.substr(at, std::min<size_t>(nl - at, 255));
                fits = text_width(line.c_str(), size) <= width;
                at = nl + 1;
            }
            if (!fits)
                for (char& c : paragraph)
                    if (c == '\n') c = ' ';
            y = draw_wrapped(r, paragraph.c_str(), x, y, size, 0xFFDCD2CE, width, advance, stop);
            p = *end ? end + 1 : end;
        }
        if (y > stop) y = stop;
        char text[fe_path_max + 64], fitted[fe_path_max + 64];
        std::snprintf(text, sizeof text, "Data folder: %s", app.paths.data_dir);
        text_elide_middle(text, menu_u(m, 18), width, fitted, sizeof fitted);
        draw_text(r, fitted, x, y + menu_u(m, 16), menu_u(m, 18), 0xFFA0928C, align_left);
        SDL_version v;
        SDL_GetVersion(&v);
        SDL_RendererInfo info = {};
        const char* rn = (SDL_GetRendererInfo(r, &info) == 0 && info.name) ? info.name : "SDL_Renderer";
        std::snprintf(text, sizeof text, "SDL %d.%d.%d   Renderer: %s", v.major, v.minor, v.patch, rn);
        text_elide_end(text, menu_u(m, 18), width, fitted, sizeof fitted);
        draw_text(r, fitted, x, y + menu_u(m, 44), menu_u(m, 18), 0xFFA0928C, align_left);
        std::snprintf(text, sizeof text, "Profile: %s",
                      app.profile.loaded ? app.profile.path : "none (adapter defaults)");
        text_elide_middle(text, menu_u(m, 18), width, fitted, sizeof fitted);
        draw_text(r, fitted, x, y + menu_u(m, 72), menu_u(m, 18), 0xFFA0928C, align_left);
        draw_wrapped(r, app.feature_summary, x, y + menu_u(m, 100), menu_u(m, 16), 0xFFA0928C, width, menu_u(m, 24),
                     H);
    }
    if (m.input.accept || m.input.back) menu_pop(m);
}
