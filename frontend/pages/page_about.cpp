#include <SDL2/SDL.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/pages/pages.h"
#include "frontend/ui/draw.h"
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

// The About text as lines of the width ("" for the empty line between
// paragraphs): a paragraph keeps its own lines when every one fits, else it
// is flowed together.
void add_about_lines(const char* p, int size, int width, std::vector<std::string>& out) {
    while (*p) {
        if (*p == '\n') {
            out.emplace_back();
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
            fits = text_width(paragraph.substr(at, std::min<size_t>(nl - at, 255)).c_str(), size) <= width;
            at = nl + 1;
        }
        if (!fits)
            for (char& c : paragraph)
                if (c == '\n') c = ' ';
        text_line lines[64];
        const int n = text_wrap(paragraph.c_str(), size, width, lines, 64);
        for (int i = 0; i < n; i++) out.push_back(paragraph.substr(lines[i].start, lines[i].length));
        p = *end ? end + 1 : end;
    }
}

// What the frontend itself is built from and carries, each under its own
// licence (those of the game's side are in the game's own About text). The
// program links these libraries (Debian's packages libsdl2-2.0-0, zlib1g,
// libsamplerate0, libx11-6), and the interface font's glyphs are compiled in
// (fonts-dejavu-core; see tools/font_atlas/LICENSE).
const char frontend_licences_heading[] = "The frontend's libraries and font, each under its own licence:";
const char* const frontend_licences[] = {
    "SDL2: zlib licence, \u00A9 Sam Lantinga and others",
    "zlib: zlib licence, \u00A9 Jean-loup Gailly and Mark Adler",
    "libsamplerate: BSD 2-clause licence, \u00A9 Erik de Castro Lopo",
#ifdef FE_HAVE_X11
    "Xlib: X11 licence, \u00A9 the X Consortium, The Open Group and others",
#endif
    "DejaVu Sans, the interface font: Bitstream Vera licence, \u00A9 Bitstream, Inc.",
};

// The whole text of the page: the game's About text, then the licences, each
// on lines of its own.
std::vector<std::string> about_lines(const char* about, int size, int width) {
    std::vector<std::string> out;
    add_about_lines(about, size, width, out);
    if (!out.empty()) out.emplace_back();
    add_about_lines(frontend_licences_heading, size, width, out);
    for (const char* licence : frontend_licences) add_about_lines(licence, size, width, out);
    return out;
}

}  // namespace

void page_about(frontend_app& app) {
    menu_state& m = app.menu;
    // The version and the kind under the title, as a desktop program's About page says them.
    const char* version = app.game && app.game->version ? app.game->version : "";
    const char* kind = app.game && app.game->kind ? app.game->kind : "";
    char subtitle[128];
    std::snprintf(subtitle, sizeof subtitle, "%s%s%s%s", version[0] ? "Version " : "", version,
                  version[0] && kind[0] ? ", " : "", kind);
    menu_page_begin(m, "About", subtitle);
    menu_page_end(m);
    SDL_Renderer* r = m.view.renderer;
    if (r) {
        const int W = m.view.width, H = m.view.height;
        const int x = menu_u(m, 40), width = W - 2 * x;
        // The four lines below the text keep their room at the bottom; the
        // text wraps to the window above them and, where even so it needs
        // more lines than there is room for, scrolls with the cursor keys,
        // page keys and the wheel.
        const int info_height = menu_u(m, 100) + 2 * menu_u(m, 24);
        const int stop = H - info_height - menu_u(m, 16);
        const int top = menu_u(m, 160);
        const int size = menu_u(m, 21), advance = std::max(1, menu_u(m, 30));
        const std::vector<std::string> lines =
            about_lines((app.game && app.game->about) ? app.game->about : "", size, width);
        // Where the text scrolls, its last line's room says which way it goes on.
        const int room = std::max(1, (stop - top) / advance);
        const bool told = int(lines.size()) > room && room >= 2;
        const int fit = told ? room - 1 : room;
        const int most = std::max(0, int(lines.size()) - fit);
        long long first = m.scroll[PAGE_ABOUT];
        first -= m.input.wheel;
        if (m.input.up) first--;
        if (m.input.down) first++;
        if (m.input.page_up) first -= fit;
        if (m.input.page_down) first += fit;
        first = std::clamp<long long>(first, 0, most);
        m.scroll[PAGE_ABOUT] = int(first);
        int y = top;
        for (size_t i = size_t(first); i < lines.size() && i < size_t(first + fit); i++) {
            if (!lines[i].empty()) draw_text(r, lines[i].c_str(), x, y, size, 0xFFDCD2CE, align_left);
            y += advance;
        }
        if (told) {
            const char* more = first < most ? "More below: Up/Down" : "More above: Up/Down";
            draw_text(r, more, x, y + menu_u(m, 4), menu_u(m, 18), 0xFFA0928C, align_left);
            y += advance;
        }
        if (most > 0) {
            // Where the shown lines are in the whole text.
            const int span = fit * advance, bx = W - x + menu_u(m, 12);
            fill_rect(r, bx, top, menu_u(m, 3), span, 0xFF382C28);
            fill_rect(r, bx, top + int(first) * span / int(lines.size()), menu_u(m, 3),
                      std::max(1, fit * span / int(lines.size())), m.view.accent);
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
