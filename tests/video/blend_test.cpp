// Blend levels and factors, the channel arithmetic and the blend table entries.
#include <gtest/gtest.h>

#include <array>

#include "tests/video/video_rig.h"

namespace {

TEST(BlendFactors, DecodedFromLineAlpha) {
    struct row {
        uint16_t alpha;
        std::array<int32_t, 20> factors;
        std::array<uint8_t, 8> levels;  // A1 P/Q, B1 P/Q, A2 P/Q, B2 P/Q
    } rows[] = {
        {0x0000, {0, 0, 256, 0, 0, 256, 0, 0, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256},
         {255, 255, 255, 255, 255, 255, 255, 255}},
        {0xffff, {256, 256, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x8888, {32, 32, 225, 28, 28, 225, 28, 28, 225, 197, 197, 225, 197, 197, 225, 197, 197, 225, 197, 197},
         {224, 224, 224, 224, 224, 224, 224, 224}},
        // Fields 15, 8, 7, 0 for levels 0-3: levels 0, 224, 255, 255.
        {0x078f, {0, 0, 256, 0, 0, 256, 0, 0, 256, 256, 256, 256, 256, 256, 0, 0, 0, 225, 0, 197},
         {255, 0, 0, 255, 255, 224, 224, 255}},
        // Fields 14, 12, 10, 9: levels 32, 96, 160, 192, every factor from distinct levels
        // (m(a, b) = a * b / 255, nz and up add one to what is not 0).
        {0x9ace, {96, 64, 161, 60, 40, 193, 72, 48, 161, 101, 121, 193, 121, 145, 33, 5, 13, 97, 13, 37},
         {160, 32, 32, 160, 192, 96, 96, 192}},
    };
    video_rig rig;  // each decode sets every level and factor
    rig.start();
    for (const auto& r : rows) {
        rig.video.decode_alpha(r.alpha);
        for (int i = 0; i < 20; i++) EXPECT_EQ(rig.video.blend_factors[i], r.factors[i]) << std::hex << r.alpha << " factor " << std::dec << i;
        for (int i = 0; i < 8; i++) EXPECT_EQ(rig.video.alpha_levels[i], r.levels[i]) << std::hex << r.alpha << " level " << i;
    }
}

struct blend_rig : video_rig {
    w5_video& v = video;
    blend_rig() {
        start();
        // Distinct factors so that each entry shows which one it used: factor i = 12 (i + 1).
        for (int i = 0; i < 20; i++) v.blend_factors[i] = 12 * (i + 1);
        const uint8_t bits[8] = {0x10, 0x20, 0, 1, 0x40, 0x80, 0, 1};
        std::copy(bits, bits + 8, v.blend_mode_bits);
    }
    // Runs entry (row, column) on colour 0xffff00ff with the accumulator 0xaa000010.
    int run(int row, int column, uint8_t tile_bit = 0) {
        v.blend_acc = 0xaa000010;
        v.blend_flags = uint8_t(column << 4);
        v.blend_tile_bit = tile_bit;
        return (v.*(v.blend_table[row][column]))(0xffff00ffu);
    }
};

// What an entry did: 'o' opaque, 'a' add, 's' scale, '-' nothing; factor used; result; state bits added.
struct entry_case {
    int row, column;
    uint8_t tile_bit;
    char op;
    int factor;
    int result;
    uint8_t added;
};

TEST(BlendTable, EveryEntryUsesItsFactorResultAndStateBit) {
    const entry_case cases[] = {
        {0, 0, 0, 'o', 0, 1, 0},    {0, 9, 0, 'o', 0, 1, 0},     {1, 0, 0, 'o', 0, 1, 0},
        {1, 1, 0, 'a', 0, 1, 0},    {1, 2, 0, 'a', 1, 1, 0},     {1, 4, 0, 'a', 2, 1, 0},
        {1, 5, 0, 'a', 3, 1, 0},    {1, 6, 0, 'a', 4, 1, 0},     {1, 8, 0, 'a', 5, 1, 0},
        {1, 9, 0, 'a', 6, 1, 0},    {1, 10, 0, 'a', 7, 1, 0},    {1, 3, 0, '-', 0, 1, 0},
        {1, 7, 0, '-', 0, 1, 0},    {1, 15, 0, '-', 0, 1, 0},
        {2, 0, 0, 's', 8, 0, 0x10}, {2, 4, 0, 'a', 9, 0, 0x10},  {2, 8, 0, 'a', 10, 0, 0x10},
        {2, 1, 0, '-', 0, 0, 0},    {3, 0, 0, 's', 14, 0, 0x40}, {3, 1, 0, 'a', 15, 0, 0x40},
        {3, 2, 0, 'a', 16, 0, 0x40}, {3, 4, 0, '-', 0, 0, 0},    {4, 0, 0, 's', 11, 0, 0x20},
        {4, 4, 0, 'a', 12, 0, 0x20}, {4, 8, 0, 'a', 13, 0, 0x20}, {5, 0, 0, 's', 17, 0, 0x80},
        {5, 1, 0, 'a', 18, 0, 0x80}, {5, 2, 0, 'a', 19, 0, 0x80},
        // Rows 6 and 7 follow the tile's category: 1 selects level select 2, 0 level select 1.
        {6, 0, 0, 's', 8, 0, 0x10}, {6, 0, 1, 's', 11, 0, 0x20}, {6, 4, 0, 'a', 9, 0, 0x10},
        {6, 4, 1, 'a', 12, 0, 0x20}, {6, 8, 0, 'a', 10, 0, 0x10}, {6, 8, 1, 'a', 13, 0, 0x20},
        {7, 0, 0, 's', 14, 0, 0x40}, {7, 0, 1, 's', 17, 0, 0x80}, {7, 1, 0, 'a', 15, 0, 0x40},
        {7, 1, 1, 'a', 18, 0, 0x80}, {7, 2, 0, 'a', 16, 0, 0x40}, {7, 2, 1, 'a', 19, 0, 0x80},
        {7, 3, 1, '-', 0, 0, 0},
    };
    blend_rig r;  // each run sets the accumulator, the state and the tile bit it reads
    for (const auto& c : cases) {
        const int result = r.run(c.row, c.column, c.tile_bit);
        const int32_t f = 12 * (c.factor + 1);
        uint32_t want;
        switch (c.op) {
        case 'o': want = 0xffff00ff; break;
        case 'a': want = 0xaa000000 | uint32_t(0x10 + ((255 * f) >> 8)) | uint32_t((255 * f) >> 8) << 16; break;
        case 's': want = 0xaa000000 | uint32_t((255 * f) >> 8) | uint32_t((255 * f) >> 8) << 16; break;
        default: want = 0xaa000010; break;
        }
        EXPECT_EQ(r.v.blend_acc, want) << "row " << c.row << " column " << c.column << " tile " << int(c.tile_bit);
        EXPECT_EQ(result, c.result) << "row " << c.row << " column " << c.column;
        EXPECT_EQ(r.v.blend_flags, uint8_t((c.column << 4) | c.added)) << "row " << c.row << " column " << c.column;
    }
}

TEST(BlendTable, ChannelArithmetic) {
    blend_rig r;
    w5_video& v = r.v;
    // Saturation: 200 + 255 * 256 >> 8 gives 255 in every channel.
    v.blend_factors[0] = 256;
    v.blend_acc = 0x00c8c8c8;
    v.blend_flags = 0x10;
    v.blend_bottom_by_state(0xffffffff);
    EXPECT_EQ(v.blend_acc, 0x00ffffffu);
    // Scale: factor 256 keeps, 128 halves, 0 clears; the top byte stays.
    struct row {
        int32_t f;
        uint32_t want;
    } rows[] = {{256, 0x12ff8001}, {128, 0x127f4000}, {0, 0x12000000}};
    for (const auto& c : rows) {
        v.blend_factors[8] = c.f;
        v.blend_acc = 0x12345678;
        v.blend_flags = 0;
        (v.*(v.blend_table[2][0]))(0xffff8001);
        EXPECT_EQ(v.blend_acc, c.want) << c.f;
    }
}

TEST(BlendTable, CellsThatShowNothingBehindEndThePixel) {
    blend_rig r;
    w5_video& v = r.v;
    v.blend_mode_bits[0] = 0;  // A1 lets nothing behind show
    v.blend_factors[8] = 128;
    v.blend_acc = 0x77000000;
    v.blend_flags = 0;
    EXPECT_EQ((v.*(v.blend_table[2][0]))(0xff804020), 1);
    EXPECT_EQ(v.blend_acc, 0x77402010u);
    EXPECT_EQ(v.blend_flags, 0);
    // Row 6 with category 1 where neither selector matches: passed over untouched.
    v.blend_mode_bits[3] = 0xff;
    v.blend_mode_bits[2] = 0;
    EXPECT_EQ(r.run(6, 0, 1), 0);
    EXPECT_EQ(v.blend_acc, 0xaa000010u);
    EXPECT_EQ(v.blend_flags, 0);
}

TEST(BlendTable, BottomByStateOnlyForConsistentStates) {
    blend_rig r;
    w5_video& v = r.v;
    struct row {
        uint8_t state;
        int factor;  // -1: nothing
    } rows[] = {{0x00, -1}, {0x10, 0}, {0x20, 1}, {0x30, -1}, {0x40, 2}, {0x50, 3}, {0x60, 4}, {0x70, -1},
                {0x80, 5},  {0x90, 6}, {0xa0, 7}, {0xb0, -1}, {0xc0, -1}, {0xf3, -1}};
    for (const auto& c : rows) {
        v.blend_acc = 0x00000010;
        v.blend_flags = c.state;
        v.blend_bottom_by_state(0x000000ff);
        const uint32_t want = c.factor < 0 ? 0x10 : 0x10 + uint32_t((255 * 12 * (c.factor + 1)) >> 8);
        EXPECT_EQ(v.blend_acc, want) << std::hex << int(c.state);
    }
}

}  // namespace
