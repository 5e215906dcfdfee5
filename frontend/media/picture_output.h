// Picture output: takes the game's picture through the brightness and gamma
// table into a streaming texture and draws it into the output, fitted or
// integer-scaled, at the game's aspect or with square pixels, turned in
// quarter turns, dimmed under menus, with simulated scanlines and a phosphor
// mask on top.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "frontend/config/settings.h"
#include "frontend/game/game_descriptor.h"

struct picture_output {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* game_texture = nullptr;  // ARGB8888, streaming, width x height
    int width = 0, height = 0;            // the game's picture size
    std::vector<uint32_t> frame_xrgb;     // as fetched, 0x00RRGGBB; screenshots read it
    std::vector<uint16_t> frame_rgb555;   // from games that only deliver RGB555
    std::vector<uint32_t> frame_argb;     // after the colour table, uploaded
    uint8_t colour_table[256] = {};
    int filter = 0;           // the scale mode asked for: 0 nearest, 1 linear
    int filter_applied = -1;  // the scale mode the game texture has (-1 none yet)
    uint64_t uploads = 0;     // pictures uploaded so far
    bool gamma_dirty = true;              // rebuild the table before the next upload
    SDL_Texture* scanline_texture = nullptr;
    SDL_Texture* mask_texture = nullptr;
    struct {
        int width, height, mask, mask_strength;
    } mask_cache = {};  // what the mask texture was last built for
};

// Creates the game texture and the three picture buffers for a picture of
// w x h (zeroed: the first upload shows black). False when the size is not
// positive or the texture or memory cannot be had; nothing is kept then.
bool picture_init(picture_output& p, SDL_Renderer* renderer, int w, int h, int filter);
// Destroys the game, scanline and mask textures and frees the buffers.
void picture_shutdown(picture_output& p);
// Asks for the game texture's scale mode: nearest for filter 0, linear for 1.
// It takes effect at the start of the next frame (picture_sync_filter): set in
// the middle of a frame, SDL 2.26 binds the texture outside the renderer's
// command queue, and the text drawn after it samples the game texture.
void picture_apply_filter(picture_output& p, int filter);
// Applies a scale mode asked for since the last frame. Called before anything
// of a frame is drawn; the re-upload makes the renderer forget which texture
// it had bound.
void picture_sync_filter(picture_output& p);
// Copies the game texture with linear scaling whatever the filter setting
// (the glow background), flushing the renderer around each change of scale mode.
void picture_copy_linear(picture_output& p, const SDL_Rect* dst);

// Fills frame_xrgb from the game: its XRGB8888 hook when it has one, else its
// RGB555 hook, expanded to eight bits per channel. Nothing happens without either.
void frame_fetch(picture_output& p, const game_descriptor& game);
// Rebuilds the colour table when stale, converts frame_xrgb into frame_argb
// and uploads it. Returns SDL_UpdateTexture's result.
int frame_upload(picture_output& p, const fe_settings& s);

// Output level of each 8-bit channel level for a brightness (%) and a gamma x 100.
void colour_table_build(uint8_t table[256], int brightness, int gamma);

// The picture's destination rectangle in its own (unturned) orientation for
// an output of out_w x out_h; it is drawn turned about its centre.
SDL_Rect picture_rect(int out_w, int out_h, int w, int h, double aspect, const fe_settings& s);

// Draws the picture centred in the current viewport of out_w x out_h, with
// the scanlines and the mask when set; dimmed under a menu.
void picture_draw(picture_output& p, const game_descriptor& game, const fe_settings& s, int out_w,
                  int out_h, bool dimmed);

// Makes sure the scanline texture exists and the mask texture fits the
// destination rectangle and the mask settings (rebuilt only when they change).
void crt_effects_update(picture_output& p, const fe_settings& s, const SDL_Rect& dst);

// The mask pattern for a w x h rectangle as ARGB8888 pixels (mask 1 aperture
// grille, 2 shadow mask, 3 slot mask; strength 0-100).
void mask_fill(uint32_t* pixels, int w, int h, int mask, int strength);

// The picture turned as displayed, 3 bytes (R, G, B) per pixel: the output is
// h x w for odd rotations, else w x h.
void picture_turn_rgb(const uint32_t* xrgb, int w, int h, int rotation, uint8_t* rgb);
