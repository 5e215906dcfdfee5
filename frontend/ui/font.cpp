#include "frontend/ui/font.h"

#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "frontend/ui/draw.h"

namespace {
SDL_Texture* g_font_texture = nullptr;

// The inked part of each glyph cell (cell pixels, half-open; empty when
// left >= right), for the layout records of the draw layer.
struct ink_box {
    int16_t left, top, right, bottom;
};
ink_box g_ink[glyph_count];

// An atlas pixel counts as ink from this alpha up (the faint edge of the
// anti-aliasing does not).
constexpr unsigned char ink_alpha = 64;

void measure_ink(const unsigned char* alpha) {
    for (int g = 0; g < glyph_count; g++) {
        const glyph& gl = glyph_table[g];
        ink_box b = {gl.width, gl.height, 0, 0};
        for (int y = 0; y < gl.height; y++)
            for (int x = 0; x < gl.width; x++) {
                int ax = gl.x + x, ay = gl.y + y;
                if (ax < 0 || ay < 0 || ax >= font_atlas_width || ay >= font_atlas_height) continue;
                if (alpha[size_t(ay) * font_atlas_width + size_t(ax)] < ink_alpha) continue;
                b.left = std::min<int16_t>(b.left, int16_t(x));
                b.top = std::min<int16_t>(b.top, int16_t(y));
                b.right = std::max<int16_t>(b.right, int16_t(x + 1));
                b.bottom = std::max<int16_t>(b.bottom, int16_t(y + 1));
            }
        g_ink[g] = b;
    }
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }
}  // namespace

int glyph_index(uint32_t cp) {
    if (cp >= 32 && cp <= 126) return int(cp - 32);
    if (cp >= 160 && cp <= 255) return int(cp - 65);
    return glyph_replacement;
}

int utf8_next_glyph(const char** p) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*p);
    unsigned char lead = s[0];
    if (lead == 0) return -1;
    if (lead < 0x80) {
        *p += 1;
        return glyph_index(lead);
    }
    if (is_continuation(lead)) {  // stray continuation: skip it alone
        *p += 1;
        return glyph_replacement;
    }
    int extra;
    uint32_t cp;
    if (lead < 0xE0) {
        extra = 1;
        cp = lead & 0x1Fu;
    } else if (lead < 0xF0) {
        extra = 2;
        cp = lead & 0x0Fu;
    } else {
        extra = 3;
        cp = lead & 0x07u;
    }
    for (int i = 1; i <= extra; i++) {
        // The terminator is not a continuation, so a cut sequence never reads past it.
        if (!is_continuation(s[i])) {
            *p += i;
            return glyph_replacement;
        }
        cp = (cp << 6) | (s[i] & 0x3Fu);
    }
    *p += extra + 1;
    return glyph_index(cp);
}

bool font_unpack_atlas(const unsigned char* packed, size_t packed_size, unsigned char* out) {
    if (!packed || !out) return false;
    uLongf out_size = uLongf(font_atlas_bytes);
    if (uncompress(out, &out_size, packed, uLong(packed_size)) != Z_OK) return false;
    return out_size == font_atlas_bytes;
}

bool font_init_from(SDL_Renderer* renderer, const unsigned char* packed, size_t packed_size) {
    font_shutdown();
    if (!renderer) return false;
    std::unique_ptr<unsigned char[]> alpha(new (std::nothrow) unsigned char[font_atlas_bytes]);
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[font_atlas_bytes]);
    if (!alpha || !pixels || !font_unpack_atlas(packed, packed_size, alpha.get())) return false;
    for (size_t i = 0; i < font_atlas_bytes; i++) pixels[i] = uint32_t(alpha[i]) << 24 | 0xFFFFFFu;
    measure_ink(alpha.get());
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       font_atlas_width, font_atlas_height);
    if (!t) return false;
    if (SDL_UpdateTexture(t, nullptr, pixels.get(), font_atlas_width * 4) != 0) {
        SDL_DestroyTexture(t);
        return false;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    g_font_texture = t;
    return true;
}

bool font_init(SDL_Renderer* renderer) { return font_init_from(renderer, font_atlas, font_atlas_size); }

void font_shutdown() {
    if (g_font_texture) SDL_DestroyTexture(g_font_texture);
    g_font_texture = nullptr;
}

SDL_Texture* font_texture() { return g_font_texture; }

int text_line_height(int size) { return int(size / font_atlas_px * font_atlas_line + 0.5); }

int text_width(const char* text, int size) {
    if (!text) return 0;
    double sum = 0;
    for (int g; (g = utf8_next_glyph(&text)) >= 0;) sum += glyph_table[g].advance;
    return int(size / font_atlas_px * sum + 0.5);
}

int draw_text(SDL_Renderer* renderer, const char* text, int x, int y, int size, uint32_t colour,
              int align) {
    if (!g_font_texture || !text || !renderer) return 0;
    int w = text_width(text, size);
    double pen = x;
    if (align == align_centre) pen = x - w / 2;
    else if (align == align_right) pen = x - w;
    SDL_SetTextureColorMod(g_font_texture, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    SDL_SetTextureAlphaMod(g_font_texture, (colour >> 24) & 0xFF);
    double k = size / font_atlas_px;
    const char* start = text;
    const bool record = draw_recording();
    double ix0 = 1e9, iy0 = 1e9, ix1 = -1e9, iy1 = -1e9;
    static std::vector<int32_t> glyph_boxes;  // only while a recorder is set
    if (record) glyph_boxes.clear();
    for (int g; (g = utf8_next_glyph(&text)) >= 0;) {
        const glyph& gl = glyph_table[g];
        if (g != 0) {  // the space has nothing to draw
            SDL_Rect src = {gl.x, gl.y, gl.width, gl.height};
            SDL_Rect dst = {int(gl.x_offset * k + pen + 0.5), y, int(gl.width * k + 0.99),
                            int(gl.height * k + 0.99)};
            SDL_RenderCopy(renderer, g_font_texture, &src, &dst);
            const ink_box& b = g_ink[g];
            if (record && b.left < b.right) {
                const double gx0 = dst.x + b.left * k, gy0 = dst.y + b.top * k;
                const double gx1 = dst.x + b.right * k, gy1 = dst.y + b.bottom * k;
                ix0 = std::min(ix0, gx0);
                iy0 = std::min(iy0, gy0);
                ix1 = std::max(ix1, gx1);
                iy1 = std::max(iy1, gy1);
                for (double v : {std::floor(gx0), std::floor(gy0), std::ceil(gx1), std::ceil(gy1)})
                    glyph_boxes.push_back(int32_t(v));
            }
        }
        pen += gl.advance * k;
    }
    if (record && ix0 < ix1)
        draw_record_emit(renderer, {draw_record::text_box, int(std::floor(ix0)), int(std::floor(iy0)),
                                    int(std::ceil(ix1)), int(std::ceil(iy1)), colour, start, size,
                                    glyph_boxes.data(), int(glyph_boxes.size() / 4)});
    return w;
}
