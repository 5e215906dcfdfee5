/*
 * Weaves ROM bytes from separate files into bus order, or widens them into words. Each function
 * runs a vector loop while sixteen bytes per source remain, then a plain loop from the same j, and
 * both produce the same bytes, so a length may be zero or leave a remainder. Sources must not
 * overlap the destination, since output grows faster than input is read.
 */
#include "board/rom_placement.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rom_placement {

// Sixteen source bytes of each file at a time where the host has SSE2 (every
// x86-64 host); the plain loops finish the rest and serve every other host.
#if defined(__SSE2__)
namespace {
// The unaligned forms are needed because callers may pass pointers that are not multiples of 16.
__m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
}  // namespace
#endif

void interleave_bytes(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n) {
    size_t j = 0;
#if defined(__SSE2__)
    // With n = 40 this runs at j = 0 and 16 and leaves 8 bytes per source to the plain loop.
    for (; j + 16 <= n; j += 16) {
        const __m128i x = load16(a + j), y = load16(b + j);
        store16(dst + 2 * j, _mm_unpacklo_epi8(x, y));
        store16(dst + 2 * j + 16, _mm_unpackhi_epi8(x, y));
    }
#endif
    for (; j < n; j++) {
        dst[2 * j] = a[j];
        dst[2 * j + 1] = b[j];
    }
}

void interleave_units(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n) {
    size_t j = 0;
#if defined(__SSE2__)
    // Here j counts two-byte units, so eight of them fill one load.
    for (; j + 8 <= n; j += 8) {
        const __m128i x = load16(a + 2 * j), y = load16(b + 2 * j);
        store16(dst + 4 * j, _mm_unpacklo_epi16(x, y));
        store16(dst + 4 * j + 16, _mm_unpackhi_epi16(x, y));
    }
#endif
    for (; j < n; j++) {
        // Copying both bytes keeps their order within the unit and asks no alignment of the
        // pointers.
        std::memcpy(dst + 4 * j, a + 2 * j, 2);
        std::memcpy(dst + 4 * j + 2, b + 2 * j, 2);
    }
}

void join_words(uint16_t* dst, const uint8_t* hi, const uint8_t* lo, size_t n) {
    size_t j = 0;
#if defined(__SSE2__)
    // x86 is little-endian: a word's low byte comes first in memory.
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    for (; j + 16 <= n; j += 16) {
        const __m128i l = load16(lo + j), h = load16(hi + j);
        // The low byte goes first: hi 0x12 and lo 0x34 are stored as 34 12, the word 0x1234.
        store16(out + 2 * j, _mm_unpacklo_epi8(l, h));
        store16(out + 2 * j + 16, _mm_unpackhi_epi8(l, h));
    }
#endif
    for (; j < n; j++) dst[j] = uint16_t(hi[j] << 8 | lo[j]);
}

void high_bytes(uint16_t* dst, const uint8_t* src, size_t n) {
    size_t j = 0;
#if defined(__SSE2__)
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= n; j += 16) {
        const __m128i h = load16(src + j);
        // The zero takes the low half, so 0xAB becomes 0xAB00.
        store16(out + 2 * j, _mm_unpacklo_epi8(zero, h));
        store16(out + 2 * j + 16, _mm_unpackhi_epi8(zero, h));
    }
#endif
    for (; j < n; j++) dst[j] = uint16_t(src[j] << 8);
}

void lane_words(uint32_t* dst, const uint8_t* const lanes[4], size_t n) {
    size_t j = 0;
#if defined(__SSE2__)
    // Word k's bytes in memory, lowest first: lanes 3, 2, 1 and 0 at k.
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    for (; j + 16 <= n; j += 16) {
        const __m128i a = load16(lanes[0] + j), b = load16(lanes[1] + j), c = load16(lanes[2] + j),
                      d = load16(lanes[3] + j);
        // First pair the bytes as d,c and b,a; joining those pairs as 16-bit units then gives
        // d,c,b,a, one whole word. The four stores follow source order, four words each.
        const __m128i dc_low = _mm_unpacklo_epi8(d, c), dc_high = _mm_unpackhi_epi8(d, c);
        const __m128i ba_low = _mm_unpacklo_epi8(b, a), ba_high = _mm_unpackhi_epi8(b, a);
        store16(out + 4 * j, _mm_unpacklo_epi16(dc_low, ba_low));
        store16(out + 4 * j + 16, _mm_unpackhi_epi16(dc_low, ba_low));
        store16(out + 4 * j + 32, _mm_unpacklo_epi16(dc_high, ba_high));
        store16(out + 4 * j + 48, _mm_unpackhi_epi16(dc_high, ba_high));
    }
#endif
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 does not fit a
    // signed int. Lanes 12, 34, 56, 78 (hex) give 0x12345678.
    for (; j < n; j++)
        dst[j] = uint32_t(lanes[0][j]) << 24 | uint32_t(lanes[1][j]) << 16 | uint32_t(lanes[2][j]) << 8 |
                 uint32_t(lanes[3][j]);
}

}  // namespace rom_placement
