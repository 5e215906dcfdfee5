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

// Small text is drawn from copies of the glyphs averaged down by 2, 4 and 8
// (levels 1-3): the linear filter reads only the four texels nearest each
// output pixel, so a glyph drawn straight from the atlas at a fifth of its
// size loses its thin strokes, the underscore first ("sprite_hi_12" read
// "sprite hi 12" at 9 pixels). Each level holds every glyph's cell on its
// own with a clear texel around it, so no glyph bleeds into its neighbour.
constexpr int mip_levels = 3;
SDL_Texture* g_mip_texture[mip_levels] = {};
// A glyph's cell in a level's texture (texels); it covers the atlas cell's
// top-left corner and width << level by height << level atlas pixels.
SDL_Rect g_mip_cell[mip_levels][glyph_count];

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

// A texture of white texels whose alpha is the glyphs' coverage, blended and
// filtered linearly.
SDL_Texture* alpha_texture(SDL_Renderer* renderer, const uint32_t* pixels, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    if (SDL_UpdateTexture(t, nullptr, pixels, w * 4) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// Level `level` (1-3) of every glyph: each texel the mean of a square of
// 2^level atlas pixels of the glyph's own cell (pixels past the cell count
// as clear), the cells packed in rows with one clear texel between them.
SDL_Texture* make_mip_level(SDL_Renderer* renderer, const unsigned char* alpha, int level) {
    constexpr int width = 1024;
    const int step = 1 << level;
    int x = 1, y = 1, row_height = 0;
    SDL_Rect* cells = g_mip_cell[level - 1];
    for (int g = 0; g < glyph_count; g++) {
        const glyph& gl = glyph_table[g];
        const int w = (std::max<int>(gl.width, 1) + step - 1) / step, h = (std::max<int>(gl.height, 1) + step - 1) / step;
        if (x + w + 1 > width) {
            x = 1;
            y += row_height + 1;
            row_height = 0;
        }
        cells[g] = {x, y, w, h};
        x += w + 1;
        row_height = std::max(row_height, h);
    }
    const int height = y + row_height + 1;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFu);
    for (int g = 0; g < glyph_count; g++) {
        const glyph& gl = glyph_table[g];
        const SDL_Rect& c = cells[g];
        for (int ty = 0; ty < c.h; ty++)
            for (int tx = 0; tx < c.w; tx++) {
                unsigned sum = 0;
                for (int dy = 0; dy < step; dy++)
                    for (int dx = 0; dx < step; dx++) {
                        const int cx = tx * step + dx, cy = ty * step + dy;
                        if (cx >= gl.width || cy >= gl.height) continue;
                        const int ax = gl.x + cx, ay = gl.y + cy;
                        if (ax < 0 || ay < 0 || ax >= font_atlas_width || ay >= font_atlas_height) continue;
                        sum += alpha[size_t(ay) * font_atlas_width + size_t(ax)];
                    }
                const uint32_t a = sum / unsigned(step * step);
                pixels[size_t(c.y + ty) * width + size_t(c.x + tx)] = a << 24 | 0xFFFFFFu;
            }
    }
    return alpha_texture(renderer, pixels.data(), width, height);
}

// The level to draw at scale k (output pixels per atlas pixel): the one at
// which the glyph is drawn at no less than its own size and less than twice
// it, where the linear filter sees every texel.
int mip_level_for(double k) {
    int level = 0;
    while (level < mip_levels && k * double(2 << level) <= 1.0 && g_mip_texture[level]) level++;
    return level;
}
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
    g_font_texture = alpha_texture(renderer, pixels.get(), font_atlas_width, font_atlas_height);
    if (!g_font_texture) return false;
    // Without a level (no memory for it) small text is drawn from the atlas.
    for (int level = 1; level <= mip_levels; level++) {
        g_mip_texture[level - 1] = make_mip_level(renderer, alpha.get(), level);
        if (!g_mip_texture[level - 1]) break;
    }
    return true;
}

bool font_init(SDL_Renderer* renderer) { return font_init_from(renderer, font_atlas, font_atlas_size); }

void font_shutdown() {
    if (g_font_texture) SDL_DestroyTexture(g_font_texture);
    g_font_texture = nullptr;
    for (SDL_Texture*& t : g_mip_texture) {
        if (t) SDL_DestroyTexture(t);
        t = nullptr;
    }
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
    double k = size / font_atlas_px;
    const int level = mip_level_for(k);
    SDL_Texture* texture = level ? g_mip_texture[level - 1] : g_font_texture;
    SDL_SetTextureColorMod(texture, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    SDL_SetTextureAlphaMod(texture, (colour >> 24) & 0xFF);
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
            if (level) {
                src = g_mip_cell[level - 1][g];
                dst.w = int((src.w << level) * k + 0.99);
                dst.h = int((src.h << level) * k + 0.99);
            }
            SDL_RenderCopy(renderer, texture, &src, &dst);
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
