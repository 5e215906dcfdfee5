/*
 * Pins down the conversions between the board's data and the frontend's: float samples to 16-bit
 * pairs, ROM words to a fingerprint, the full bitmap to its visible window, a score in RAM to
 * text, and an input word with locked coins removed. Each test builds its own buffers and compares
 * exact results, so none depends on another's order or on a running game.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frontend/adapter_convert.h"

namespace {

TEST(AdapterConvert, SamplesTruncateTowardZeroAndClamp) {
    struct row { float in; int16_t want; };
    // The scale is 32768: 0.99999 becomes 32767.67 and is cut to 32767, while 1.0 becomes 32768,
    // which int16_t cannot hold, and clamps. NaN compares false with both limits, so its result of
    // 0 needs its own row.
    const row rows[] = {
        {0.0f, 0}, {0.99999f, 32767}, {-0.5f, -16384}, {1.0f, 32767}, {2.5f, 32767},
        {-1.0f, -32768}, {-7.0f, -32768}, {0.5f, 16384}, {-0.99999f, -32767},
        {1.0f / 32768.0f * 1.9f, 1}, {-1.0f / 32768.0f * 1.9f, -1},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const row& r : rows) EXPECT_EQ(sample_to_i16(r.in), r.want) << r.in;
}

TEST(AdapterConvert, DeliversAtMostTheBufferOfPairs) {
    std::vector<float> in(2 * 1100);
    for (size_t i = 0; i < in.size(); i++) in[i] = (i % 2) ? -0.25f : 0.25f;
    // Counts are in pairs, so 1,024 pairs fill 2,048 slots; the 111 in the 16 slots after them
    // reveals an overrun.
    std::vector<int16_t> out(2 * 1024 + 16, 111);
    EXPECT_EQ(convert_samples(in.data(), 1100, out.data(), 1024), 1024u);
    EXPECT_EQ(out[0], 8192);
    EXPECT_EQ(out[1], -8192);
    EXPECT_EQ(out[2047], -8192);
    EXPECT_EQ(out[2048], 111);  // nothing past the 1,024 pairs
    EXPECT_EQ(convert_samples(in.data(), 505, out.data(), 1024), 505u);
    EXPECT_EQ(convert_samples(in.data(), 0, out.data(), 1024), 0u);
}

TEST(AdapterConvert, FingerprintFoldsWholeWords) {
    EXPECT_EQ(rom_fingerprint_fold(nullptr, 0), 0x811C9DC5u);
    const uint32_t one[] = {0x12345678};
    EXPECT_EQ(rom_fingerprint_fold(one, 1), (0x811C9DC5u ^ 0x12345678u) * 0x01000193u);
    const uint32_t ab[] = {1, 2}, ba[] = {2, 1};
    EXPECT_NE(rom_fingerprint_fold(ab, 2), rom_fingerprint_fold(ba, 2));
    // Words, not bytes: the byte-wise FNV-1a of the same data differs.
    uint32_t bytewise = 0x811C9DC5u;
    for (uint8_t b : {0x12, 0x34, 0x56, 0x78}) bytewise = (bytewise ^ b) * 0x01000193u;
    EXPECT_NE(rom_fingerprint_fold(one, 1), bytewise);
}

TEST(AdapterConvert, CopiesTheVisibleWindowWithoutAlpha) {
    // Each pixel encodes its row from bit 12 up and its column below, so a copied value tells
    // where it came from.
    std::vector<uint32_t> bitmap(size_t(board_bitmap_width) * board_bitmap_height);
    for (int y = 0; y < board_bitmap_height; y++)
        for (int x = 0; x < board_bitmap_width; x++)
            bitmap[size_t(y) * board_bitmap_width + x] = 0xAB000000u | uint32_t(y << 12) | uint32_t(x);
    std::vector<uint32_t> out(size_t(visible_width) * visible_height, 0xDEADBEEF);
    copy_visible_window(bitmap.data(), board_bitmap_width, out.data());
    // The window starts at column 46, row 31: 46 + 319 = 365 ends a line, and row 254 is the
    // 224th.
    EXPECT_EQ(out[0], uint32_t(31 << 12 | 46));
    EXPECT_EQ(out[319], uint32_t(31 << 12 | 365));
    EXPECT_EQ(out[320], uint32_t(32 << 12 | 46));
    EXPECT_EQ(out.back(), uint32_t(254 << 12 | 365));
    for (uint32_t p : out) ASSERT_EQ(p >> 24, 0u);
}

TEST(AdapterConvert, ScoreIsTheBigEndianLongAt4140B6) {
    std::vector<uint32_t> ram(32768, 0);
    // 0x4140B4: long word 0x502D holds 0x4140B4-B7, 0x502E holds 0x4140B8-BB.
    ram[0x502D] = 0xFFFF0012;
    // The score straddles two words: low half 0x0012 and high half 0xD687 join to 0x0012D687,
    // which is 1,234,567.
    ram[0x502E] = 0xD687FFFF;
    EXPECT_EQ(score_p1_value(ram.data(), ram.size()), 0x0012D687u);
    EXPECT_EQ(score_p1_value(ram.data(), 0x502E), 0u);  // too short a block
    char text[32];
    ASSERT_TRUE(format_score(1234567, text, sizeof text));
    EXPECT_STREQ(text, "1P   1234567");
    ASSERT_TRUE(format_score(4294967295u, text, sizeof text));
    EXPECT_STREQ(text, "1P 4294967295");
    // Text that does not fit is cut to four characters plus the terminator and still counts as
    // success.
    char small[5];
    ASSERT_TRUE(format_score(7, small, sizeof small));
    EXPECT_STREQ(small, "1P  ");
}

TEST(AdapterConvert, CoinLockoutsClearTheirCoinBits) {
    // The 0x5 stands for other inputs, which must survive; the lockout value 2 shows that any
    // nonzero value locks.
    const uint32_t both = (1u << 22) | (1u << 23) | 0x5;
    EXPECT_EQ(apply_coin_lockout(both, 1, 1), 0x5u);
    EXPECT_EQ(apply_coin_lockout(both, 0, 0), both);
    EXPECT_EQ(apply_coin_lockout(both, 1, 0), (1u << 23) | 0x5);
    EXPECT_EQ(apply_coin_lockout(both, 0, 2), (1u << 22) | 0x5);
}

}  // namespace
