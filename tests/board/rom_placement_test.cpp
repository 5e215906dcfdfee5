// The placing loops against the layouts written out byte by byte, at every
// length around their sixteen-byte steps (the set's files only ever give them
// whole steps).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/rom_placement.h"

namespace {

std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = uint8_t(seed + i * 37 + (i >> 3) * 11);
    return v;
}

TEST(RomPlacement, EveryLayoutAtEveryLengthAroundItsSteps) {
    for (size_t n = 0; n <= 70; n++) {
        SCOPED_TRACE(n);
        const auto a = bytes(2 * n + 1, 1), b = bytes(2 * n + 1, 101), c = bytes(n + 1, 51), d = bytes(n + 1, 201);
        // One element past the end is a guard that must stay as it is.
        std::vector<uint8_t> got(4 * n + 4, 0xEE), want(4 * n + 4, 0xEE);

        rom_placement::interleave_bytes(got.data(), a.data(), b.data(), n);
        for (size_t j = 0; j < n; j++) {
            want[2 * j] = a[j];
            want[2 * j + 1] = b[j];
        }
        EXPECT_EQ(got, want) << "interleave_bytes";

        rom_placement::interleave_units(got.data(), a.data(), b.data(), n);
        for (size_t j = 0; j < n; j++) {
            want[4 * j] = a[2 * j];
            want[4 * j + 1] = a[2 * j + 1];
            want[4 * j + 2] = b[2 * j];
            want[4 * j + 3] = b[2 * j + 1];
        }
        EXPECT_EQ(got, want) << "interleave_units";

        std::vector<uint16_t> words(n + 1, 0xEEEE), want_words(n + 1, 0xEEEE);
        rom_placement::join_words(words.data(), a.data(), b.data(), n);
        for (size_t j = 0; j < n; j++) want_words[j] = uint16_t(a[j] << 8 | b[j]);
        EXPECT_EQ(words, want_words) << "join_words";
        rom_placement::high_bytes(words.data(), c.data(), n);
        for (size_t j = 0; j < n; j++) want_words[j] = uint16_t(c[j] << 8);
        EXPECT_EQ(words, want_words) << "high_bytes";

        std::vector<uint32_t> longs(n + 1, 0xEEEEEEEE), want_longs(n + 1, 0xEEEEEEEE);
        const uint8_t* const lanes[4] = {a.data(), b.data(), c.data(), d.data()};
        rom_placement::lane_words(longs.data(), lanes, n);
        for (size_t j = 0; j < n; j++)
            want_longs[j] = uint32_t(a[j]) << 24 | uint32_t(b[j]) << 16 | uint32_t(c[j]) << 8 | d[j];
        EXPECT_EQ(longs, want_longs) << "lane_words";
    }
}

}  // namespace
