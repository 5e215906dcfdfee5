#include "frontend/ui/text_fit.h"

#include <cstring>
#include <string>
#include <vector>

#include "frontend/ui/font.h"

namespace {

const char ellipsis[] = "...";

// Each character of a text: where it starts and its advance at the atlas size.
struct char_advance {
    size_t start;
    double advance;
};

std::vector<char_advance> advances(const char* text) {
    std::vector<char_advance> out;
    const char* p = text;
    for (;;) {
        const size_t at = size_t(p - text);
        const int g = utf8_next_glyph(&p);
        if (g < 0) break;
        out.push_back({at, glyph_table[g].advance});
    }
    return out;
}

// The width text_width gives for a sum of advances.
int width_of(double sum, int size) { return int(size / font_atlas_px * sum + 0.5); }

double ellipsis_advance() { return 3 * glyph_table['.' - 32].advance; }

void copy_out(const std::string& s, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    size_t n = s.size();
    if (n > out_size - 1) {
        n = out_size - 1;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
    }
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

}  // namespace

void text_elide_end(const char* text, int size, int max_width, char* out, size_t out_size) {
    if (!text) text = "";
    if (text_width(text, size) <= max_width) return copy_out(text, out, out_size);
    const std::vector<char_advance> chars = advances(text);
    const double ell = ellipsis_advance();
    double sum = 0;
    size_t keep = 0;  // characters kept
    while (keep < chars.size() && width_of(sum + chars[keep].advance + ell, size) <= max_width)
        sum += chars[keep++].advance;
    size_t bytes = keep < chars.size() ? chars[keep].start : std::strlen(text);
    while (bytes > 0 && text[bytes - 1] == ' ') bytes--;  // no gap before the ellipsis
    copy_out(std::string(text, bytes) + ellipsis, out, out_size);
}

void text_elide_middle(const char* text, int size, int max_width, char* out, size_t out_size) {
    if (!text) text = "";
    if (text_width(text, size) <= max_width) return copy_out(text, out, out_size);
    const std::vector<char_advance> chars = advances(text);
    const size_t len = std::strlen(text);
    double sum = ellipsis_advance();
    size_t head = 0, tail = chars.size();  // characters [0, head) and [tail, n) are kept
    bool take_end = true;  // the end (a file name) first
    for (bool grew = true; grew && head < tail;) {
        grew = false;
        for (int side = 0; side < 2 && head < tail; side++, take_end = !take_end) {
            const size_t i = take_end ? tail - 1 : head;
            if (width_of(sum + chars[i].advance, size) > max_width) continue;
            sum += chars[i].advance;
            if (take_end) tail--;
            else head++;
            grew = true;
        }
    }
    const size_t head_bytes = head < chars.size() ? chars[head].start : len;
    const size_t tail_bytes = tail < chars.size() ? chars[tail].start : len;
    copy_out(std::string(text, head_bytes) + ellipsis + std::string(text + tail_bytes), out, out_size);
}

int text_fit_size(const char* text, int size, int min_size, int max_width) {
    int s = size;
    while (s > min_size && text_width(text, s) > max_width) s--;
    return s;
}

int text_wrap(const char* text, int size, int max_width, text_line* lines, int max_lines) {
    if (!text || max_lines <= 0) return 0;
    const std::vector<char_advance> chars = advances(text);
    const size_t len = std::strlen(text);
    auto byte_at = [&](size_t c) { return c < chars.size() ? chars[c].start : len; };
    int count = 0;
    size_t c = 0;  // the next character
    while (c < chars.size() && count < max_lines) {
        double sum = 0;
        size_t end = c, last_break = 0;  // last_break: characters up to a space, 0 none
        bool newline = false;
        while (end < chars.size()) {
            const char ch = text[chars[end].start];
            if (ch == '\n') {
                newline = true;
                break;
            }
            if (ch == ' ') last_break = end;
            if (width_of(sum + chars[end].advance, size) > max_width && end > c) break;
            sum += chars[end].advance;
            end++;
        }
        size_t stop = end;
        // Break after a whole word; a word wider than a whole line (a path)
        // is cut where the line is full rather than moved to a line of its own.
        if (!newline && end < chars.size() && last_break > c) {
            double word = 0;
            for (size_t k = last_break + 1; k < chars.size(); k++) {
                const char ch = text[chars[k].start];
                if (ch == ' ' || ch == '\n') break;
                word += chars[k].advance;
            }
            if (width_of(word, size) <= max_width) stop = last_break;
        }
        // A word cut where the line is full breaks after a path's or a name's
        // separator when one lies in the line's second half.
        if (!newline && stop == end && end < chars.size() && text[chars[end].start] != ' ') {
            for (size_t k = end; k > c + (end - c) / 2; k--) {
                const char ch = text[chars[k - 1].start];
                if (ch == '/' || ch == '\\' || ch == '-' || ch == '_') {
                    stop = k;
                    break;
                }
            }
        }
        lines[count++] = {byte_at(c), byte_at(stop) - byte_at(c)};
        c = stop;
        while (c < chars.size() && text[chars[c].start] == ' ') c++;
        if (c < chars.size() && text[chars[c].start] == '\n') c++;
    }
    return count;
}
