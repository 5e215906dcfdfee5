// Composition of one output frame: background, picture, overlay panels, the
// menu page with its overlays, and the banners.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "frontend/app/app.h"
#include "frontend/pages/pages.h"
#include "frontend/session/game_session.h"
#include "frontend/ui/draw.h"
#include "frontend/ui/font.h"
#include "frontend/ui/text_fit.h"

static uint32_t with_alpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

static bool page_shows_picture(int page) { return page >= 0 && page <= 15 && !((0x27FDu >> page) & 1u); }

static void draw_background(frontend_app& app, int W, int H) {
    uint32_t accent = accent_colour(app.settings.accent);
    switch (app.settings.border) {
    case 1:
        fill_gradient(app.renderer, 0, 0, W, H, 0xFF1E1512, 0xFF0B0706);
        for (int k = 1; k <= 6; k++) fill_rect(app.renderer, 0, k * H / 7, W, 1, with_alpha(accent, 0x0A));
        return;
    case 2: {
        if (!app.glow_texture) {
            // Creating a texture binds it at once: the commands queued so far go first.
            SDL_RenderFlush(app.renderer);
            app.glow_texture =
                SDL_CreateTexture(app.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 24, 18);
            if (app.glow_texture) SDL_SetTextureScaleMode(app.glow_texture, SDL_ScaleModeLinear);
        }
        if (app.glow_texture && app.picture.game_texture && SDL_SetRenderTarget(app.renderer, app.glow_texture) == 0) {
            picture_copy_linear(app.picture, nullptr);
            SDL_SetRenderTarget(app.renderer, nullptr);
            SDL_SetTextureColorMod(app.glow_texture, 70, 70, 80);
            SDL_RenderCopy(app.renderer, app.glow_texture, nullptr, nullptr);
            return;
        }
        fill_rect(app.renderer, 0, 0, W, H, 0xFF000000);
        return;
    }
    default:
        fill_rect(app.renderer, 0, 0, W, H, 0xFF000000);
    }
}

// Boxes drawn over the game that the banners keep clear of.
struct box_list {
    SDL_Rect boxes[fe_gadget_count + 4];  // the panels, then the banners
    int count;
    void add(const SDL_Rect& r) {
        if (count < int(sizeof boxes / sizeof boxes[0])) boxes[count++] = r;
    }
};

// Moves a box down (or up) past every box of the list it meets or comes
// closer to than the gap.
static SDL_Rect clear_of(SDL_Rect r, const box_list& taken, bool down, int gap) {
    for (int pass = 0; pass <= taken.count; pass++) {
        bool moved = false;
        for (int i = 0; i < taken.count; i++) {
            const SDL_Rect& b = taken.boxes[i];
            const SDL_Rect near = {b.x - gap, b.y - gap, b.w + 2 * gap, b.h + 2 * gap};
            if (!SDL_HasIntersection(&r, &near)) continue;
            r.y = down ? b.y + b.h + gap : b.y - gap - r.h;
            moved = true;
        }
        if (!moved) break;
    }
    return r;
}

// The box of a gadget of width x height at its place. Gadgets sharing a
// place stack: downward from a top place, upward from a bottom one.
static void gadget_place(const frontend_app& app, const gadget_config& g, int W, int H, int w, int h,
                         int stacked[6], int* x, int* y) {
    int m = menu_u(app.menu, 16);
    const int place = g.position >= 0 && g.position < 6 ? g.position : 0;
    const int s = stacked[place];
    switch (place) {
    case 1: *x = W - w - m, *y = m + s; break;
    case 2: *x = m, *y = H - h - m - s; break;
    case 3: *x = W - w - m, *y = H - h - m - s; break;
    case 4: *x = (W - w) / 2, *y = m + s; break;
    case 5: *x = (W - w) / 2, *y = H - h - m - s; break;
    default: *x = m, *y = m + s; break;
    }
    stacked[place] += h + m / 2;
    *x += g.offset_x * app.menu.view.ui_unit / 100;
    *y += g.offset_y * app.menu.view.ui_unit / 100;
}

static void draw_gadgets(frontend_app& app, int W, int H, box_list& taken) {
    int stacked[6] = {};
    const game_descriptor& game = *app.game;
    const int slots = settings_gadget_count(&game);
    uint32_t accent = accent_colour(app.settings.accent);
    static const int sizes[3] = {18, 24, 34};
    for (int i = 0; i < slots; i++) {
        const gadget_config& g = app.settings.gadgets[i];
        if (!g.enabled) continue;
        int h = menu_u(app.menu, sizes[g.size >= 0 && g.size <= 2 ? g.size : 1]);
        if (h < 1) h = 1;
        int x, y;
        if (i == GADGET_INPUT_DISPLAY) {
            int p = game.players < 1 ? 2 : (game.players > 4 ? 4 : game.players);
            int r = h / 3;
            int w = 14 * h, bh = r + p * (h + r);
            gadget_place(app, g, W, H, w, bh, stacked, &x, &y);
            taken.add({x, y, w, bh});
            fill_rounded_rect(app.renderer, x, y, w, bh, r, 0xAA0E0A08);
            for (int n = 1; n <= p; n++) {
                int yr = y + r + (n - 1) * (h + r);
                char label[4] = {char('0' + n), 'P', 0, 0};
                draw_text(app.renderer, label, x + r, yr - h / 8, 3 * h / 4, 0xFFBEB0AA, align_left);
                int k = 0;
                for (uint64_t j = 0; j < game.input_count && j < fe_max_inputs && k < 8; j++) {
                    if (game.inputs[j].player != n) continue;
                    bool on = (app.last_input_word & game.inputs[j].mask) != 0;
                    fill_rounded_rect(app.renderer, x + 2 * h + k * (h + r), yr, h, 3 * h / 4, h / 4,
                                      on ? accent : 0xFF423632);
                    k++;
                }
            }
            continue;
        }
        char text[96];
        if (i == GADGET_FPS) {
            std::snprintf(text, sizeof text, "%.1f fps", app.game_fps);
        } else if (i == GADGET_FRAME_TIME) {
            std::snprintf(text, sizeof text, "%.2f ms", app.game_frame_ms);
        } else {
            const ram_watch& wch = game.watches[i - GADGET_FIRST_WATCH];
            text[0] = 0;
            if (!wch.format || !wch.format(text, sizeof text)) continue;
            text[sizeof text - 1] = 0;
        }
        int w = text_width(text, h) + h, bh = text_line_height(h) + h / 2;
        gadget_place(app, g, W, H, w, bh, stacked, &x, &y);
        taken.add({x, y, w, bh});
        fill_rounded_rect(app.renderer, x, y, w, bh, h / 3, 0xAA0E0A08);
        draw_text(app.renderer, text, x + h / 2, y + h / 4, h, 0xFFF6F2F0, align_left);
    }
}


static bool drawn_beneath(int page) {
    switch (page) {
    case PAGE_MAIN: case PAGE_PAUSE: case PAGE_DISPLAY: case PAGE_AUDIO: case PAGE_CONTROLS:
    case PAGE_HOTKEYS: case PAGE_GAMEPLAY: case PAGE_EXTRAS: case PAGE_SAVE_STATE: case PAGE_LOAD_STATE:
    case PAGE_ROM_SELECTION:
        return true;
    default:
        return false;
    }
}

static void draw_menu(frontend_app& app) {
    menu_state& m = app.menu;
    int top = menu_top(m);
    bool overlay = top == PAGE_CONFIRM || top == PAGE_ERROR || top == PAGE_CAPTURE;
    if (overlay && m.depth >= 2) {
        menu_input saved = m.input;
        menu_input_clear(m.input);
        m.input.pointer_x = m.input.pointer_y = -1;
        m.depth--;
        int below = menu_top(m);
        m.view.beneath = true;
        if (drawn_beneath(below)) pages_draw(app);
        m.view.beneath = false;
        m.depth++;
        m.input = saved;
    }
    pages_draw(app);
    if (m.depth == 0) {
        if (app.running) menu_close(app);
        else menu_set_only(m, PAGE_MAIN);
    }
}

// Where the video driver shows nothing (offscreen), a present reaches no display
// and waits for nothing: with OpenGL, the driver would draw the frames later, one
// behind another, in memory that grows with the run, and the end of the program
// would wait for every one of them while the renderer is destroyed. A read of
// one pixel waits until every frame presented so far is drawn (the pixel itself
// is of no use: any one of the corner's would do).
static void wait_until_drawn(SDL_Renderer* r) {
    const SDL_Rect corner{0, 0, 1, 1};
    uint32_t pixels[4] = {};  // room for a corner of 2x2
    SDL_RenderReadPixels(r, &corner, SDL_PIXELFORMAT_ARGB8888, pixels, corner.w * int(sizeof pixels[0]));
}

void present_frame(frontend_app& app) {
    int W = 0, H = 0;
    if (SDL_GetRendererOutputSize(app.renderer, &W, &H) != 0 || W <= 0 || H <= 0) W = 1, H = 1;
    // Between frames: a filter change made by the last frame's menu takes effect now.
    picture_sync_filter(app.picture);
    toast_advance(app.menu.toast, SDL_GetPerformanceCounter());
    menu_frame_begin(app.menu, app.renderer, W, H, app.settings.accent, app.game->title);
    SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
    SDL_RenderClear(app.renderer);
    bool menu = app.menu_open;
    bool visible = app.running && (!menu || (app.menu.depth > 0 && page_shows_picture(menu_top(app.menu))));
    uint32_t accent = accent_colour(app.settings.accent);
    box_list taken{};
    if (visible) {
        draw_background(app, W, H);
        picture_draw(app.picture, *app.game, app.settings, W, H, menu);
        if (!menu) draw_gadgets(app, W, H, taken);
        else fill_gradient(app.renderer, 0, 0, menu_panel_width(app.menu), H, 0xEB100A08, 0xC8100A08);
    } else if (menu) {
        fill_gradient(app.renderer, 0, 0, W, H, 0xFF211714, 0xFF0C0807);
        fill_rect(app.renderer, 0, 0, W, menu_u(app.menu, 3), with_alpha(accent, 0xC8));
    }
    if (menu) draw_menu(app);
    menu = app.menu_open;
    const menu_state& m = app.menu;
    // The banners keep clear of the panels over the game (and of each other).
    const int gap = menu_u(m, 8);
    auto banner = [&](const char* text, int x, int y, int size, uint32_t colour, int align, bool down) {
        const int w = text_width(text, size), h = text_line_height(size);
        const int left = align == align_centre ? x - w / 2 : align == align_right ? x - w : x;
        SDL_Rect r = clear_of({left, y, w, h}, taken, down, gap);
        draw_text(app.renderer, text, x, r.y, size, colour, align);
        taken.add(r);
    };
    if (app.paused && !menu) banner("PAUSED", W / 2, menu_u(m, 30), menu_u(m, 40), 0xE6FFFFFF, align_centre, true);
    // Shown while the game steps back; paused or under a menu it does not.
    if (app.rewinding && !app.paused && !menu)
        banner("<< REWIND", menu_u(m, 30), menu_u(m, 30), menu_u(m, 30), accent, align_left, true);
    if (app.movie.status[0] && !menu) {
        // Within the window: a long name keeps its start and its extension,
        // "..." between them.
        char label[movie_status_size];
        text_elide_middle(app.movie.status, menu_u(m, 18), W - 2 * menu_u(m, 24), label, sizeof label);
        banner(label, W - menu_u(m, 24), H - menu_u(m, 40), menu_u(m, 18), 0xDC5A5AFF, align_right, false);
    }
    // At the frame's one time, the one the menu laid its list out by (it keeps
    // the toast's room): a toast is drawn where room was kept for it.
    const bool toast_drawn = toast_visible(m.toast, m.view.now);
    if (toast_drawn) {
        const int s = toast_text_size(m);
        // Wrapped: a long toast keeps its start (what happened) and its end
        // (the file's name and the reason).
        const toast_lines lines = toast_lay_out(m);
        int bw = lines.width + menu_u(m, 40);
        int bh = toast_box_height(m);
        int x = (W - bw) / 2, y = H - bh - menu_u(m, 40);
        // Over a menu it sits above the footer (the list ends above it);
        // over the game it keeps clear of the panels and the movie line.
        if (menu) y = menu_toast_top(m, H);
        else y = clear_of({x, y, bw, bh}, taken, false, gap).y;
        fill_rounded_rect(app.renderer, x, y, bw, bh, menu_u(m, 10), 0xE61A1210);
        fill_rect(app.renderer, x, y + bh - menu_u(m, 3), bw, menu_u(m, 3), accent);
        for (int k = 0; k < lines.count; k++)
            draw_text(app.renderer, lines.line[k], W / 2, y + menu_u(m, 8) + k * text_line_height(s), s, 0xFFF6F2F0,
                      align_centre);
    }
    if (app.present_hook) app.present_hook(app, app.present_hook_user);
    SDL_RenderPresent(app.renderer);
    if (app.output_unseen) wait_until_drawn(app.renderer);
    app.present_count++;
    // Seen from now on: a present that took long (the first one, say) is not
    // counted in the toast's two seconds.
    if (toast_drawn) toast_seen(app.menu.toast, SDL_GetPerformanceCounter());
}
