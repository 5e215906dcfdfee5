// The mix of the ES5505's frames through the MB87078 gains and the ES5510, pinned to
// exact floats: a full-scale direct value through the reset gains, the processor's
// inputs as wrapped 16-bit values, and samples while the DUART holds the processor
// halted, lets it run and halts it again.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sound/es5510_rig.h"
#include "tests/sound/sound_output_rig.h"

namespace {

using namespace sound_output_rig;

// ---- the mix ---------------------------------------------------------------------------

// With the reset gains (3.125) and the processor halted with silent outputs, an
// ES5505 pair-0 value of 32,768 on the left gives (1 x 0.5625 x 0.0625) x 3.125 x 0.5.
TEST(SoundMix, FullScaleDirectValueThroughTheResetGains) {
    board b(sound_regions());
    w5_machine& m = *b.m;
    play_constant(b, 0, 0x2000, 0, 0xE0, 0);  // 8,192 x 8,192 >> 11 on the left only
    b.run_frames(3);
    EXPECT_EQ(b.last_frame().pair[0][0], 32768);
    EXPECT_EQ(b.last_frame().pair[0][1], 0);
    EXPECT_EQ(m.dsp_halt, 1);
    for (size_t i = 0; i < m.samples.size(); i += 2) {
        EXPECT_EQ(m.samples[i], 0.054931640625f) << i;
        EXPECT_EQ(bits(m.samples[i]), 0x3D610000u);
        EXPECT_EQ(m.samples[i + 1], 0.0f);
    }
}

// Each of the six processor inputs is the low 16 bits, as a signed value, of
// (int)(x x 2048) with x its pair's value scaled as a float: beyond 16 bits it wraps,
// and a fraction is cut toward zero.
TEST(SoundMix, ProcessorInputsAreTheWrappedTruncatedProducts) {
    board b(sound_regions());
    w5_machine& m = *b.m;
    uint32_t voice = 0;
    for (int i = 0; i < 5; i++) play_constant(b, voice++, 0x4000, 1, 0xFF, 0);   // pair 1 left: 1,269,760
    for (int i = 0; i < 5; i++) play_constant(b, voice++, -0x4000, 1, 0, 0xFF);  // pair 1 right: -1,269,760
    play_constant(b, voice++, -7, 2, 0xFF, 0);        // pair 2 left: -109
    play_constant(b, voice++, 12345, 2, 0, 0xFF);     // pair 2 right: 191,347
    play_constant(b, voice++, 0x2000, 3, 0xE0, 0);    // pair 3 left: 32,768
    play_constant(b, voice++, -0x2000, 3, 0, 0xE0);   // pair 3 right: -32,768
    b.run_frames(2);
    const es5505_frame& f = b.last_frame();
    EXPECT_EQ(f.pair[1][0], 1269760);
    EXPECT_EQ(f.pair[1][1], -1269760);
    EXPECT_EQ(f.pair[2][0], -109);
    EXPECT_EQ(f.pair[2][1], 191347);
    EXPECT_EQ(f.pair[3][0], 32768);
    EXPECT_EQ(f.pair[3][1], -32768);
    // 44,640 wraps to -20,896 and -44,640 to 20,896; -3.83 is cut to -3.
    const int16_t expected[6] = {-20896, 20896, -3, 6727, 1152, -1152};
    for (int slot = 0; slot < 6; slot++) EXPECT_EQ(m.es5510.serial_out(slot), expected[slot]) << slot;
    // Nothing on pair 0 and the processor halted: silence.
    EXPECT_EQ(last_pair(m).left, 0.0f);
    EXPECT_EQ(last_pair(m).right, 0.0f);
}

// Gains of 94 and 75 percent from the volume chip, a pair-0 value on each side and a
// processor program that copies inputs 0 and 1 to outputs 6 and 7: the samples while
// the DUART holds the processor halted, once it lets it run, and after it halts it
// again (the outputs keep their last values), each pinned to its exact float.
TEST(SoundMix, PinnedSamplesThroughTheVolumeChipAndTheProcessor) {
    using namespace es5510_rig;
    board b(sound_regions());
    w5_machine& m = *b.m;
    volume(m, 2, 1);
    volume(m, 3, 5);
    ASSERT_EQ(m.gains[0], 2.9375f);
    ASSERT_EQ(m.gains[9], 2.34375f);
    load_program(m, {ins{.op = es5510_mov, .a = out6, .b = in0}, ins{.op = es5510_mov, .a = out7, .b = in1},
                     end_ins()});
    play_constant(b, 0, 12345, 0, 0xFF, 0);  // pair 0 left: 191,347
    play_constant(b, 1, -777, 0, 0, 0xFF);   // pair 0 right: -12,044
    play_constant(b, 2, 1000, 1, 0xFF, 0);   // pair 1 left: 15,500, input 0 = 512
    play_constant(b, 3, -3000, 1, 0, 0xF0);  // pair 1 right: -24,000, input 1 = -632

    auto expect_pairs = [&](size_t pairs, uint32_t left, uint32_t right, const char* what) {
        ASSERT_GE(m.samples.size(), 2 * pairs);
        for (size_t k = m.samples.size() - 2 * pairs; k < m.samples.size(); k += 2) {
            EXPECT_EQ(bits(m.samples[k]), left) << what << " " << k;
            EXPECT_EQ(bits(m.samples[k + 1]), right) << what << " " << k;
        }
    };
    b.run_frames(3);
    EXPECT_EQ(b.last_frame().pair[0][0], 191347);
    EXPECT_EQ(b.last_frame().pair[0][1], -12044);
    EXPECT_EQ(m.es5510.serial_out(0), 512);
    EXPECT_EQ(m.es5510.serial_out(1), -632);
    EXPECT_EQ(m.es5510.serial_out(6), 0);  // halted since reset: passes nothing
    expect_pairs(3, 0x3E911E18, 0xBC3A12F7, "halted");  // 0.28343272, -0.011357061

    duart_set_op6(m);
    EXPECT_EQ(m.dsp_halt, 0);
    b.run_frames(3);
    EXPECT_EQ(m.es5510.serial_out(6), 512);
    EXPECT_EQ(m.es5510.serial_out(7), -632);
    expect_pairs(3, 0x3E9CDE18, 0xBD0B18BE, "running");  // 0.30638194, -0.033959143

    duart_clear_op6(m);
    EXPECT_EQ(m.dsp_halt, 1);
    b.run_frames(2);
    expect_pairs(2, 0x3E9CDE18, 0xBD0B18BE, "halted again");
}

}  // namespace
