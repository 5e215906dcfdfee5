// The game adapter's conversions between the board's forms and the frontend's:
// sound samples, the visible picture, the ROM fingerprint, the score text and
// the coin lockouts. Plain functions over plain data.
#pragma once
#include <cstddef>
#include <cstdint>

// One float sample as signed 16 bits: times 32,768, truncated toward zero,
// clamped to -32,768..32,767 (NaN gives 0).
int16_t sample_to_i16(float v);

// Converts up to max_pairs left/right pairs of interleaved float samples;
// returns the pairs written (2 x that many values).
size_t convert_samples(const float* interleaved, size_t pairs, int16_t* out, size_t max_pairs);

// FNV-1a folded over whole 32-bit words, in order.
uint32_t rom_fingerprint_fold(const uint32_t* words, size_t count);

// The board's bitmap and the window of it that is the picture.
constexpr int board_bitmap_width = 416;
constexpr int board_bitmap_height = 256;
constexpr int visible_x = 46, visible_y = 31;
constexpr int visible_width = 320, visible_height = 224;

// Copies the visible window of a bitmap with the given row pitch (in pixels),
// each pixel ANDed with 0x00FFFFFF, into visible_width x visible_height pixels.
void copy_visible_window(const uint32_t* bitmap, size_t pitch, uint32_t* out);

// The first player's score: the big-endian long at main CPU address 0x4140B6,
// from main RAM held as host-order 32-bit words (the long at 0x400000 + 4i).
uint32_t score_p1_value(const uint32_t* main_ram, size_t words);

// "1P %9u" of a score.
bool format_score(uint32_t score, char* text, size_t size);

// Clears coin 1 (bit 22) while lockout A is set and coin 2 (bit 23) while lockout B is.
uint32_t apply_coin_lockout(uint32_t input_word, uint8_t lockout_a, uint8_t lockout_b);
