#include "frontend/media/picture_output.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "frontend/ui/draw.h"

bool picture_init(picture_output& p, SDL_Renderer* renderer, int w, int h, int filter) {
    picture_shutdown(p);
    if (!renderer || w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
    const size_t n = size_t(w) * size_t(h);
    try {
        p.frame_xrgb.assign(n, 0);
        p.frame_rgb555.assign(n, 0);
        p.frame_argb.assign(n, 0);
    } catch (const std::bad_alloc&) {
        picture_shutdown(p);
        return false;
    }
    p.game_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!p.game_texture) {
        picture_shutdown(p);
        return false;
    }
    p.renderer = renderer;
    p.width = w;
    p.height = h;
    p.gamma_dirty = true;
    p.filter_applied = -1;
    picture_apply_filter(p, filter);
    picture_sync_filter(p);
    return true;
}

void picture_shutdown(picture_output& p) {
    if (p.game_texture) SDL_DestroyTexture(p.game_texture);
    if (p.scanline_texture) SDL_DestroyTexture(p.scanline_texture);
    if (p.mask_texture) SDL_DestroyTexture(p.mask_texture);
    p.game_texture = p.scanline_texture = p.mask_texture = nullptr;
    p.mask_cache = {};
    p.frame_xrgb = {};
    p.frame_rgb555 = {};
    p.frame_argb = {};
    p.width = p.height = 0;
    p.renderer = nullptr;
    p.filter_applied = -1;
}

void picture_apply_filter(picture_output& p, int filter) { p.filter = filter == 1 ? 1 : 0; }

void picture_sync_filter(picture_output& p) {
    if (!p.game_texture || p.filter == p.filter_applied) return;
    if (p.renderer) SDL_RenderFlush(p.renderer);
    SDL_SetTextureScaleMode(p.game_texture, p.filter == 1 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    p.filter_applied = p.filter;
    if (!p.frame_argb.empty()) SDL_UpdateTexture(p.game_texture, nullptr, p.frame_argb.data(), p.width * 4);
}

void picture_copy_linear(picture_output& p, const SDL_Rect* dst) {
    if (!p.game_texture || !p.renderer) return;
    const bool change = p.filter_applied != 1;
    // The copy runs before the scale mode returns: each change waits for the
    // commands queued before it.
    if (change) {
        SDL_RenderFlush(p.renderer);
        SDL_SetTextureScaleMode(p.game_texture, SDL_ScaleModeLinear);
    }
    SDL_RenderCopy(p.renderer, p.game_texture, nullptr, dst);
    if (change) {
        SDL_RenderFlush(p.renderer);
        SDL_SetTextureScaleMode(p.game_texture, SDL_ScaleModeNearest);
    }
}

void frame_fetch(picture_output& p, const game_descriptor& game) {
    if (p.frame_xrgb.empty()) return;
    if (game.get_frame_xrgb8888) {
        game.get_frame_xrgb8888(p.frame_xrgb.data());
        return;
    }
    if (!game.get_frame_rgb555) return;
    game.get_frame_rgb555(p.frame_rgb555.data());
    const size_t n = p.frame_xrgb.size();
    for (size_t i = 0; i < n; i++) {
        uint32_t c = p.frame_rgb555[i];
        uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 3) | (g >> 2);
        b = (b << 3) | (b >> 2);
        p.frame_xrgb[i] = r << 16 | g << 8 | b;
    }
}

void colour_table_build(uint8_t table[256], int brightness, int gamma) {
    // The settings are clamped when read, but a zero gamma would divide by zero.
    if (gamma <= 0) gamma = 100;
    for (int i = 0; i < 256; i++) {
        double x = (brightness / 100.0) * std::pow(i / 255.0, 1.0 / (gamma / 100.0));
        table[i] = x > 1.0 ? 255 : uint8_t(std::max(0, int(x * 255 + 0.5)));
    }
}

int frame_upload(picture_output& p, const fe_settings& s) {
    if (!p.game_texture) return -1;
    if (p.gamma_dirty) {
        colour_table_build(p.colour_table, s.brightness, s.gamma);
        p.gamma_dirty = false;
    }
    const uint8_t* t = p.colour_table;
    const size_t n = p.frame_xrgb.size();
    const uint32_t* src = p.frame_xrgb.data();
    uint32_t* dst = p.frame_argb.data();
    for (size_t i = 0; i < n; i++) {
        uint32_t c = src[i];
        dst[i] = uint32_t(t[(c >> 16) & 0xFF]) << 16 | uint32_t(t[(c >> 8) & 0xFF]) << 8 | t[c & 0xFF] |
                 0xFF000000u;
    }
    p.uploads++;
    return SDL_UpdateTexture(p.game_texture, nullptr, dst, p.width * 4);
}

SDL_Rect picture_rect(int out_w, int out_h, int w, int h, double aspect, const fe_settings& s) {
    double a = s.aspect_mode == 0 ? aspect : double(w) / double(h);
    if (!(a > 0) || !std::isfinite(a)) a = double(w) / double(h);
    bool odd = (s.rotation & 1) != 0;
    int aw = odd ? out_h : out_w;
    int ah = odd ? out_w : out_h;
    int rw, rh;
    if (s.scale_mode == 0) {
        rh = ah;
        rw = int(ah * a + 0.5);
        if (aw < rw) {
            rw = aw;
            rh = int(aw / a + 0.5);
        }
    } else {
        int q = ah / h;
        int j = std::max(q, 1);
        auto width_at = [&](int f) { return s.aspect_mode == 1 ? f * w : int(f * h * a + 0.5); };
        // The largest factor that fits; factor 1 whether it fits or not.
        while (j > 1 && q > 1 && !(width_at(j) <= aw && j * h <= ah)) j--;
        rw = width_at(j);
        rh = j * h;
    }
    return SDL_Rect{(out_w - rw) / 2, (out_h - rh) / 2, rw, rh};
}

void picture_draw(picture_output& p, const game_descriptor& game, const fe_settings& s, int out_w,
                  int out_h, bool dimmed) {
    if (!p.game_texture || !p.renderer) return;
    SDL_Rect dst = picture_rect(out_w, out_h, p.width, p.height, game.aspect, s);
    double angle = (s.rotation & 3) * 90.0;
    if (dimmed) SDL_SetTextureColorMod(p.game_texture, 90, 90, 100);
    else SDL_SetTextureColorMod(p.game_texture, 255, 255, 255);
    SDL_RenderCopyEx(p.renderer, p.game_texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
    if (draw_recording()) {
        // The box as shown: a quarter turn about the centre swaps its sides.
        const bool odd = (s.rotation & 1) != 0;
        const int sw = odd ? dst.h : dst.w, sh = odd ? dst.w : dst.h;
        const int cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2;
        draw_record_emit(p.renderer, {draw_record::image_box, cx - sw / 2, cy - sh / 2, cx - sw / 2 + sw,
                                      cy - sh / 2 + sh, 0xFF000000u, nullptr, 0, nullptr, 0});
    }
    if (s.scanlines > 0) {
        crt_effects_update(p, s, dst);
        if (p.scanline_texture) {
            SDL_SetTextureAlphaMod(p.scanline_texture, uint8_t(std::min(s.scanlines, 100) * 255 / 100));
            SDL_RenderCopyEx(p.renderer, p.scanline_texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
        }
    }
    if (s.mask > 0) {
        crt_effects_update(p, s, dst);
        if (p.mask_texture)
            SDL_RenderCopyEx(p.renderer, p.mask_texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
    }
}

namespace {

void build_scanlines(picture_output& p) {
    std::vector<uint32_t> rows(size_t(p.height) * 2);
    for (size_t y = 0; y < rows.size(); y++) rows[y] = (y & 1) ? 0xFF000000u : 0x00000000u;
    SDL_Texture* t =
        SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, p.height * 2);
    if (!t) return;
    SDL_UpdateTexture(t, nullptr, rows.data(), 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    p.scanline_texture = t;
}

}  // namespace

void mask_fill(uint32_t* pixels, int w, int h, int mask, int strength) {
    const int d = 255 - (2 * (strength * 255 / 100)) / 3;
    auto pack = [](int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); };
    for (int y = 0; y < h; y++) {
        uint32_t* row = pixels + size_t(y) * size_t(w);
        for (int x = 0; x < w; x++) {
            int phase = x % 3;
            bool lit = true;
            if (mask == 2) phase = (x + (y & 2)) % 3;
            if (mask == 3) {
                int triad = x / 3;
                if ((y % 4 == 1 && (triad & 1)) || (y % 4 == 3 && !(triad & 1))) lit = false;
            }
            int c[3] = {d, d, d};
            if (lit) c[phase] = 255;
            if (mask == 2 && (y & 1))
                for (int& v : c) v = v * 9 / 10;
            row[x] = pack(c[0], c[1], c[2]);
        }
    }
}

void crt_effects_update(picture_output& p, const fe_settings& s, const SDL_Rect& dst) {
    if (!p.renderer) return;
    if (!p.scanline_texture && p.height > 0) build_scanlines(p);
    if (s.mask == 0) return;
    auto& c = p.mask_cache;
    if (c.width == dst.w && c.height == dst.h && c.mask == s.mask && c.mask_strength == s.mask_strength) return;
    if (p.mask_texture) SDL_DestroyTexture(p.mask_texture);
    p.mask_texture = nullptr;
    // A failed creation is only remembered in the cache: no retry until an input changes.
    c = {dst.w, dst.h, s.mask, s.mask_strength};
    if (dst.w <= 0 || dst.h <= 0 || dst.w > 16384 || dst.h > 16384) return;
    std::vector<uint32_t> px;
    try {
        px.resize(size_t(dst.w) * size_t(dst.h));
    } catch (const std::bad_alloc&) {
        return;
    }
    SDL_Texture* t = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, dst.w, dst.h);
    if (!t) return;
    mask_fill(px.data(), dst.w, dst.h, s.mask, std::clamp(s.mask_strength, 0, 100));
    SDL_UpdateTexture(t, nullptr, px.data(), dst.w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_MOD);
    p.mask_texture = t;
}

void picture_turn_rgb(const uint32_t* xrgb, int w, int h, int rotation, uint8_t* rgb) {
    rotation &= 3;
    const int ow = (rotation & 1) ? h : w;
    const int oh = (rotation & 1) ? w : h;
    for (int y = 0; y < oh; y++)
        for (int x = 0; x < ow; x++) {
            int sx, sy;
            switch (rotation) {
            case 0: sx = x, sy = y; break;
            case 1: sx = y, sy = h - 1 - x; break;
            case 2: sx = w - 1 - x, sy = h - 1 - y; break;
            default: sx = w - 1 - y, sy = x; break;
            }
            uint32_t c = xrgb[size_t(sy) * size_t(w) + size_t(sx)];
            uint8_t* o = rgb + (size_t(y) * size_t(ow) + size_t(x)) * 3;
            o[0] = uint8_t(c >> 16);
            o[1] = uint8_t(c >> 8);
            o[2] = uint8_t(c);
        }
}
