#include "frontend/ui/dialogs.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/platform/log.h"
#include "frontend/platform/text.h"
#include "frontend/ui/draw.h"
#include "frontend/ui/font.h"
#include "frontend/ui/text_fit.h"

namespace {

void open_dialog(menu_state& m, confirm_action action, int value, const char* format, va_list ap) {
    vformat_marked(m.dialog.message, sizeof m.dialog.message, format, ap);
    m.dialog.action = action;
    m.dialog.value = value;
    m.cursor[PAGE_CONFIRM] = 1;  // "No"
    menu_push(m, PAGE_CONFIRM);
}

bool menu_is_open(const menu_state& m) {
    return m.hooks.menu_is_open ? m.hooks.menu_is_open(m.hooks.user) : m.depth > 0;
}

bool game_running(const menu_state& m) { return m.hooks.game_running && m.hooks.game_running(m.hooks.user); }

bool inside(const menu_input& in, int x, int y, int w, int h) {
    return in.pointer_x >= x && in.pointer_x < x + w && in.pointer_y >= y && in.pointer_y < y + h;
}

// Leaves a byte count that does not end inside a UTF-8 sequence.
size_t utf8_floor(const char* s, size_t n) {
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
    return n;
}

}  // namespace

void dialog_open(menu_state& m, confirm_action action, int value, const char* format, ...) {
    m.dialog.path[0] = 0;
    va_list ap;
    va_start(ap, format);
    open_dialog(m, action, value, format, ap);
    va_end(ap);
}

bool dialog_open_path(menu_state& m, confirm_action action, int value, const char* path, const char* format, ...) {
    if (!path || std::strlen(path) >= sizeof m.dialog.path) return false;
    std::memcpy(m.dialog.path, path, std::strlen(path) + 1);
    va_list ap;
    va_start(ap, format);
    open_dialog(m, action, value, format, ap);
    va_end(ap);
    return true;
}

void page_confirm(menu_state& m) {
    SDL_Renderer* r = m.view.renderer;
    const int W = m.view.width, H = m.view.height;
    const menu_input& in = m.input;
    int& sel = m.cursor[PAGE_CONFIRM];
    if (in.left || in.up) sel = 0;
    if (in.right || in.down) sel = 1;
    if (sel != 0) sel = 1;

    fill_rect(r, 0, 0, W, H, 0xA0000000);
    // The box narrows with a window narrower than it; the question wraps
    // above the buttons. The box is as tall as its text needs, 250 u at
    // least: the text from 56 u below its top, the buttons 36 u below the
    // text's last line and 36 u above the box's bottom, as far as the window
    // allows (what even then does not fit ends its last line, cut in the
    // middle, so the question's end stays).
    const int bw = std::min(menu_u(m, 760), W - menu_u(m, 32));
    const int size = menu_u(m, 22), room = bw - menu_u(m, 72), advance = menu_u(m, 30);
    const int btn_h = menu_u(m, 56), margin = menu_u(m, 36);
    text_line lines[12];
    int n = text_wrap(m.dialog.message, size, room, lines, 12);
    const auto height_for = [&](int count) {
        return menu_u(m, 56) + (std::max(count, 1) - 1) * advance + text_line_height(size) + margin + btn_h + margin;
    };
    const int max_bh = std::max(menu_u(m, 250), H - menu_u(m, 32));
    while (n > 1 && height_for(n) > max_bh) n--;
    const int bh = std::min(max_bh, std::max(menu_u(m, 250), height_for(n)));
    const int bx = (W - bw) / 2, by = (H - bh) / 2;
    fill_rounded_rect(r, bx, by, bw, bh, menu_u(m, 16), 0xFC261B18);
    fill_rect(r, bx, by, bw, menu_u(m, 4), m.view.accent);
    for (int i = 0; i < n; i++) {
        std::string part(m.dialog.message + lines[i].start, lines[i].length);
        if (i == n - 1) part = m.dialog.message + lines[i].start;  // the rest, should more not fit
        char line[sizeof m.dialog.message + 4];
        text_elide_middle(part.c_str(), size, room, line, sizeof line);
        draw_text(r, line, W / 2, by + menu_u(m, 56) + i * advance, size, 0xFFF0EAE8, align_centre);
    }

    const int btn_w = std::min(menu_u(m, 200), bw / 2 - menu_u(m, 40));
    const int btn_y = by + bh - btn_h - margin;
    const int btn_x[2] = {W / 2 - menu_u(m, 20) - btn_w, W / 2 + menu_u(m, 20)};
    const char* const labels[2] = {"Yes", "No"};
    int clicked = -1;
    for (int b = 0; b < 2; b++) {
        bool hovered = inside(in, btn_x[b], btn_y, btn_w, btn_h);
        if (hovered && in.pointer_moved) sel = b;
        if (hovered && in.click) clicked = b;
    }
    for (int b = 0; b < 2; b++) {
        bool selected = sel == b;
        fill_rounded_rect(r, btn_x[b], btn_y, btn_w, btn_h, menu_u(m, 10), selected ? m.view.accent : 0xFF3E302C);
        int ty = btn_y + (btn_h - text_line_height(menu_u(m, 24))) / 2;
        draw_text(r, labels[b], btn_x[b] + btn_w / 2, ty, menu_u(m, 24), selected ? 0xFF100C0A : 0xFFE8E0DC,
                  align_centre);
    }

    int choice = clicked >= 0 ? clicked : (in.accept ? sel : -1);
    if (choice < 0) {
        if (in.back) menu_pop(m);
        return;
    }
    menu_pop(m);
    if (choice != 0 || m.dialog.action < CONFIRM_PLAY_MOVIE || m.dialog.action > CONFIRM_SWITCH_ROM) return;
    if (m.hooks.confirm) m.hooks.confirm(m.hooks.user, m.dialog);
}

void error_box_show(menu_state& m, const char* title, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vformat_marked(m.error_box.text, sizeof m.error_box.text, format, ap);
    va_end(ap);
    str_copy_marked(m.error_box.title, sizeof m.error_box.title, title);
    m.error_box.scroll = 0;
    log_printf("%s: %s", m.error_box.title, m.error_box.text);
    if (menu_is_open(m)) {
        menu_push(m, PAGE_ERROR);
        return;
    }
    menu_set_only(m, PAGE_ERROR);
    if (m.hooks.open_menu) m.hooks.open_menu(m.hooks.user);
}

int error_text_wrap(const char* text, int size, int max_width, int line_advance, int empty_advance, int max_y,
                    wrapped_line* lines, int max_lines) {
    if (!text) return 0;
    int count = 0;
    int y = 0;
    size_t pos = 0;
    const size_t total = std::strlen(text);
    char buf[200];
    while (pos < total && y < max_y && count < max_lines) {
        const char* p = text + pos;
        const char* nl = std::strchr(p, '\n');
        size_t len = nl ? size_t(nl - p) : std::strlen(p);
        if (len == 0) {  // an empty line
            y += empty_advance;
            pos += 1;
            continue;
        }
        size_t n = len < sizeof buf - 1 ? len : utf8_floor(p, sizeof buf - 1);
        for (;;) {
            std::memcpy(buf, p, n);
            buf[n] = 0;
            if (n <= 1 || text_width(buf, size) <= max_width) break;
            // The last break before the end; one at the very start would leave an empty line.
            size_t b = n - 1;
            while (b > 0 && p[b] != ' ' && p[b] != '/' && p[b] != '\\') b--;
            n = b > 0 ? b : utf8_floor(p, n - 1);
            if (n == 0) n = 1;
        }
        lines[count++] = {pos, n, y};
        y += line_advance;
        pos += n;
        if (text[pos] == '\n' || text[pos] == ' ') pos++;
    }
    return count;
}

void page_error(menu_state& m) {
    SDL_Renderer* r = m.view.renderer;
    const int W = m.view.width, H = m.view.height;
    const menu_input& in = m.input;
    fill_rect(r, 0, 0, W, H, 0xAA000000);
    // The box narrows with a window narrower than it; its text wraps inside.
    // A text longer than the box makes it taller, as far as the window
    // allows; what even then does not fit scrolls, and the box says so.
    const int bw = std::min(menu_u(m, 900), W - menu_u(m, 32));
    const int size = menu_u(m, 20), advance = menu_u(m, 28);
    std::vector<wrapped_line> lines(sizeof m.error_box.text);
    const int n = error_text_wrap(m.error_box.text, size, bw - menu_u(m, 72), advance, menu_u(m, 14), INT_MAX,
                                  lines.data(), int(lines.size()));
    // The text starts 84 u below the box's top and ends 80 u above its bottom.
    const int chrome = menu_u(m, 84) + menu_u(m, 80);
    const int text_height = n > 0 ? lines[size_t(n - 1)].y + advance : 0;
    const int bh = std::max(std::min(menu_u(m, 380), H - menu_u(m, 32)),
                            std::min(text_height + chrome, H - menu_u(m, 32)));
    const int bx = (W - bw) / 2, by = (H - bh) / 2;
    const int bottom = by + bh;
    fill_rounded_rect(r, bx, by, bw, bh, menu_u(m, 16), 0xFC261B18);
    fill_rect(r, bx, by, bw, menu_u(m, 4), 0xFF5878EC);
    {
        char title[sizeof m.error_box.title];
        // Cut in its middle where the box is too narrow, so a title cut at its
        // size keeps the mark at its end.
        text_elide_middle(m.error_box.title, menu_u(m, 30), bw - menu_u(m, 72), title, sizeof title);
        draw_text(r, title, bx + menu_u(m, 36), by + menu_u(m, 28), menu_u(m, 30), 0xFFFAF6F4, align_left);
    }

    // The lines shown: from the first one scrolled to, each whose line fits
    // above the footer.
    const int top = by + menu_u(m, 84), room = bh - chrome;
    auto shown_from = [&](int first) {
        int k = first;
        while (k < n && lines[size_t(k)].y - lines[size_t(first)].y + advance <= room) k++;
        return std::max(k - first, std::min(1, n - first));
    };
    // The last first line that still fills the box to the text's end.
    int last_first = std::max(0, n - 1);
    while (last_first > 0 && lines[size_t(n - 1)].y - lines[size_t(last_first - 1)].y + advance <= room) last_first--;
    int& first = m.error_box.scroll;
    const int page = std::max(1, shown_from(std::clamp(first, 0, last_first)) - 1);
    first += (in.down - in.up) + (in.page_down - in.page_up) * page - in.wheel;
    first = std::clamp(first, 0, last_first);
    const int count = shown_from(first);
    char buf[200];
    for (int i = first; i < first + count; i++) {
        const wrapped_line& l = lines[size_t(i)];
        std::memcpy(buf, m.error_box.text + l.start, l.length);
        buf[l.length] = 0;
        draw_text(r, buf, bx + menu_u(m, 36), top + l.y - lines[size_t(first)].y, size, 0xFFDED6D2, align_left);
    }
    const int footer_y = bottom - menu_u(m, 52), footer_size = menu_u(m, 18);
    draw_text(r, "Press Enter / A to continue", bx + bw - menu_u(m, 36), footer_y, footer_size, 0xFFA0928C,
              align_right);
    if (first > 0 || first + count < n) {
        // Where the text goes on: a scroll bar beside it and a word in the footer.
        const int track_x = bx + bw - menu_u(m, 20), track_h = room;
        fill_rect(r, track_x, top, menu_u(m, 3), track_h, 0xFF382C28);
        fill_rect(r, track_x, top + first * track_h / n, menu_u(m, 3), std::max(1, count * track_h / n), 0xFF5878EC);
        const char* more = first + count < n ? "More below: Up/Down" : "More above: Up/Down";
        draw_text(r, more, bx + menu_u(m, 36), footer_y, footer_size, 0xFFDED6D2, align_left);
    }

    if (!(in.accept || in.back || in.click)) return;
    menu_pop(m);
    if (m.depth > 0) return;
    if (game_running(m)) {
        if (m.hooks.close_menu) m.hooks.close_menu(m.hooks.user);
        m.depth = 0;
    } else {
        menu_set_only(m, PAGE_MAIN);
    }
}
