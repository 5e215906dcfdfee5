// The built-in proportional interface font: one sans-serif face rasterised at
// 44 pixels into an alpha atlas (1024 x 348, six rows of 58-pixel cells) that
// is compiled into the program as a zlib stream. Text is drawn by copying glyph
// cells from the atlas texture, scaled to any pixel size and tinted by colour
// modulation. Text is UTF-8; code points 32-126 and 160-255 have glyphs, every
// other code point and every malformed sequence shows as "?".
#pragma once
#include <cstddef>
#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;

// One glyph cell of the atlas; lengths in atlas pixels at the atlas size.
struct glyph {
    int16_t x;         // left edge of the cell
    int16_t y;         // top edge (one of the six row tops)
    int16_t width;     // cell width
    int16_t height;    // cell height, the line height of the atlas
    float advance;     // pen advance
    int16_t x_offset;  // where the cell starts relative to the pen
};

constexpr int glyph_count = 191;
constexpr int font_atlas_width = 1024;
constexpr int font_atlas_height = 348;
constexpr size_t font_atlas_bytes = size_t(font_atlas_width) * font_atlas_height;
constexpr double font_atlas_px = 44.0;  // the size the metrics are given at
constexpr int font_atlas_line = 58;     // the line height at that size
constexpr int glyph_replacement = 31;   // "?", shown for anything without a glyph

// Generated at build time (tools/font_atlas).
extern const glyph glyph_table[glyph_count];
extern const unsigned char font_atlas[];
extern const unsigned font_atlas_size;

// The glyph_table index of a code point, or glyph_replacement.
int glyph_index(uint32_t cp);

// Decodes the next UTF-8 code point at *p and advances *p past it. Returns the
// glyph index to show, or -1 at the terminator. A stray continuation byte
// gives one replacement glyph; a sequence cut short by a byte that is not a
// continuation gives one replacement glyph and decoding resumes at that byte.
int utf8_next_glyph(const char** p);

// Unpacks a zlib-compressed atlas into out (font_atlas_bytes bytes). False when
// the stream is bad or does not unpack to exactly that size.
bool font_unpack_atlas(const unsigned char* packed, size_t packed_size, unsigned char* out);

// Creates the font texture on the renderer from the built-in atlas (replacing
// one made before). False when the atlas cannot be unpacked or the texture
// cannot be made; text drawing then draws nothing, measuring still works.
bool font_init(SDL_Renderer* renderer);
// As font_init, from another packed atlas (used to check the failure path).
bool font_init_from(SDL_Renderer* renderer, const unsigned char* packed, size_t packed_size);
void font_shutdown();
// The atlas texture, or null before font_init succeeded.
SDL_Texture* font_texture();

// Width in pixels of one line of text at a size (pixel height).
int text_width(const char* text, int size);
// (int)(size / 44.0 * 58 + 0.5).
int text_line_height(int size);

enum text_align { align_left = 0, align_centre = 1, align_right = 2 };

// Draws one line of text with y its top; x is the left edge, the centre or the
// right edge by the alignment. The colour is 0xAABBGGRR. Returns the width
// drawn, 0 when there is no font texture or no text.
int draw_text(SDL_Renderer* renderer, const char* text, int x, int y, int size, uint32_t colour,
              int align);
