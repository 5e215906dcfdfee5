// The MB87078 electronic volume as the sound CPU reaches it: the index latch and the
// data byte at 0x340000 and 0x340002 on the high byte lane, the register each pair
// of writes builds, the attenuation index it gives, and the ten gains of the mix that
// channels 2 (left) and 3 (right) set through the percent rule.
#include <gtest/gtest.h>

#include <memory>

#include "board/w5_machine.h"
#include "tests/sound/es5505_board.h"

namespace {

constexpr uint16_t high_lane = 0xFF00;

struct volume_chip {
    es5505_test::board b;
    w5_machine& m() { return *b.m; }
    void latch(uint8_t v, uint16_t lanes = high_lane) { m().sound_write(0x340000, uint16_t(v << 8 | 0x5A), lanes); }
    void data(uint8_t v, uint16_t lanes = high_lane) { m().sound_write(0x340002, uint16_t(v << 8 | 0xA5), lanes); }
    void set(uint8_t l, uint8_t d) {
        latch(l);
        data(d);
    }
    // The gains of one side: channel 2 the even entries, channel 3 the odd ones.
    void expect_side(int side, float g, const char* what) {
        for (int i = side; i < 10; i += 2) EXPECT_EQ(m().gains[i], g) << what << ", gain " << i;
    }
};

TEST(Mb87078, EveryIndexGivesItsPercentOver32OnItsSide) {
    // Percent by index, (int)(100 x 10^(-index / 40) + 0.5); 64 and 65 need register bits.
    const int percent[64] = {100, 94, 89, 84, 79, 75, 71, 67, 63, 60, 56, 53, 50, 47, 45, 42,
                             40,  38, 35, 33, 32, 30, 28, 27, 25, 24, 22, 21, 20, 19, 18, 17,
                             16,  15, 14, 13, 13, 12, 11, 11, 10, 9,  9,  8,  8,  7,  7,  7,
                             6,   6,  6,  5,  5,  5,  4,  4,  4,  4,  4,  3,  3,  3,  3,  3};
    volume_chip v;
    for (int side = 0; side < 2; side++) {
        const uint8_t channel = uint8_t(2 + side);
        for (int index = 0; index < 64; index++) {
            // Enable bit set (latch bit 2 becomes register bit 6), attenuation = NOT data.
            v.set(uint8_t(0x04 | channel), uint8_t(63 - index));
            EXPECT_EQ(v.m().mb87078_reg[channel], 0x40 | (63 - index));
            EXPECT_EQ(v.m().mb87078_index[channel], index);
            v.expect_side(side, float(percent[index]) / 32.0f, "by data");
        }
        // The other side stays where the reset put it: 0 dB, 100 / 32.
        v.expect_side(1 - side, side == 0 ? 3.125f : 3.0f / 32.0f, "other side");
    }
    // The table behind the percents.
    EXPECT_DOUBLE_EQ(v.m().gain_table[20], 0.31622776601683794);
    EXPECT_DOUBLE_EQ(v.m().gain_table[64], 0.025118864315095794);
    EXPECT_EQ(v.m().gain_table[65], 0.0);
}

TEST(Mb87078, RegisterBitsChooseTheIndex) {
    const struct {
        const char* what;
        uint8_t latch, data;
        uint16_t reg;
        uint8_t index;
        float gain;
    } cases[] = {
        {"enable, data 0x3F: 0 dB", 0x06, 0x3F, 0x07F, 0, 3.125f},
        {"enable, data 0x00: the most attenuation by data", 0x06, 0x00, 0x040, 63, 3.0f / 32},
        {"enable clear: off", 0x02, 0x3F, 0x03F, 65, 0.0f},
        {"enable clear wins over bits 7 and 8", 0x1A, 0x00, 0x180, 65, 0.0f},
        {"enable and bit 8: -32 dB, not silence", 0x16, 0x3F, 0x17F, 64, 3.0f / 32},
        {"bit 8 wins over bit 7", 0x1E, 0x10, 0x1D0, 64, 3.0f / 32},
        {"bit 7: 0 dB whatever the data", 0x0E, 0x25, 0x0E5, 0, 3.125f},
        {"latch and data keep only their bits", 0xE6, 0xD5, 0x055, 42, 9.0f / 32},
    };
    volume_chip v;
    for (const auto& c : cases) {
        for (int side = 0; side < 2; side++) {
            v.m().mb87078_reset();  // all four channels back to 0 dB
            const uint8_t latch = uint8_t(c.latch + side);  // channel 2, then 3
            v.set(latch, c.data);
            const int channel = 2 + side;
            EXPECT_EQ(v.m().mb87078_latch, latch & 0x1F) << c.what;
            EXPECT_EQ(v.m().mb87078_data, c.data & 0x3F) << c.what;
            EXPECT_EQ(v.m().mb87078_reg[channel], c.reg) << c.what;
            EXPECT_EQ(v.m().mb87078_index[channel], c.index) << c.what;
            v.expect_side(side, c.gain, c.what);
            v.expect_side(1 - side, 3.125f, c.what);
        }
    }
}

TEST(Mb87078, ChannelsZeroAndOneKeepAnIndexButSetNoGain) {
    volume_chip v;
    v.set(0x04, 0x00);  // channel 0: index 63
    v.set(0x15, 0x00);  // channel 1: index 64
    EXPECT_EQ(v.m().mb87078_index[0], 63);
    EXPECT_EQ(v.m().mb87078_index[1], 64);
    EXPECT_EQ(v.m().mb87078_reg[0], 0x040);
    EXPECT_EQ(v.m().mb87078_reg[1], 0x140);
    for (float g : v.m().gains) EXPECT_EQ(g, 3.125f);
}

TEST(Mb87078, OnlyAChangedIndexSetsGains) {
    volume_chip v;
    v.set(0x06, 0x3B);  // index 4
    v.expect_side(0, 79.0f / 32, "index 4");
    // The same index again leaves the gains alone, whatever they hold now.
    v.m().gains[0] = 1.5f;
    v.set(0x06, 0x3B);
    EXPECT_EQ(v.m().gains[0], 1.5f);
    // 0x42 is no index: the next update applies whatever the register gives.
    v.m().mb87078_index[2] = 0x42;
    v.set(0x06, 0x3B);
    v.expect_side(0, 79.0f / 32, "forced");
}

TEST(Mb87078, ConfigurationAndResetGiveZeroDecibels) {
    volume_chip v;
    // After power-on: configuration set the gains to 1.0 and the indexes to 0x42, then
    // the reset's four registers of 0x7F applied index 0 on every channel.
    for (int ch = 0; ch < 4; ch++) {
        EXPECT_EQ(v.m().mb87078_reg[ch], 0x7F);
        EXPECT_EQ(v.m().mb87078_index[ch], 0);
    }
    for (float g : v.m().gains) EXPECT_EQ(g, 3.125f);
    v.set(0x06, 0x00);
    v.m().reset();
    for (float g : v.m().gains) EXPECT_EQ(g, 3.125f);
    EXPECT_EQ(v.m().mb87078_reg[2], 0x7F);
    // The latch and data bytes are not part of the reset.
    EXPECT_EQ(v.m().mb87078_latch, 0x06);
    EXPECT_EQ(v.m().mb87078_data, 0x00);
}

TEST(Mb87078, OnlyTheHighLaneWritesAndNothingReads) {
    volume_chip v;
    v.set(0x06, 0x20);
    v.latch(0x07, 0x00FF);  // low lane only: ignored
    v.data(0x00, 0x00FF);
    EXPECT_EQ(v.m().mb87078_latch, 0x06);
    EXPECT_EQ(v.m().mb87078_reg[2], 0x060);
    EXPECT_EQ(v.m().mb87078_reg[3], 0x07F);
    v.latch(0x07, 0xFFFF);  // both lanes: the high byte counts
    EXPECT_EQ(v.m().mb87078_latch, 0x07);
    for (uint32_t a : {0x340000u, 0x340002u})
        for (uint16_t lanes : {uint16_t(0xFFFF), uint16_t(0xFF00), uint16_t(0x00FF)})
            EXPECT_EQ(v.m().sound_read(a, lanes), 0) << std::hex << a;
    // The two bytes beyond the chip are not it.
    v.m().sound_write(0x340004, 0x0500, high_lane);
    EXPECT_EQ(v.m().mb87078_latch, 0x07);
}

}  // namespace
