// Programs of hand-encoded instruction words, loaded through the board's host
// interface and run pass by pass the way the output path runs them (inputs into the
// serial slots, one pass, the output slots read back).
#include "tests/sound/es5510_rig.h"

using namespace es5510_rig;

namespace {

class Es5510Program : public ::testing::Test {
protected:
    std::unique_ptr<w5_machine> m = started_board();
    w5_machine& b = *m;
    es5510_device& dsp = m->es5510;
};

std::vector<int16_t> noise(size_t n, uint32_t seed) {
    std::vector<int16_t> v(n);
    for (int16_t& s : v) {
        seed = seed * 1664525u + 1013904223u;
        s = int16_t(uint16_t(seed >> 16));
    }
    v[0] = -32768;
    if (n > 1) v[1] = 32767;
    return v;
}

TEST_F(Es5510Program, PassThroughCopiesInputsToOutputs) {
    load_program(b, {
                        ins{.op = es5510_mov, .a = out6, .b = in0},
                        ins{.op = es5510_mov, .a = out7, .b = in1},
                        end_ins(),
                    });
    const std::vector<int16_t> x = noise(300, 1), y = noise(300, 2);
    for (size_t k = 0; k < x.size(); k++) {
        const outputs o = pass(b, x[k], y[k]);
        ASSERT_EQ(o.left, x[k]) << k;
        ASSERT_EQ(o.right, y[k]) << k;
    }
}

// The input pushed onto the DOL queue and written at offset 0 of the delay line, read
// back at offset N memory steps: the delay base moves one step per pass, so the
// output is the input of N passes before.
TEST_F(Es5510Program, DelayLineGivesTheInputNPassesLater) {
    const struct {
        uint32_t size_bits, delay, period;  // memory size n, N, passes around the ring
    } cases[] = {{0, 0, 5}, {0, 1, 2}, {0, 37, 100}, {0, 999, 1000}, {4, 10, 11}, {4, 50, 1000}, {12, 3, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.size_bits << " delay " << c.delay << " period " << c.period);
        b.reset();
        const uint32_t step = 1u << c.size_bits;
        load_register(b, memory_size, step - 1);
        load_register(b, ring_length, (c.period - 1) * step);
        load_register(b, 1, 0);                // write offset
        load_register(b, 2, c.delay * step);   // read offset
        load_program(b, {
                            ins{.op = es5510_mov, .b = in0, .mux = 5},   // push the input
                            ins{.mem = write_delay},                     // store it at offset 0
                            ins{.mem = read_delay},                      // read offset N
                            ins{},                                       //
                            ins{.op = es5510_mov, .a = out6, .mux = 9},  // DIL to the output
                            end_ins(),
                        });
        const std::vector<int16_t> x = noise(c.delay + 400, c.delay);
        for (size_t k = 0; k < x.size(); k++) {
            const int16_t expect = k >= c.delay ? x[k - c.delay] : 0;
            ASSERT_EQ(pass(b, x[k]).left, expect) << k;
        }
    }
}

// Two multiplies accumulated (slot 0 x r1, then slot 1 x r1 added), the sum written to
// slot 1 and copied to the output; the accumulator's halves read back as the host sees them.
TEST_F(Es5510Program, MultiplyAccumulateSaturatesAtBothEnds) {
    const struct {
        int16_t x0, x1;
        uint32_t gain;
        int16_t out;
        uint8_t overflow;
        uint32_t low, high;  // specials 242 and 243
    } cases[] = {
        {0x4000, 0, 0x400000, 0x2000, 0, 0x000000, 0x200000},        // 0.5 x 0.5
        {-0x4000, 0, 0x400000, -0x2000, 0, 0x000000, 0xE00000},      // -0.5 x 0.5
        {0x4000, 0x4000, 0x7FFFFF, 0x7FFF, 0, 0x000000, 0x7FFFFF},   // just below the top
        {0x7FFF, 0x7FFF, 0x7FFFFF, 0x7FFF, 1, 0xFFFFFF, 0x7FFFFF},   // beyond the top
        {-32768, -32768, 0x7FFFFF, -32768, 1, 0x000000, 0x800000},   // beyond the bottom
        {-32768, 0, 0x800000, 0x7FFF, 1, 0xFFFFFF, 0x7FFFFF},        // -1 x -1 is 2^47 already
    };
    load_program(b, {
                        ins{.c = in0, .d = 1, .acc = false},
                        ins{.c = in1, .d = 1, .acc = true},
                        ins{.op = es5510_mov, .a = out6, .b = in1},
                        end_ins(),
                    });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << " " << c.x1 << " x " << std::hex << c.gain);
        load_register(b, 1, c.gain);
        EXPECT_EQ(pass(b, c.x0, c.x1).left, c.out);
        EXPECT_EQ(dsp.mac_overflow, c.overflow);
        EXPECT_EQ(read_register(b, mac_low), c.low);
        EXPECT_EQ(read_register(b, mac_high), c.high);
    }
}

TEST_F(Es5510Program, PipelineDelaysReadsByTwoAndResultsByOneInstruction) {
    const struct {
        const char* what;
        std::vector<std::pair<uint8_t, uint32_t>> registers;
        std::vector<ins> program;
        int16_t left, right;
    } cases[] = {
        {"an ALU result reaches the next ALU operands but not the next MAC operands",
         {{1, 0x100000}, {2, 0x200000}, {4, 0x400000}},
         {ins{.op = es5510_add, .a = 1, .b = 2},                              // r1 = 0x300000
          ins{.op = es5510_mov, .a = out6, .b = 1, .c = 1, .d = 4, .acc = false},  // r1 = old r1 / 2
          ins{.op = es5510_mov, .a = out7, .b = 1}, end_ins()},
         0x3000, 0x0800},
        {"a MAC result reaches the next MAC operands",
         {{5, 0x200000}, {4, 0x400000}},
         {ins{.c = 5, .d = 4, .acc = false}, ins{.c = 5, .d = 4, .acc = false}, ins{.op = es5510_mov, .a = out6, .b = 5},
          end_ins()},
         0x0800, 0},
        {"a delay read is DIL two instructions later, not one",
         {{0, 20}, {1, 10}, {4, 0x400000}},
         {ins{.mem = read_delay}, ins{.mem = read_delay},
          ins{.op = es5510_mov, .a = out6, .mux = 9},                       // DIL: the read of instruction 0
          ins{.op = es5510_mov, .a = out7, .c = 6, .d = 4, .mux = 12, .acc = false},  // of instruction 1, also as C
          end_ins()},
         0x0555, 0x1234},
        {"a conditional instruction whose condition fails still reads memory",
         {{0, 10}},
         {ins{.op = es5510_mov, .a = out6, .b = 252, .mem = read_delay, .cond = true}, ins{},
          ins{.op = es5510_mov, .a = out7, .mux = 9}, end_ins()},
         0, 0x1234},
    };
    auto setup = [&](const auto& c) {
        b.reset();
        flat_memory(b);
        load_register(b, delay_base, 0);
        load_register(b, cmr, 0x04);  // conditions fail while the CCR is clear
        load_register(b, out6, 0);
        load_register(b, out7, 0);
        dram_write(b, 10, 0x1234);
        dram_write(b, 20, 0x0555);
        for (const auto& [r, v] : c.registers) load_register(b, r, v);
        load_program(b, c.program);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setup(c);
        const outputs o = pass(b, 0);
        EXPECT_EQ(o.left, c.left);
        EXPECT_EQ(o.right, c.right);
    }
    // The multiply of the third case took DIL as C: 0x123400 x 0.5.
    setup(cases[2]);
    pass(b, 0);
    EXPECT_EQ(read_register(b, 6), 0x091A00u);
}

TEST_F(Es5510Program, EndWorkLandsInTheNextPass) {
    load_register(b, 7, 0x111111);
    load_register(b, 8, 0x200000);
    load_register(b, 4, 0x400000);
    // END's ALU writes 0 to its A register and its multiply C x D to C.
    load_program(b, {ins{.op = es5510_mov, .a = out6, .b = 8}, ins{.op = es5510_end, .a = 7, .c = 8, .d = 4, .acc = false}});
    EXPECT_EQ(pass(b, 0).left, 0x2000);
    EXPECT_EQ(read_register(b, 7), 0x111111u);
    EXPECT_EQ(read_register(b, 8), 0x200000u);
    // Both land in the first instruction step of the next pass, before its operands are read.
    EXPECT_EQ(pass(b, 0).left, 0x1000);
    EXPECT_EQ(read_register(b, 7), 0u);
    EXPECT_EQ(read_register(b, 8), 0x100000u);
}

TEST_F(Es5510Program, ConditionsAndConditionCodeUpdates) {
    // r1 = 5 op r2 = 7, with CCR 0x0F beforehand.
    const struct {
        uint8_t op, cmr;
        bool conditional;
        uint32_t r1;
        uint8_t ccr;
    } cases[] = {
        {es5510_sub, 0x00, true, 0xFFFFFE, 0x0F},   // runs: mask 0 always holds; CCR kept
        {es5510_cmp, 0x00, true, 5, 0x97},          // a conditional CMP updates the CCR
        {es5510_sub, 0x08, true, 5, 0x0F},          // zero set under the mask: fails
        {es5510_sub, 0x0C, true, 0xFFFFFE, 0x0F},   // inverted: holds
        {es5510_sub, 0x04, true, 5, 0x0F},          // inverted with nothing masked: fails
        {es5510_sub, 0x08, false, 0xFFFFFE, 0x97},  // unconditional: runs and updates
        {es5510_cmp, 0x08, true, 5, 0x0F},          // a failing CMP changes nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << int(c.op) << " cmr " << int(c.cmr) << " cond " << c.conditional);
        load_register(b, 1, 5);
        load_register(b, 2, 7);
        load_register(b, ccr, 0x0F);
        load_register(b, cmr, c.cmr);
        load_program(b, {ins{.op = c.op, .a = 1, .b = 2, .cond = c.conditional}, end_ins()});
        pass(b, 0);
        EXPECT_EQ(read_register(b, 1), c.r1);
        EXPECT_EQ(dsp.ccr(), c.ccr);
    }
}

TEST_F(Es5510Program, AddressesOfTheThreeMemorySpaces) {
    // Samples at the delay-memory words the cases reach.
    const std::pair<uint32_t, int16_t> words[] = {{0x15, 111}, {0x10001, 222}, {0x2, 333}, {0x1, 444}, {0x20, 555}};
    // Memory size n = 4: sums lose their low four bits; the ring is 0x10 + 0x4F0 words.
    const struct {
        uint8_t mem;
        uint32_t x, base;
        int16_t sample;
    } cases[] = {
        {read_table_a, 0x000035, 0x000120, 111},
        {read_table_b, 0x0FFFF0, 0x000020, 222},
        {read_table_a, 0xFFFFF0, 0x000030, 333},  // the 24-bit sum wraps
        {read_delay, 0x000035, 0x000120, 111},    // inside the ring
        {read_delay, 0x000400, 0x000120, 333},    // 0x520 mod 0x500 = 0x20
        {read_delay, 0x000A10, 0x000000, 444},    // two rings on: 0xA10 mod 0x500 = 0x10
        {read_dump, 0x000035, 0x000120, 111},
        {read_io, 0x000035, 0x000120, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mem op " << int(c.mem) << " x " << std::hex << c.x);
        b.reset();
        load_register(b, memory_size, 0xF);
        load_register(b, ring_length, 0x4F0);
        load_register(b, 246, c.mem == read_table_a ? c.base : 0);
        load_register(b, 247, c.mem == read_table_b ? c.base : 0);
        load_register(b, delay_base, c.base);
        load_register(b, 0, c.x);
        for (const auto& [w, v] : words) dram_write(b, w, v);
        load_program(b, {ins{.mem = c.mem}, ins{}, ins{.op = es5510_mov, .a = out6, .mux = 9}, end_ins()});
        EXPECT_EQ(pass(b, 0).left, c.sample);
    }
}

// Results pushed onto the two-entry DOL queue and taken off by writes in order; a
// third push drops the oldest, a write to I/O space takes one off and stores nothing.
TEST_F(Es5510Program, DolQueueOrderAndWritesOfEachSpace) {
    flat_memory(b);
    load_register(b, delay_base, 0);
    load_register(b, 246, 1000);
    for (uint8_t r = 0; r < 4; r++) load_register(b, uint8_t(20 + r), uint32_t(r + 1) << 12);  // samples 0x10-0x40
    // Instruction i takes register i as its offset.
    load_register(b, 4, 200);
    load_register(b, 6, 300);
    load_register(b, 7, 400);
    load_program(b, {
                        ins{.op = es5510_mov, .b = 20, .mux = 5},  // push 0x1000
                        ins{.op = es5510_mov, .b = 21, .mux = 5},  // push 0x2000
                        ins{.op = es5510_mov, .b = 22, .mux = 5},  // push 0x3000: 0x1000 is dropped
                        ins{.mem = write_io},                      // takes 0x2000 off, stores nothing
                        ins{.mem = write_delay},                   // stores 0x3000 at 200
                        ins{.op = es5510_mov, .b = 23, .mux = 5},  // push 0x4000
                        ins{.mem = write_table_a},                 // stores 0x4000 at 1000 + 300
                        ins{.mem = write_delay},  // the queue is empty: stores what DOL[0] still holds
                        end_ins(),
                    });
    pass(b, 0);
    EXPECT_EQ(dram_read(b, 200), 0x30);
    EXPECT_EQ(dram_read(b, 1300), 0x40);
    EXPECT_EQ(dram_read(b, 400), 0x30);
    EXPECT_EQ(dsp.dol_count, 0);
    size_t written = 0;
    for (int16_t s : dsp.delay_memory) written += s != 0;
    EXPECT_EQ(written, 3u);
}

TEST_F(Es5510Program, EndAtTheLastInstructionWrapsTheCounter) {
    load_register(b, 2, 1);
    std::vector<ins> p(160, ins{.op = es5510_add, .a = 1, .b = 2});
    p[159] = end_ins();
    load_program(b, p);
    pass(b, 0);
    EXPECT_EQ(read_register(b, 1), 159u);
    EXPECT_EQ(dsp.pc, 0);
    EXPECT_EQ(dsp.pass_state, 1);
    pass(b, 0);
    EXPECT_EQ(read_register(b, 1), 318u);
}

// A program without END, the state of a program memory after reset: every pass runs
// instructions 0-159 once and ends, and the next starts at 0 again.
TEST_F(Es5510Program, WithoutEndAPassEndsAfterInstruction159) {
    load_register(b, 2, 1);
    load_program(b, std::vector<ins>(160, ins{.op = es5510_add, .a = 1, .b = 2}));
    pass(b, 0);
    EXPECT_EQ(read_register(b, 1), 159u);  // the 160th addition lands in the next pass
    EXPECT_EQ(dsp.pc, 0);
    EXPECT_EQ(dsp.pass_state, 1);
    EXPECT_EQ(dsp.host_control & 4, 0);
    for (int i = 0; i < 3; i++) pass(b, 0);
    EXPECT_EQ(read_register(b, 1), 639u);
    // A pass under way at instruction 159 (as a loaded state may hold): still 160 at most.
    dsp.pass_state = 0;
    dsp.pc = 159;
    pass(b, 0);
    EXPECT_EQ(read_register(b, 1), 799u);
    EXPECT_EQ(dsp.pass_state, 1);
}

// After a reset the pass counts as under way at instruction 0, so the first pass runs
// its first step with stop-at-END clear: an END there starts the program over at
// instruction 0 (which ends the pass at the same END), and the delay line moves twice.
TEST_F(Es5510Program, EndWithStopAtEndClearStartsOverAtInstructionZero) {
    load_register(b, memory_size, 0);
    load_register(b, ring_length, 1000);
    load_register(b, delay_base, 500);
    load_register(b, 2, 1);
    load_program(b, {end_ins(), ins{.op = es5510_add, .a = 1, .b = 2}, end_ins()});
    ASSERT_EQ(dsp.pass_state, 0);
    pass(b, 0);
    EXPECT_EQ(dsp.delay_base(), 498);
    EXPECT_EQ(read_register(b, 1), 0u);  // instruction 1 never ran
    EXPECT_EQ(dsp.pc, 1);
    EXPECT_EQ(dsp.pass_state, 1);
    EXPECT_EQ(dsp.stop_at_end, 1);
    // The delay base wraps to the ring length when it goes below 0.
    load_register(b, delay_base, 0);
    pass(b, 0);
    EXPECT_EQ(dsp.delay_base(), 1000);
}

}  // namespace
