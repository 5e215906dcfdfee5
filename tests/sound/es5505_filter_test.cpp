// The four-stage filter in its four modes, the volume law and the output pairs: the
// step responses read back through the filter-state registers of the board's sound
// map, and the frames the output path takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "sound/es5505.h"
#include "tests/sound/es5505_board.h"

namespace {

using es5505_test::at;
using es5505_test::board;
using es5505_test::far_end;
using es5505_test::impulse_at;
using es5505_test::square_at;

constexpr uint16_t filter_mode(uint32_t m) { return uint16_t(m << es5505_filter_shift); }

// The filter as its formulas read, in wide integers: LP(k) y' = y + (x - y) k / 4096
// and HP(k) y' = (x - x_prev) + y k / 8192 + y / 2, each division toward zero.
struct filter_model {
    int64_t o1 = 0, o2 = 0, o2_before = 0, o3 = 0, o3_before = 0, o4 = 0;

    static int64_t lp(int64_t y, int64_t x, int64_t k) { return y + (x - y) * k / 4096; }
    static int64_t hp(int64_t y, int64_t x, int64_t x_prev, int64_t k) { return (x - x_prev) + y * k / 8192 + y / 2; }

    void step(int64_t s, uint32_t mode, int64_t k1, int64_t k2) {
        const int64_t n1 = lp(o1, s, k1);
        const int64_t n2 = lp(o2, n1, k1);
        int64_t n3, n4;
        if (mode == 0) {
            n3 = hp(o3, n2, o2, k2);
            n4 = hp(o4, n3, o3, k2);
        } else if (mode == 1) {
            n3 = lp(o3, n2, k1);
            n4 = hp(o4, n3, o3, k2);
        } else if (mode == 2) {
            n3 = lp(o3, n2, k2);
            n4 = lp(o4, n3, k2);
        } else {
            n3 = lp(o3, n2, k1);
            n4 = lp(o4, n3, k2);
        }
        o2_before = o2;
        o3_before = o3;
        o1 = n1, o2 = n2, o3 = n3, o4 = n4;
    }
};

struct stages {
    int32_t o1, o2, o3, o4;
};

stages read_stages(board& b, uint32_t v) { return {b.filter(v, 6), b.filter(v, 4), b.filter(v, 2), b.filter(v, 1)}; }

TEST(Es5505Filter, FirstStepsOfEachModeWorkedByHand) {
    // Input 16,384 from rest, k1 = 2048 (K1 0x8000) and k2 = 1024 (K2 0x4000).
    const struct {
        uint32_t mode;
        stages first, second;
        int32_t left_first;  // (O4 x 31,744) >> 11
    } cases[] = {
        // stages 3 and 4 high-pass: O3 = (4096 - 0) + 0 + 0, then (8192 - 4096) + 512 + 2048
        {0, {8192, 4096, 4096, 4096}, {12288, 8192, 6656, 5120}, 63488},
        {1, {8192, 4096, 2048, 2048}, {12288, 8192, 5120, 4352}, 31744},
        {2, {8192, 4096, 1024, 256}, {12288, 8192, 2816, 896}, 3968},
        {3, {8192, 4096, 2048, 512}, {12288, 8192, 5120, 1664}, 7936},
    };
    board b;
    for (const auto& c : cases) {
        b.program(1, {.control = filter_mode(c.mode), .step = 0, .end = far_end, .position = at(square_at),
                      .k1 = 0x8000, .k2 = 0x4000});
        b.clear_filter(1);
        b.run_frames(1);
        const stages s1 = read_stages(b, 1);
        EXPECT_EQ(s1.o1, c.first.o1) << "mode " << c.mode;
        EXPECT_EQ(s1.o2, c.first.o2) << "mode " << c.mode;
        EXPECT_EQ(s1.o3, c.first.o3) << "mode " << c.mode;
        EXPECT_EQ(s1.o4, c.first.o4) << "mode " << c.mode;
        EXPECT_EQ(b.last_frame().pair[0][0], c.left_first) << "mode " << c.mode;
        b.run_frames(1);
        const stages s2 = read_stages(b, 1);
        EXPECT_EQ(s2.o1, c.second.o1) << "mode " << c.mode;
        EXPECT_EQ(s2.o2, c.second.o2) << "mode " << c.mode;
        EXPECT_EQ(s2.o3, c.second.o3) << "mode " << c.mode;
        EXPECT_EQ(s2.o4, c.second.o4) << "mode " << c.mode;
        EXPECT_EQ(b.filter(1, 5), c.first.o2) << "O2 before";
        EXPECT_EQ(b.filter(1, 3), c.first.o3) << "O3 before";
    }
}

TEST(Es5505Filter, StepResponsesFollowTheFormulas) {
    // Coefficients whose products do not divide evenly, inputs of both signs.
    constexpr uint16_t K1 = 0x9990, K2 = 0x3330;
    constexpr int64_t k1 = K1 >> 4, k2 = K2 >> 4;
    board b;
    for (uint32_t mode = 0; mode < 4; mode++) {
        for (const auto& [word, value] : {std::pair{square_at, int64_t(es5505_test::square_high)},
                                          std::pair{square_at + 16, int64_t(es5505_test::square_low)}}) {
            b.program(1, {.control = filter_mode(mode), .step = 0, .end = far_end, .position = at(word),
                          .left = 0xFF, .right = 0x80, .k1 = K1, .k2 = K2});
            b.clear_filter(1);
            filter_model f;
            for (int frame = 1; frame <= 24; frame++) {
                f.step(value, mode, k1, k2);
                b.run_frames(1);
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", input " << value << ", frame " << frame);
                EXPECT_EQ(b.filter(1, 6), f.o1);
                EXPECT_EQ(b.filter(1, 4), f.o2);
                EXPECT_EQ(b.filter(1, 5), f.o2_before);
                EXPECT_EQ(b.filter(1, 2), f.o3);
                EXPECT_EQ(b.filter(1, 3), f.o3_before);
                EXPECT_EQ(b.filter(1, 1), f.o4);
                EXPECT_EQ(b.last_frame().pair[0][0], (f.o4 * 31744) >> 11);
                EXPECT_EQ(b.last_frame().pair[0][1], (f.o4 * 128) >> 11);
            }
        }
    }
}

// Signed 32-bit arithmetic as the formulas read, wrapping at every step: a value
// taken modulo 2^32 into -2^31 .. 2^31 - 1, divisions toward zero.
int64_t wrap32(int64_t v) {
    const int64_t low = v & 0xFFFFFFFF;
    return low >= (int64_t(1) << 31) ? low - (int64_t(1) << 32) : low;
}
int64_t hp32(int64_t y, int64_t x, int64_t x_prev, int64_t k) {
    return wrap32(wrap32(x - x_prev) + wrap32(y * k) / 8192 + y / 2);
}

TEST(Es5505Filter, HighPassWrapsInThirtyTwoBitsOnASteadyRamp) {
    // A ramp of slope 100 into a high-pass stage at K2 = 0xFFF0 (k = 4,095): the stage
    // climbs toward 819,200 and y x k passes 2^31 on the way; from sample 8,484 the
    // wrapped product gives other samples than wide arithmetic would.
    constexpr int32_t k = 0xFFF0 >> 4;
    int32_t y = 0;
    int64_t model = 0, wide = 0;
    int first_apart = -1;
    for (int n = 0; n < 20000; n++) {
        const int32_t x = 100 * (n + 1), x_prev = 100 * n;
        y = es5505_high_pass(y, x, x_prev, k);
        model = hp32(model, x, x_prev, k);
        wide = (x - x_prev) + wide * k / 8192 + wide / 2;
        ASSERT_EQ(y, model) << "sample " << n;
        if (first_apart < 0 && wide != model) first_apart = n;
    }
    EXPECT_EQ(first_apart, 8484);
    // The same through a voice: stages 1 and 2 pass a steady input (K1 wide open, all
    // at it), so stage 3 of mode 1 sees no change and stage 4 high-passes stage 3's
    // low-pass toward that input from a state far below, past the wrap of its product.
    std::vector<int16_t> rom(1024, 30000);
    es5505_device d;
    d.init(15238090, 4);
    d.sample_rom = rom.data();
    d.sample_rom_size = uint32_t(rom.size());
    es5505_voice& v = d.voices[0];
    v.control = filter_mode(1);
    v.end = far_end;
    v.k1 = 0xFFF0;
    v.k2 = 0xFFF0;
    v.left_volume = v.right_volume = 0xFF;
    v.o1n1 = v.o2n1 = v.o2n2 = 30000;
    v.o3n1 = v.o3n2 = -2000000000;
    v.o4n1 = 1500000000;
    int64_t o3 = v.o3n1, o4 = v.o4n1;
    for (int n = 0; n < 64; n++) {
        es5505_frame f;
        d.generate_frame(f);
        const int64_t o3_new = wrap32(o3 + wrap32(wrap32(30000 - o3) * k) / 4096);
        o4 = hp32(o4, o3_new, o3, k);
        o3 = o3_new;
        ASSERT_EQ(v.o3n1, o3) << "frame " << n;
        ASSERT_EQ(v.o4n1, o4) << "frame " << n;
        ASSERT_EQ(f.pair[0][0], int32_t(wrap32((o4 * 31744) >> 11))) << "frame " << n;
    }
}

TEST(Es5505Filter, StagesWrapInThirtyTwoBitsFromAnyLoadedState) {
    // States no register can write, as a loaded machine state may hold them. Worked
    // by hand: with O1 = -2^31 and input 32,512, x - y = 2^31 + 32,512 wraps to
    // -2,147,451,136; its product with 4,095 wraps to -2,014,347,008, which / 4096 is
    // -491,783; O1 = -2^31 - 491,783 wraps to 2,146,991,865.
    std::vector<int16_t> rom(1024, 0);
    rom[0] = es5505_test::impulse_peak;
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    const struct {
        const char* what;
        uint32_t mode;
        int32_t from;
        stages to;
        int32_t left;
    } cases[] = {
        {"low-pass stages from the lowest state", 2, lo, {2146991865, 2146991986, 2146992107, 2146992228}, -1081358834},
        {"low-pass stages from the highest state", 2, hi, {2146991865, 2146991986, 2146992107, 2146992228}, -1081358834},
        {"high-pass stages from the highest state", 0, hi, {2146991865, 2146991986, 1073512305, 32624}, 505672},
        {"high-pass stages from the lowest state", 0, lo, {2146991865, 2146991986, -1074495630, -1015950}, -15747225},
    };
    for (const auto& c : cases) {
        es5505_device d;
        d.init(15238090, 4);
        d.sample_rom = rom.data();
        d.sample_rom_size = uint32_t(rom.size());
        es5505_voice& v = d.voices[0];
        v.control = filter_mode(c.mode);
        v.end = far_end;
        v.k1 = v.k2 = 0xFFF0;
        v.left_volume = v.right_volume = 0xFF;
        v.o1n1 = v.o2n1 = v.o2n2 = v.o3n1 = v.o3n2 = v.o4n1 = c.from;
        ASSERT_TRUE(d.check_loaded_state(nullptr, 0));
        es5505_frame f;
        d.generate_frame(f);
        EXPECT_EQ(v.o1n1, c.to.o1) << c.what;
        EXPECT_EQ(v.o2n1, c.to.o2) << c.what;
        EXPECT_EQ(v.o3n1, c.to.o3) << c.what;
        EXPECT_EQ(v.o4n1, c.to.o4) << c.what;
        EXPECT_EQ(f.pair[0][0], c.left) << c.what;
        EXPECT_EQ(f.pair[0][1], c.left) << c.what;
    }
}

TEST(Es5505Filter, OutputAccumulatorsWrapAround) {
    // O4 held at an extreme (k2 = 0 keeps stage 4 as it is): its contribution does not
    // fit 32 bits and only its low 32 bits are added, voice after voice.
    std::vector<int16_t> rom(1024, 0);
    es5505_device d;
    d.init(15238090, 4);
    d.sample_rom = rom.data();
    d.sample_rom_size = uint32_t(rom.size());
    for (uint32_t i : {0u, 1u}) {
        es5505_voice& v = d.voices[i];
        v.control = filter_mode(2) | (1u << es5505_pair_shift);
        v.end = far_end;
        v.k2 = 0;
        v.left_volume = v.right_volume = 0xFF;
    }
    d.voices[0].o4n1 = d.voices[1].o4n1 = std::numeric_limits<int32_t>::max();
    d.voices[1].right_volume = 0;
    es5505_frame f;
    d.generate_frame(f);
    // (2^31 - 1) x 31,744 >> 11 = 33,285,996,528, whose low 32 bits are -1,073,741,840.
    EXPECT_EQ(f.pair[1][0], 2147483616);  // twice that, wrapped again
    EXPECT_EQ(f.pair[1][1], -1073741840);
    d.voices[0].o4n1 = std::numeric_limits<int32_t>::min();
    d.voices[1].control |= es5505_stop_mask;
    f = es5505_frame{};
    d.generate_frame(f);
    EXPECT_EQ(f.pair[1][0], 1073741824);  // -2^31 x 31,744 >> 11 = -33,285,996,544
}

TEST(Es5505Volume, TableCornersOfTheExponentLaw) {
    es5505_device d;
    d.init(15238090, 4);
    const struct {
        uint32_t volume, value;
    } corners[] = {{0x00, 0},    {0x0F, 0},    {0x10, 1},       {0x1F, 1},       {0x20, 2},      {0x2F, 3},
                   {0x40, 8},    {0x80, 128},  {0x8F, 248},     {0xF0, 16384},   {0xFF, 31744}};
    for (const auto& c : corners) EXPECT_EQ(d.volume_table[c.volume], c.value) << c.volume;
    for (uint32_t v = 1; v < 256; v++) EXPECT_GE(d.volume_table[v], d.volume_table[v - 1]) << v;
    EXPECT_EQ(d.volume_shift, 0);
    EXPECT_EQ(d.output_shift, 11);

    // The general builder gives the board's layout the same table.
    es5505_device g;
    g.volume_shift = 3;
    ASSERT_TRUE(g.build_tables(8, 4, 4));
    for (uint32_t v = 0; v < 256; v++) EXPECT_EQ(g.volume_table[v], d.volume_table[v]) << v;
    EXPECT_EQ(g.volume_shift, 0);
    EXPECT_EQ(g.output_shift, 11);
    // A smaller layout repeats past its end; one the table cannot hold is refused.
    ASSERT_TRUE(g.build_tables(6, 3, 3));
    EXPECT_EQ(g.volume_table[0x3F], g.volume_table[0xFF]);
    EXPECT_EQ(g.volume_table[0x3F], uint32_t((0x7000 | 0x8000) >> 1));
    EXPECT_EQ(g.output_shift, 3);
    EXPECT_FALSE(g.build_tables(10, 5, 5));
    EXPECT_EQ(g.output_shift, 3);
}

TEST(Es5505Volume, VolumeLawThroughTheBoard) {
    // A voice held on the impulse's peak with every filter stage already at the input
    // passes 32,512 through unchanged; each frame adds (32,512 x table) >> 11.
    const struct {
        uint8_t volume;
        int32_t added;
    } cases[] = {{0x00, 0}, {0x0F, 0}, {0x10, 15}, {0x20, 31}, {0x40, 127}, {0x80, 2032}, {0xF0, 260096}, {0xFF, 503936}};
    board b;
    b.program(4, {.control = filter_mode(2), .step = 0, .end = far_end, .position = at(impulse_at)});
    for (uint32_t reg = 1; reg <= 6; reg++) b.set_filter(4, reg, es5505_test::impulse_peak);
    for (const auto& c : cases) {
        b.write_at(4, 8, uint16_t(c.volume << 8));
        b.run_frames(1);
        EXPECT_EQ(b.filter(4, 1), es5505_test::impulse_peak);
        EXPECT_EQ(b.last_frame().pair[0][0], c.added) << int(c.volume);
        EXPECT_EQ(b.last_frame().pair[0][1], 503936) << int(c.volume);
    }
    // Negative values round toward minus infinity: -16,383 stays put under a
    // low-pass toward -16,384 (the step truncates to 0), and -16,383 >> 11 is -8.
    b.program(4, {.control = filter_mode(2), .step = 0, .end = far_end, .position = at(square_at + 16), .left = 0x10});
    for (uint32_t reg = 1; reg <= 6; reg++) b.set_filter(4, reg, -16383);
    b.run_frames(1);
    EXPECT_EQ(b.filter(4, 1), -16383);
    EXPECT_EQ(b.last_frame().pair[0][0], -8);
}

TEST(Es5505Output, ControlBitsPickTheOutputPair) {
    board b;
    for (uint32_t pair = 0; pair < 4; pair++) {
        b.program(4, {.control = uint16_t(filter_mode(2) | pair << es5505_pair_shift), .step = 0, .end = far_end,
                      .position = at(impulse_at), .left = 0xFF, .right = 0x80});
        for (uint32_t reg = 1; reg <= 6; reg++) b.set_filter(4, reg, es5505_test::impulse_peak);
        b.run_frames(1);
        for (uint32_t p = 0; p < 4; p++) {
            EXPECT_EQ(b.last_frame().pair[p][0], p == pair ? 503936 : 0) << pair << " " << p;
            EXPECT_EQ(b.last_frame().pair[p][1], p == pair ? 2032 : 0) << pair << " " << p;
        }
    }
    // Voices on one pair add up.
    b.program(9, {.control = uint16_t(filter_mode(2) | 3u << es5505_pair_shift), .step = 0, .end = far_end,
                  .position = at(impulse_at), .left = 0x80, .right = 0x80});
    for (uint32_t reg = 1; reg <= 6; reg++) b.set_filter(9, reg, es5505_test::impulse_peak);
    b.run_frames(1);
    EXPECT_EQ(b.last_frame().pair[3][0], 503936 + 2032);
    EXPECT_EQ(b.last_frame().pair[3][1], 2032 + 2032);

    // A chip with fewer outputs folds the pair number onto the ones it has.
    std::vector<int16_t> rom(16, es5505_test::impulse_peak);
    for (uint32_t outputs : {1u, 2u, 3u, 0u, 9u}) {
        es5505_device d;
        d.init(15238090, outputs);
        d.sample_rom = rom.data();
        d.sample_rom_size = uint32_t(rom.size());
        const uint32_t have = (outputs >= 1 && outputs <= 4) ? outputs : 1;
        EXPECT_EQ(d.outputs, have);
        for (uint32_t pair = 0; pair < 4; pair++) {
            es5505_voice& v = d.voices[0];
            v.control = filter_mode(2) | pair << es5505_pair_shift;
            v.end = far_end;
            v.o1n1 = v.o2n1 = v.o3n1 = v.o4n1 = es5505_test::impulse_peak;
            es5505_frame f;
            d.generate_frame(f);
            for (uint32_t p = 0; p < 4; p++)
                EXPECT_EQ(f.pair[p][0] != 0, p == pair % have) << outputs << " outputs, pair " << pair;
        }
    }
}

}  // namespace
