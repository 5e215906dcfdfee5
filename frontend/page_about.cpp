/*
 * Draws the About page: the game's text line by line, then the data folder, SDL and renderer,
 * profile and feature lines placed relative to where that text ended, and leaves the page on
 * accept or back.
 */
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "frontend/font.h"
#include "frontend/pages.h"

void page_about(frontend_app& app) {
    menu_state& m = app.menu;
    menu_page_begin(m, "About", nullptr);
    menu_page_end(m);
    SDL_Renderer* r = m.view.renderer;
    if (r) {
        const int x = menu_u(m, 40);
        int y = menu_u(m, 160);
        const char* p = (app.game && app.game->about) ? app.game->about : "";
        while (*p) {
            const char* nl = std::strchr(p, '\n');
            size_t n = nl ? size_t(nl - p) : std::strlen(p);
            char line[256];
            // Lines over 255 bytes are cut here, but p later moves on by the full n, so the
            // remainder is dropped and does not become a line of its own.
            const size_t cut = n < sizeof line - 1 ? n : sizeof line - 1;
            std::memcpy(line, p, cut);
            line[cut] = 0;
            draw_text(r, line, x, y, menu_u(m, 21), 0xFFDCD2CE, align_left);
            y += menu_u(m, 30);
            p += n;
            // Steps over one newline only, so a blank line in the text comes round with n = 0 and
            // still advances y.
            if (*p == '\n') ++p;
        }
        char text[fe_path_max + 64];
        std::snprintf(text, sizeof text, "Data folder: %s", app.paths.data_dir);
        draw_text(r, text, x, y + menu_u(m, 16), menu_u(m, 18), 0xFFA0928C, align_left);
        SDL_version v;
        SDL_GetVersion(&v);
        SDL_RendererInfo info = {};
        const char* rn = (SDL_GetRendererInfo(r, &info) == 0 && info.name) ? info.name : "SDL_Renderer";
        std::snprintf(text, sizeof text, "SDL %d.%d.%d   Renderer: %s", v.major, v.minor, v.patch, rn);
        draw_text(r, text, x, y + menu_u(m, 44), menu_u(m, 18), 0xFFA0928C, align_left);
        std::snprintf(text, sizeof text, "Profile: %s",
                      app.profile.loaded ? app.profile.path : "none (adapter defaults)");
        draw_text(r, text, x, y + menu_u(m, 72), menu_u(m, 18), 0xFFA0928C, align_left);
        draw_text(r, app.feature_summary, x, y + menu_u(m, 100), menu_u(m, 16), 0xFFA0928C, align_left);
    }
    // Outside the renderer check, so the page can be left even when nothing is drawn.
    if (m.input.accept || m.input.back) menu_pop(m);
}
