// One voice through the board: the interpolated sample at a fractional position, the
// sample ROM's addressing, and the four loop modes at their end points with the
// interrupt latch.
#include <gtest/gtest.h>

#include <vector>

#include "sound/es5505.h"
#include "tests/sound/es5505_board.h"

namespace {

using es5505_test::at;
using es5505_test::far_end;
using es5505_test::board;
using es5505_test::impulse_at;
using es5505_test::one_word;
using es5505_test::ramp_at;
using es5505_test::square_at;

TEST(Es5505Voice, InterpolatesBetweenTheWordAndTheNextOne) {
    struct {
        const char* what;
        uint64_t position;
        int32_t s;  // worked by hand from the waveforms
    } cases[] = {
        // ramp words 3 and 4 are 768 and 1024
        {"on a word", at(ramp_at + 3), 768},
        {"a quarter on", at(ramp_at + 3, 0x200), 832},        // (768 x 1536 + 1024 x 512) >> 11
        {"half way", at(ramp_at + 3, 0x400), 896},
        {"one fraction step on", at(ramp_at + 3, 0x001), 768},  // 768.125 rounds down
        {"the last fraction step", at(ramp_at + 3, 0x7FF), 1023},  // 1023.875
        // the square falls from 16,384 to -16,384 after word 15 and rises after word 31
        {"falling edge", at(square_at + 15, 0x600), -8192},
        {"rising edge", at(square_at + 31, 0x600), 8192},
        {"rounds toward minus infinity", at(ramp_at + 255, 0x7FF), -1},  // -256 x 1 >> 11
        {"onto the impulse", at(impulse_at - 1, 0x100), 4064},  // 32,512 x 256 >> 11
        {"off the impulse", at(impulse_at, 0x100), 28448},      // 32,512 x 1,792 >> 11
    };
    board b;
    for (uint16_t direction : {uint16_t(0), uint16_t(es5505_reverse)}) {
        for (const auto& c : cases) {
            // A step of 0 holds the voice on its position.
            b.program(2, {.control = direction, .step = 0, .start = 0, .end = far_end, .position = c.position});
            EXPECT_EQ(b.interpolated(2, c.s), c.s) << c.what << (direction ? ", in reverse" : "");
            EXPECT_EQ(b.position(2), c.position & ~uint64_t(3)) << "the registers show all but 2 fraction bits";
        }
    }
}

TEST(Es5505Voice, StepsByTheFrequencyInEitherDirection) {
    board b;
    b.program(4, {.control = 0, .step = 0x1234 & ~3u, .start = 0, .end = far_end, .position = at(0x8000)});
    b.program(5, {.control = es5505_reverse, .step = 0x6000, .start = 0, .end = far_end, .position = at(0x8000)});
    b.run_frames(3);
    EXPECT_EQ(b.position(4), at(0x8000) + 3 * 0x1234);
    EXPECT_EQ(b.position(5), at(0x8000) - 3 * 0x6000);
    // The sample follows the position: 32 words per frame along the ramp.
    b.program(6, {.control = 0, .step = 32 * one_word, .start = 0, .end = far_end, .position = at(ramp_at)});
    for (int32_t word : {0, 32, 64, 96})
        EXPECT_EQ(b.interpolated(6, word << 8), word << 8) << word;
}

TEST(Es5505Voice, NextWordWrapsWithinTheAddressAndTheBankStays) {
    rom_regions r = es5505_test::synthetic_regions();
    r.samples[0x7FFFFF] = 0x1000;  // the last word of bank 7
    r.samples[0x700000] = 0x3000;  // its first word
    board b(std::move(r));
    b.bank(1, 7);
    b.program(1, {.control = 0, .step = 0, .start = 0, .end = far_end, .position = at(0xFFFFF, 0x400)});
    // Half way between 4,096 and 12,288; the next word would be word 0 (zero) if the
    // address did not wrap within the bank.
    EXPECT_EQ(b.interpolated(1, 8192), 8192);
}

TEST(Es5505Voice, SampleWordIndexWrapsAtTheRegionSize) {
    std::vector<int16_t> rom(64);
    for (size_t i = 0; i < rom.size(); i++) rom[i] = int16_t(i * 100);
    es5505_device d;
    d.init(15238090, 4);
    d.sample_rom = rom.data();
    d.sample_rom_size = uint32_t(rom.size());
    d.bank_bases[0] = 60;
    d.voices[0].accumulator = at(10);
    d.write(15, 32, 0xFFFF);
    EXPECT_EQ(d.read(6), 600) << "word (60 + 10) & 63";
    d.voices[0].accumulator = at(3, 0x400);
    d.voices[0].control = 0;
    d.voices[0].end = far_end;
    d.voices[0].k1 = 0xFFF0;
    d.voices[0].o1n1 = 3150 - 2048;  // words 63 and 0 are 6,300 and 0: half way is 3,150
    es5505_frame f;
    d.generate_frame(f);
    EXPECT_EQ(d.voices[0].o1n1 + 1, 3150);
    // Without a sample region every word reads 0.
    d.sample_rom = nullptr;
    d.sample_rom_size = 0;
    d.voices[0].o1n1 = -2048;
    d.generate_frame(f);
    EXPECT_EQ(d.voices[0].o1n1 + 1, 0);
}

// Where the voice is after one frame and how its control reads, from a position
// near one of its loop points.
struct boundary_case {
    const char* what;
    uint16_t control;
    int64_t from;  // relative to the loop start S (0) and end E (0x8000)
    int64_t to;
    uint16_t control_after;  // as read back
    uint8_t irq;             // register 14 after the frame
};

TEST(Es5505Voice, LoopModesAtTheirEndPoints) {
    constexpr uint16_t irq = es5505_irq_enable;
    constexpr uint16_t rev = es5505_reverse;
    constexpr int64_t E = 16 * 0x800;
    const boundary_case cases[] = {
        {"forward onto the end does not cross", 0x08 | irq, E - 0x800, E, 0xF028, 0x80},
        {"mode 0 stops past the end", 0x00 | irq, E - 0x400, E + 0x400, 0xF021, 3},
        {"mode 2 stops like mode 0", 0x10 | irq, E - 0x400, E + 0x400, 0xF031, 3},
        {"mode 1 jumps back by the loop length", 0x08 | irq, E - 0x400, 0x400, 0xF028, 3},
        {"mode 3 reflects about the end and reverses", 0x18 | irq, E - 0x400, E - 0x400, 0xF078, 3},
        {"mode 1 without the interrupt enable", 0x08, E - 0x400, 0x400, 0xF008, 0x80},
        {"mode 0 without the interrupt enable", 0x00, E - 0x100, E + 0x700, 0xF001, 0x80},
        {"reverse onto the start does not cross", rev | 0x08 | irq, 0x800, 0, 0xF068, 0x80},
        {"reverse mode 0 stops before the start", rev | irq, 0x400, -0x400, 0xF061, 3},
        {"reverse mode 1 jumps forward by the loop length", rev | 0x08 | irq, 0x400, E - 0x400, 0xF068, 3},
        {"reverse mode 3 reflects about the start", rev | 0x18 | irq, 0x400, 0x400, 0xF038, 3},
    };
    const uint64_t S = at(ramp_at + 0x20);
    board b;
    for (const boundary_case& c : cases) {
        b.program(3, {.control = c.control,
                      .step = 0x800,
                      .start = S,
                      .end = S + E,
                      .position = uint64_t(int64_t(S) + c.from)});
        b.run_frames(1);
        EXPECT_EQ(int64_t(b.position(3)) - int64_t(S), c.to) << c.what;
        EXPECT_EQ(b.control(3), c.control_after) << c.what;
        EXPECT_EQ(b.read(14), c.irq) << c.what;
        EXPECT_EQ(b.read(14), 0x80) << c.what;
    }
}

TEST(Es5505Voice, StoppedVoiceStaysSilentAndFrozen) {
    board b;
    b.program(3, {.control = 0x00, .step = 0x800, .start = 0, .end = at(0x1010), .position = at(0x100F, 0x400)});
    b.run_frames(1);
    ASSERT_EQ(b.control(3) & 3, 1);
    const uint64_t stopped_at = b.position(3);
    EXPECT_EQ(stopped_at, at(0x1010, 0x400));
    b.set_filter(3, 1, 1234);
    b.run_frames(5);
    EXPECT_EQ(b.position(3), stopped_at);
    EXPECT_EQ(b.filter(3, 1), 1234);
    EXPECT_EQ(b.last_frame().pair[0][0], 0);
    // Either stop bit holds it.
    b.write_at(3, 0, 0x0002);
    b.run_frames(1);
    EXPECT_EQ(b.position(3), stopped_at);
    b.write_at(3, 0, 0x0000);
    b.run_frames(1);
    EXPECT_EQ(b.position(3), stopped_at + 0x800);
}

TEST(Es5505Voice, BouncingVoiceReflectsAtEachEndAndReportsEachCrossing) {
    board b;
    const uint64_t S = at(ramp_at + 0x10);
    const uint64_t E = S + 2 * one_word;
    b.program(2, {.control = 0x18 | es5505_irq_enable, .step = 0x300, .start = S, .end = E, .position = S});
    // Worked by hand: up by 0x300 to 0xF00, 0x1200 reflects about 0x1000 to 0xE00, down
    // to 0x200, -0x100 reflects about 0 to 0x100, then up again.
    const struct {
        uint64_t offset;
        bool reverse;
        bool crossed;
    } expect[] = {{0x300, false, false}, {0x600, false, false}, {0x900, false, false}, {0xC00, false, false},
                  {0xF00, false, false}, {0xE00, true, true},   {0xB00, true, false},  {0x800, true, false},
                  {0x500, true, false},  {0x200, true, false},  {0x100, false, true},  {0x400, false, false}};
    int frame = 0;
    for (const auto& e : expect) {
        frame++;
        b.run_frames(1);
        EXPECT_EQ(b.position(2) - S, e.offset) << "frame " << frame;
        EXPECT_EQ((b.control(2) & es5505_reverse) != 0, e.reverse) << "frame " << frame;
        EXPECT_EQ(b.read(14), e.crossed ? 2 : 0x80) << "frame " << frame;
    }
}

TEST(Es5505Voice, InterruptLatchTakesTheLowerVoiceFirst) {
    board b;
    const uint64_t S = at(0x5000);
    for (uint32_t v : {7u, 2u})
        b.program(v, {.control = es5505_irq_enable, .step = 0x800, .start = S, .end = S + 0x800, .position = S + 0x400});
    b.run_frames(1);
    EXPECT_EQ(b.control(7) & es5505_irq_pending, es5505_irq_pending) << "voice 7 waits, its bit set";
    EXPECT_EQ(b.control(2) & es5505_irq_pending, 0u);
    EXPECT_EQ(b.read(14), 2);
    b.run_frames(1);
    EXPECT_EQ(b.control(7) & es5505_irq_pending, 0u);
    EXPECT_EQ(b.read(14), 7);
    b.run_frames(1);
    EXPECT_EQ(b.read(14), 0x80);
    // A pending bit the CPU sets itself is latched the same way, even on a stopped voice.
    b.write_at(11, 0, 0x0081);
    b.run_frames(1);
    EXPECT_EQ(b.read(14), 11);
}

}  // namespace
