// The loops that place a ROM file's bytes into a region as the board's buses
// see them. They run over every byte of a set (some 46 MB), so they move
// sixteen source bytes at a time where the host can; the fuzzer's coverage
// leaves them out (they branch on nothing but their length).
#pragma once
#include <cstddef>
#include <cstdint>

namespace rom_placement {

// dst[2j] = a[j], dst[2j + 1] = b[j] for j < n.
void interleave_bytes(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n);
// By 16-bit units: dst[4j, 4j + 1] = a[2j, 2j + 1], dst[4j + 2, 4j + 3] = b[2j, 2j + 1] for j < n.
void interleave_units(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n);
// Words dst[j] = hi[j] << 8 | lo[j] for j < n.
void join_words(uint16_t* dst, const uint8_t* hi, const uint8_t* lo, size_t n);
// Words dst[j] = src[j] << 8 for j < n.
void high_bytes(uint16_t* dst, const uint8_t* src, size_t n);
// Words dst[j] = lanes[0][j] << 24 | lanes[1][j] << 16 | lanes[2][j] << 8 | lanes[3][j] for j < n.
void lane_words(uint32_t* dst, const uint8_t* const lanes[4], size_t n);

}  // namespace rom_placement
