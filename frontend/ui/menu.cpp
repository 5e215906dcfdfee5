#include "frontend/ui/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/ui/draw.h"
#include "frontend/ui/font.h"
#include "frontend/ui/text_fit.h"

namespace {

const uint32_t accent_table[6] = {0xFFFF9C40, 0xFF2EB0FF, 0xFF5848EC, 0xFF84CE40, 0xFFFF70A8, 0xFFECE6E6};
const char* const accent_names[6] = {"Azure", "Amber", "Crimson", "Jade", "Violet", "Silver"};

int accent_index(int accent) { return ((accent % 6) + 6) % 6; }

bool valid_page(int page) { return page >= 0 && page < menu_page_count; }

}  // namespace

void menu_input_clear(menu_input& in) {
    in = {};
    in.pointer_x = -1;
    in.pointer_y = -1;
}

void menu_state_init(menu_state& m) {
    std::memset(&m, 0, sizeof m);
    m.highlight_y = -1;
    m.dialog.action = CONFIRM_PLAY_MOVIE;
    menu_input_clear(m.input);
    m.view.ui_unit = 100;
    m.view.counter_frequency = 1;
}

int ui_unit_for(int w, int h) { return std::max(45, std::min(w * 100 / 1280, h * 100 / 760)); }

uint32_t accent_colour(int accent) { return accent_table[accent_index(accent)]; }
const char* accent_name(int accent) { return accent_names[accent_index(accent)]; }

void menu_frame_begin(menu_state& m, SDL_Renderer* r, int w, int h, int accent, const char* game_title) {
    m.view.renderer = r;
    m.view.width = w;
    m.view.height = h;
    m.view.ui_unit = ui_unit_for(w, h);
    m.view.accent = accent_colour(accent);
    m.view.game_title = game_title;
    m.view.now = SDL_GetPerformanceCounter();
    m.view.counter_frequency = SDL_GetPerformanceFrequency();
}

int menu_top(const menu_state& m) {
    if (m.depth <= 0 || m.depth > menu_stack_size) return PAGE_MAIN;
    int page = m.page_stack[m.depth - 1];
    return valid_page(page) ? page : PAGE_MAIN;
}

void menu_page_changed(menu_state& m) {
    m.highlight_y = -1;
    m.opened_at = SDL_GetPerformanceCounter();
}

void menu_push(menu_state& m, int page) {
    if (valid_page(page) && m.depth >= 0 && m.depth < menu_stack_size) m.page_stack[m.depth++] = page;
    menu_page_changed(m);
}

void menu_pop(menu_state& m) {
    if (m.depth > 0) m.depth--;
    menu_page_changed(m);
}

void menu_set_only(menu_state& m, int page) {
    m.page_stack[0] = valid_page(page) ? page : PAGE_MAIN;
    m.depth = 1;
    menu_page_changed(m);
}

int toast_text_size(const menu_state& m) { return menu_u(m, 22); }

toast_lines toast_lay_out(const menu_state& m) {
    toast_lines out{};
    const char* text = m.toast.text;
    const int size = toast_text_size(m);
    // The box's margins (20 u each side) inside the output's (16 u each side).
    const int room = std::max(1, m.view.width - menu_u(m, 32) - menu_u(m, 40));
    text_line lines[toast_max_lines];
    out.count = std::max(1, text_wrap(text, size, room, lines, toast_max_lines));
    if (!text[0]) lines[0] = {0, 0};
    for (int k = 0; k < out.count; k++) {
        std::string part(text + lines[k].start, lines[k].length);
        // What the lines cannot hold goes into the last one, cut in its
        // middle: its end words (a file's name, the reason) stay.
        if (k == out.count - 1) part = text + lines[k].start;
        text_elide_middle(part.c_str(), size, room, out.line[k], sizeof out.line[k]);
        out.width = std::max(out.width, text_width(out.line[k], size));
    }
    return out;
}

int toast_box_height(const menu_state& m) {
    return toast_lay_out(m).count * text_line_height(toast_text_size(m)) + menu_u(m, 18);
}
int menu_toast_top(const menu_state& m, int h) { return h - menu_u(m, 62) - menu_u(m, 6) - toast_box_height(m); }

namespace {

// The right edge of a page's list (not a wide one's).
int list_right(const menu_state& m) {
    const int W = m.view.width;
    return std::min(W - menu_u(m, 40), std::max(W * 46 / 100, menu_u(m, 520)));
}

// subtitle_room: the width the subtitle's lines have right of the accent bar.
int begin_page(menu_state& m, const char* title, const char* subtitle, bool wide, int subtitle_room) {
    SDL_Renderer* r = m.view.renderer;
    const int W = m.view.width, H = m.view.height;
    uint64_t elapsed = m.view.now > m.opened_at ? m.view.now - m.opened_at : 0;
    double ms = m.view.counter_frequency ? elapsed * 1000.0 / double(m.view.counter_frequency) : 160.0;
    uint32_t f = uint32_t(std::min(255.0, ms / 160.0 * 255.0));
    const int L = menu_u(m, 40), y0 = menu_u(m, 36);
    if (m.view.game_title) draw_text(r, m.view.game_title, L, y0, menu_u(m, 22), f << 24 | 0xAC9C96, align_left);
    if (title) draw_text(r, title, L, y0 + menu_u(m, 30), menu_u(m, 44), f << 24 | 0xFAF6F4, align_left);
    // The title's descenders reach y0 + 84 u: the accent bar and the subtitle
    // beside it start a few units lower, so neither touches them, and the list
    // starts as far below the subtitle's descenders, even in the smallest window.
    fill_rect(r, L, y0 + menu_u(m, 90), menu_u(m, 64), menu_u(m, 4), (m.view.accent & 0xFFFFFF) | f << 24);
    // Right of the accent bar; one too long for a line wraps onto a second
    // one (the list then starts a line lower), and only what two lines
    // cannot hold is cut.
    int subtitle_lines = 0;
    if (subtitle && subtitle[0]) {
        const int size = menu_u(m, 18), room = subtitle_room;
        char fitted[320];
        text_line lines[2];
        // One word (a folder's path, on the ROM Selection page) stays on one
        // line, cut in its middle.
        const bool one_word = !std::strchr(subtitle, ' ');
        subtitle_lines = one_word || text_width(subtitle, size) <= room ? 1 : text_wrap(subtitle, size, room, lines, 2);
        if (one_word) {
            text_elide_middle(subtitle, size, room, fitted, sizeof fitted);
            draw_text(r, fitted, L + menu_u(m, 80), y0 + menu_u(m, 87), size, f << 24 | 0xAC9C96, align_left);
            subtitle_lines = 0;
        }
        for (int k = 0; k < subtitle_lines; k++) {
            std::string part = subtitle_lines == 1 ? std::string(subtitle)
                                                   : std::string(subtitle + lines[k].start, lines[k].length);
            if (k == 1) part = subtitle + lines[1].start;
            text_elide_end(part.c_str(), size, room, fitted, sizeof fitted);
            draw_text(r, fitted, L + menu_u(m, 80), y0 + menu_u(m, 87) + k * menu_u(m, 24), size,
                      f << 24 | 0xAC9C96, align_left);
        }
    }
    m.item_counter = 0;
    m.help_text[0] = 0;
    menu_layout& lay = m.layout;
    lay.list_top = y0 + menu_u(m, 116) + (subtitle_lines > 1 ? menu_u(m, 24) : 0);
    lay.list_bottom = H - menu_u(m, 70);
    if (toast_visible(m.toast, m.view.now)) lay.list_bottom = std::min(lay.list_bottom, menu_toast_top(m, H) - menu_u(m, 4));
    lay.row_height = std::max(1, menu_u(m, 48));
    lay.list_x = L;
    lay.list_width = (wide ? W - L : list_right(m)) - L;
    lay.two_line = 0;
    lay.visible_rows = std::max(3, (lay.list_bottom - lay.list_top) / lay.row_height);
    return lay.visible_rows;
}

}  // namespace

int menu_subtitle_width(const menu_state& m) { return m.view.width - 2 * menu_u(m, 40) - menu_u(m, 80); }

int menu_panel_margin(const menu_state& m) { return menu_u(m, 24); }

int menu_panel_width(const menu_state& m) {
    // In a small window the list is wider than that: the panel holds it.
    return std::max(m.view.width * 55 / 100, std::min(m.view.width, list_right(m) + menu_panel_margin(m)));
}

int menu_panel_subtitle_width(const menu_state& m) {
    // From the subtitle's start to a margin short of the panel's edge.
    const int in_panel = menu_panel_width(m) - menu_u(m, 40) - menu_u(m, 80) - menu_u(m, 16);
    return std::max(1, std::min(menu_subtitle_width(m), in_panel));
}

int menu_page_begin(menu_state& m, const char* title, const char* subtitle) {
    return begin_page(m, title, subtitle, false, menu_subtitle_width(m));
}

int menu_page_begin_in_panel(menu_state& m, const char* title, const char* subtitle) {
    return begin_page(m, title, subtitle, false, menu_panel_subtitle_width(m));
}

int menu_page_begin_wide(menu_state& m, const char* title, const char* subtitle) {
    return begin_page(m, title, subtitle, true, menu_subtitle_width(m));
}

void menu_widen_list(menu_state& m) {
    const int L = menu_u(m, 40);
    m.layout.list_x = L;
    m.layout.list_width = std::max(m.layout.list_width, m.view.width - 2 * L);
}

int menu_two_line_rows(menu_state& m) {
    menu_layout& lay = m.layout;
    lay.two_line = 1;
    lay.row_height = std::max(1, menu_u(m, 72));
    // Two rows at least: a third would reach below the list in the smallest window.
    lay.visible_rows = std::max(2, (lay.list_bottom - lay.list_top) / lay.row_height);
    return lay.visible_rows;
}

namespace {

// A row's label and value as drawn, always at the page's sizes: a row that
// does not fit is cut, never shrunk (a smaller row among its neighbours reads
// as a fault): the value in its middle (a path keeps its start and its file
// name), keeping at least about half the row, then the label at its end. A
// changeable row is measured with the "<  >" its value shows when selected,
// so the row keeps its layout as the cursor moves. In a two-line row the
// label and the value each have the row's whole width.
struct row_fit {
    char label[320];
    char value[320];
    int label_size, value_size;
};

int row_label_size(const menu_state& m) { return menu_u(m, 24); }
int row_value_size(const menu_state& m) { return menu_u(m, 22); }
int row_gap(const menu_state& m, const char* value) { return value ? menu_u(m, 24) : 0; }
int row_frame(const menu_state& m, const char* value, bool framed) {
    return value && framed ? text_width("<    >", row_value_size(m)) : 0;
}
// The room between a row's label's start and its value's end.
int row_space(const menu_state& m) { return m.layout.list_width - menu_u(m, 8) - menu_u(m, 16); }

row_fit fit_row(const menu_state& m, const char* label, const char* value, bool framed, int space) {
    row_fit f{};
    f.label_size = row_label_size(m);
    f.value_size = row_value_size(m);
    const char* l = label ? label : "";
    const char* v = value ? value : "";
    std::snprintf(f.label, sizeof f.label, "%s", l);
    std::snprintf(f.value, sizeof f.value, "%s", v);
    const int frame = row_frame(m, value, framed);
    if (m.layout.two_line) {
        text_elide_end(l, f.label_size, space, f.label, sizeof f.label);
        if (value) text_elide_middle(v, f.value_size, space - frame, f.value, sizeof f.value);
        return f;
    }
    const int gap = row_gap(m, value);
    auto value_width = [&](const char* text) { return value ? text_width(text, f.value_size) + frame : 0; };
    const int lw = text_width(l, f.label_size), vw = value_width(v);
    if (lw + gap + vw <= space) return f;
    const int value_room = value ? std::max(space - gap - lw, (space - gap) * 45 / 100) : 0;
    if (value && vw > value_room) text_elide_middle(v, f.value_size, value_room - frame, f.value, sizeof f.value);
    const int used = value_width(f.value);
    text_elide_end(l, f.label_size, space - gap - used, f.label, sizeof f.label);
    return f;
}

int draw_row(menu_state& m, const char* label, const char* value, bool enabled, int* change, const char* help) {
    const int P = menu_top(m);
    const int i = m.item_counter++;
    if (change) *change = 0;
    const menu_layout& lay = m.layout;
    const int top_row = m.scroll[P];
    if (i < top_row || i >= top_row + lay.visible_rows) return 0;
    SDL_Renderer* r = m.view.renderer;
    const menu_input& in = m.input;
    const int y = (i - top_row) * lay.row_height + lay.list_top;
    const int bh = lay.row_height - menu_u(m, 6);
    const bool hovered = in.pointer_x >= lay.list_x && in.pointer_x < lay.list_x + lay.list_width &&
                         in.pointer_y >= y && in.pointer_y < y + bh;
    if (hovered && in.pointer_moved) m.cursor[P] = i;
    const int lx = lay.list_x + menu_u(m, 8);
    const int vx = lay.list_x + lay.list_width - menu_u(m, 16);
    const row_fit fit = fit_row(m, label, value, change != nullptr && enabled, row_space(m));
    // A two-line row: the label at its top, the value on the line under it.
    const int ty = lay.two_line ? y + menu_u(m, 3) : y + (bh - text_line_height(fit.label_size)) / 2;
    const int vty = lay.two_line ? y + menu_u(m, 34) : ty;
    const int label_size = fit.label_size, value_size = fit.value_size;
    label = fit.label;
    value = value ? fit.value : nullptr;
    char text[400];
    if (i != m.cursor[P]) {
        uint32_t lc = enabled ? 0xFFDCD2CE : 0xFF706460, vc = enabled ? 0xFFB6A6A0 : 0xFF706460;
        draw_text(r, label, lx, ty, label_size, lc, align_left);
        if (value) {
            std::snprintf(text, sizeof text, "%s", value);
            draw_text(r, text, vx, vty, value_size, vc, align_right);
        }
        return 0;
    }
    // The selected row: the highlight glides toward it.
    float h = m.highlight_y < 0 ? float(y) : m.highlight_y + (float(y) - m.highlight_y) * 0.35f;
    m.highlight_y = h;
    const int hy = int(h + 0.5f);
    const uint32_t a = m.view.accent;
    const uint32_t ar = a & 0xFF, ag = (a >> 8) & 0xFF, ab = (a >> 16) & 0xFF;
    const uint32_t shade = 0xEB000000u | (ab / 5 + 30) << 16 | (ag / 5 + 22) << 8 | (ar / 5 + 20);
    fill_rounded_rect(r, lay.list_x - menu_u(m, 12), hy, lay.list_width + menu_u(m, 12), bh, menu_u(m, 8), shade);
    fill_rect(r, lay.list_x - menu_u(m, 12), hy + menu_u(m, 8), menu_u(m, 4), bh - menu_u(m, 16), a);
    if (help) std::snprintf(m.help_text, sizeof m.help_text, "%s", help);
    if (!enabled) {
        draw_text(r, label, lx, ty, label_size, 0xFF706460, align_left);
        if (value) {
            std::snprintf(text, sizeof text, "%s", value);
            draw_text(r, text, vx, vty, value_size, 0xFF706460, align_right);
        }
        return 0;
    }
    draw_text(r, label, lx, ty, label_size, 0xFFFFFFFF, align_left);
    if (value) {
        std::snprintf(text, sizeof text, change ? "<  %s  >" : "%s", value);
        draw_text(r, text, vx, vty, value_size, a, align_right);
    }
    if (change) {
        if (in.left) *change = -1;
        if (in.right) *change = 1;
    }
    return (in.accept || (in.click && hovered)) ? 1 : 0;
}

}  // namespace

bool menu_row_fits(const menu_state& m, const char* label, const char* value, bool changeable) {
    const int width = text_width(label ? label : "", row_label_size(m)) + row_gap(m, value) +
                      (value ? text_width(value, row_value_size(m)) + row_frame(m, value, changeable) : 0);
    return width <= row_space(m);
}

int menu_item(menu_state& m, const char* label, const char* value, int* change, const char* help) {
    return draw_row(m, label, value, true, change, help);
}

int menu_item_enabled(menu_state& m, const char* label, const char* value, bool enabled, int* change,
                      const char* help) {
    return draw_row(m, label, value, enabled, change, help);
}

void menu_page_end(menu_state& m) {
    const int n = m.item_counter;
    m.item_count = n;
    if (n <= 0) return;
    const int P = menu_top(m);
    const menu_input& in = m.input;
    const menu_layout& lay = m.layout;
    const int vis = lay.visible_rows;
    // Wide arithmetic: the wheel sum is unbounded input.
    long long c = m.cursor[P];
    c -= in.wheel;
    if (in.up) c -= 1;
    if (in.down) c += 1;
    if (in.page_up) c -= vis;
    if (in.page_down) c += vis;
    if (c < 0) c = (in.up && !in.page_up) ? n - 1 : 0;
    if (c >= n) c = in.page_down ? n - 1 : (in.down ? 0 : n - 1);
    int s = m.scroll[P];
    if (s > c) s = int(c);
    if (c >= s + vis) s = int(c) - vis + 1;
    if (s > n - vis) s = std::max(0, n - vis);
    if (s < 0) s = 0;
    m.cursor[P] = int(c);
    m.scroll[P] = s;

    SDL_Renderer* r = m.view.renderer;
    const int W = m.view.width, H = m.view.height;
    if (n > vis) {
        const int bx = lay.list_x + lay.list_width + menu_u(m, 8);
        const int span = lay.list_bottom - lay.list_top;
        fill_rect(r, bx, lay.list_top, menu_u(m, 3), span, 0xFF382C28);
        fill_rect(r, bx, lay.list_top + s * span / n, menu_u(m, 3), vis * span / n, m.view.accent);
    }
    const int yf = H - menu_u(m, 52);
    fill_rect(r, 0, yf - menu_u(m, 10), W, 1, 0xFF382C28);
    static const char hint[] = "Enter/A  Select     Esc/B  Back     Left/Right  Change";
    const int help_size = menu_u(m, 19), hint_size = menu_u(m, 18);
    const int room = W - 2 * menu_u(m, 40);
    const int hint_w = text_width(hint, hint_size);
    char line[320];
    // The hint keeps its place on the footer's row; the help has the room
    // left of it and wraps there, onto a second line inside the footer, when
    // it is longer. A window too narrow for the hint beside a help drops the hint.
    const bool hint_shown = !m.help_text[0] || hint_w + menu_u(m, 24) + menu_u(m, 160) <= room;
    if (hint_shown) {
        text_elide_end(hint, hint_size, room, line, sizeof line);
        draw_text(r, line, W - menu_u(m, 40), yf, hint_size, 0xFF82746E, align_right);
    }
    if (!m.help_text[0]) return;
    const int help_room = hint_shown ? room - hint_w - menu_u(m, 24) : room;
    if (text_width(m.help_text, help_size) <= help_room) {
        draw_text(r, m.help_text, menu_u(m, 40), yf, help_size, 0xFFBEB0AA, align_left);
        return;
    }
    text_line lines[2];
    const int count = text_wrap(m.help_text, help_size, help_room, lines, 2);
    const int advance = text_line_height(help_size);
    // Two lines from just below the separator: both end inside the output.
    int y = std::min(yf, H - 2 * advance - menu_u(m, 2));
    y = std::max(y, yf - menu_u(m, 8));
    for (int k = 0; k < count; k++) {
        std::string text(m.help_text + lines[k].start, lines[k].length);
        // What the two lines cannot hold ends the second one in "...".
        if (k == 1 && lines[1].start + lines[1].length < std::strlen(m.help_text))
            text += m.help_text + lines[1].start + lines[1].length;
        text_elide_end(text.c_str(), help_size, help_room, line, sizeof line);
        draw_text(r, line, menu_u(m, 40), y + k * advance, help_size, 0xFFBEB0AA, align_left);
    }
}

int thumbnail_draw(SDL_Renderer* r, SDL_Texture* t, int x, int y, int w, int h, double aspect, int rotation) {
    if (!r || !t) return -1;
    double a = aspect > 0 ? aspect : 4.0 / 3.0;
    rotation &= 3;
    int rw, rh;
    if (!(rotation & 1)) {
        rw = w;
        rh = int(w / a);
        if (rh > h) {
            rw = int(h * a);
            rh = h;
        }
    } else {
        // Drawn turned: the rectangle's height becomes the shown width.
        rw = int(w / (1 / a));
        rh = w;
        if (rw > h) {
            rw = h;
            rh = int(h * (1 / a));
        }
    }
    SDL_Rect dst = {x + w / 2 - rw / 2, y + h / 2 - rh / 2, rw, rh};
    if (draw_recording()) {
        const int sw = (rotation & 1) ? rh : rw, sh = (rotation & 1) ? rw : rh;
        draw_record_emit(r, {draw_record::image_box, x + w / 2 - sw / 2, y + h / 2 - sh / 2,
                             x + w / 2 - sw / 2 + sw, y + h / 2 - sh / 2 + sh, 0xFF000000u, nullptr, 0, nullptr, 0});
    }
    return SDL_RenderCopyEx(r, t, nullptr, &dst, rotation * 90.0, nullptr, SDL_FLIP_NONE);
}
