// Drawing primitives of the frontend's own interface, on the SDL renderer.
// Colours are 0xAABBGGRR (bits 0-7 red, 8-15 green, 16-23 blue, 24-31 alpha);
// a colour whose alpha is below 255 blends, an opaque one replaces. All
// coordinates are pixels in the renderer's current viewport.
#pragma once
#include <cstdint>

struct SDL_Renderer;

// Returns SDL_RenderFillRect's result.
int fill_rect(SDL_Renderer* r, int x, int y, int w, int h, uint32_t colour);
// A rectangle outline of thickness t as four filled rectangles that do not overlap.
int draw_outline(SDL_Renderer* r, int x, int y, int w, int h, int t, uint32_t colour);
// A filled rectangle with quarter-circle corners; no pixel is covered twice,
// so a translucent colour blends evenly. The radius is limited to half the
// width and half the height.
int fill_rounded_rect(SDL_Renderer* r, int x, int y, int w, int h, int radius, uint32_t colour);
// A vertical gradient from the top colour to the bottom colour in at most 64 bands.
void fill_gradient(SDL_Renderer* r, int x, int y, int w, int h, uint32_t top, uint32_t bottom);
