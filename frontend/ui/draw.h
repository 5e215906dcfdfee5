// Drawing primitives of the frontend's own interface, on the SDL renderer.
// Colours are 0xAABBGGRR (bits 0-7 red, 8-15 green, 16-23 blue, 24-31 alpha);
// a colour whose alpha is below 255 blends, an opaque one replaces. All
// coordinates are pixels in the renderer's current viewport.
#pragma once
#include <cstdint>

struct SDL_Renderer;

// What the draw layer draws, reported while a recorder is set (tests of the
// layout set one; the program never does): every text's ink box, every filled
// box and every picture copied into the output, in drawing order.
struct draw_record {
    enum kind_t { text_box, fill_box, image_box } kind;
    int x0, y0, x1, y1;  // the box in output pixels (the viewport's offset added), half-open
    uint32_t colour;     // 0xAABBGGRR; a picture counts as opaque
    const char* text;    // the text drawn (only during the call), else null
    int size;            // the text size
    // A text's glyphs: glyph_count ink boxes of four values (x0, y0, x1, y1),
    // only during the call.
    const int32_t* glyphs;
    int glyph_count;
};
using draw_recorder = void (*)(void* user, const draw_record& record);
// Sets the recorder (null: none).
void draw_record_set(draw_recorder recorder, void* user);
bool draw_recording();
// Reports a record to the recorder, its box moved by the renderer's viewport.
void draw_record_emit(SDL_Renderer* r, draw_record record);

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
