// Branches, jumps and returns: the fourteen conditions over every flag combination,
// displacements at their edges, the return addresses BSR and JSR push, the control
// modes' targets with A7 as base and index, and RTR's status mask.
#include <gtest/gtest.h>

#include "conditions.h"
#include "flow_bench.h"

using namespace m68k_bench;

// The expected outcome comes from condition_holds, so the core is compared with a separate
// evaluation of the flags. Conditions start at 2 because field values 0 and 1 encode BRA and BSR.
// Each pair of condition and flags runs twice, once as a byte branch and once as a word branch,
// because the two differ in length and in their not-taken cycles.
TEST(FlowBranches, EveryConditionOverEveryFlagCombination) {
    flow_bench f;
    for (int cc = 2; cc <= 15; cc++) {
        for (uint16_t flags = 0; flags < 32; flags++) {
            const bool taken = condition_holds(uint32_t(cc), flags);
            // Bcc.B with displacement 0x20, Bcc.W with displacement 0x0120.
            f.place({uint16_t(0x6020 | cc << 8)});
            f.cpu().sr = uint16_t(0x2700 | flags);
            const bench::outcome ob = f.run();
            // Both forms count from 0x1002: 0x1002 + 0x20 = 0x1022 here, and 0x1002 + 0x0120 =
            // 0x1122 for the word form. Not taken, the word form must also step over its
            // displacement word, hence 0x1004 instead of 0x1002.
            EXPECT_EQ(f.next_pc(), taken ? 0x1022u : 0x1002u) << "cc " << cc << " flags " << flags;
            EXPECT_EQ(ob.cycles, taken ? 10 : 8) << "cc " << cc << " flags " << flags;
            EXPECT_EQ(f.cpu().sr, 0x2700 | flags) << "a branch changes no flag";
            f.place({uint16_t(0x6000 | cc << 8), 0x0120});
            f.cpu().sr = uint16_t(0x2700 | flags);
            const bench::outcome ow = f.run();
            EXPECT_EQ(f.next_pc(), taken ? 0x1122u : 0x1004u) << "cc " << cc << " flags " << flags;
            EXPECT_EQ(ow.cycles, taken ? 10 : 12) << "cc " << cc << " flags " << flags;
        }
    }
}

TEST(FlowBranches, DisplacementsAreRelativeToTheWordBehindTheOpcode) {
    struct row {
        std::vector<uint16_t> words;
        uint32_t target;
    };
    // 0x60FE holds -2, so 0x1002 - 2 leads back to 0x1000. The last row gives 0xFFFF9002 in 32
    // bits, which the bus sees as 0xFF9002.
    const row rows[] = {
        {{0x60FE}, 0x1000},          // BRA.B to itself
        {{0x6000, 0x0000}, 0x1002},  // BRA.W 0: its own displacement word
        {{0x6080}, 0x1002 - 0x80},   // the most negative 8-bit displacement
        {{0x6000, 0x7FFE}, 0x1002 + 0x7FFE},
        {{0x6000, 0x8000}, 0x1002 - 0x8000u},  // wraps below 0 (the bus masks to 24 bits)
    };
    flow_bench f;
    for (const row& r : rows) {
        f.place(r.words);
        f.run();
        EXPECT_EQ(f.next_pc(), r.target & 0xFFFFFFFF) << std::hex << r.words[0];
        // The first logged access is already the fetch at the target, so neither form may read
        // anything else before it, not even the word form for its displacement.
        EXPECT_EQ(f.b.log[0].address & 0xFFFFFF, r.target & 0xFFFFFE) << std::hex << r.words[0];
    }
    // A low byte of zero selects the word form. Any other value is a byte displacement, including
    // the odd 0x01 and 0xFF, which is plain -1 on the 68000.
    EXPECT_EQ(f.cpu().decode_table[0x6700], state_beq_w);
    EXPECT_EQ(f.cpu().decode_table[0x6701], state_beq_b);
    EXPECT_EQ(f.cpu().decode_table[0x67FF], state_beq_b);
}

TEST(FlowBranches, BsrPushesTheAddressBehindItsLastWord) {
    flow_bench f;
    f.place({0x6110});  // BSR.B +0x10
    EXPECT_EQ(f.run().cycles, 18);
    EXPECT_EQ(f.cpu().regs[16], 0x4FFCu);
    EXPECT_EQ(f.peek_long(0x4FFC), 0x1002u);
    EXPECT_EQ(f.next_pc(), 0x1012u);
    // Memory shows only the final long, so the order of the two pushes has to be taken from the
    // access log.
    const std::vector<bus_access> w = f.data_accesses();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, 0x4FFCu) << "high word first, at the lower address";
    EXPECT_EQ(w[1].address, 0x4FFEu);

    f.place({0x6100, 0x0100});  // BSR.W +0x100
    // With S clear, A7 is regs[15], so the push goes from 0x4000 down to 0x3FFC.
    f.cpu().sr = 0x0700;        // user mode: the user stack
    EXPECT_EQ(f.run().cycles, 18);
    EXPECT_EQ(f.cpu().regs[15], 0x3FFCu);
    EXPECT_EQ(f.peek_long(0x3FFC), 0x1004u);
    EXPECT_EQ(f.next_pc(), 0x1102u);
}

TEST(FlowJumps, TargetsOfTheControlModes) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;
        void (*setup)(flow_bench&);
        uint32_t target;
        // Doubles as the switch between the two stack checks at the end of the loop.
        uint32_t pushed;  // 0 for JMP
    };
    // Extension word 0xF804 selects A7 as a long index with d8 = 4. 0x10FE selects D1.W with d8 =
    // -2, so the 0x1234 in D1's upper half must not count and the target is 0x1010.
    const row rows[] = {
        {"JSR (A7) jumps to SP before the push", {0x4E97}, [](flow_bench& f) { f.a(7) = 0x6000; }, 0x6000, 0x1002},
        {"JMP (d8,A0,A7.L) uses the supervisor stack pointer", {0x4EF0, 0xF804},
         [](flow_bench& f) { f.cpu().regs[16] = 0x00020000; }, 0x3000 + 0x20000 + 4, 0},
        {"JMP (d8,A0,A7.L) in user mode uses USP", {0x4EF0, 0xF804},
         [](flow_bench& f) {
             f.cpu().sr = 0x0700;
             f.cpu().regs[15] = 0x00010000;
         },
         0x3000 + 0x10000 + 4, 0},
        {"JSR (xxx).W sign-extends", {0x4EB8, 0x8000}, nullptr, 0xFFFF8000, 0x1004},
        {"JSR (xxx).L", {0x4EB9, 0x0012, 0x3456}, nullptr, 0x123456, 0x1006},
        {"JSR (d16,A1)", {0x4EA9, 0xFFF0}, nullptr, 0x3100 - 0x10, 0x1004},
        {"JSR (d16,PC): base X + 2", {0x4EBA, 0x0100}, nullptr, 0x1102, 0x1004},
        {"JSR (d8,PC,D1.W)", {0x4EBB, 0x10FE}, [](flow_bench& f) { f.d(1) = 0x12340010; }, 0x1002 + 0x10 - 2,
         0x1004},
        {"JMP (A2)", {0x4ED2}, nullptr, 0x3200, 0},
        {"JMP (xxx).L", {0x4EF9, 0x0000, 0x2468}, nullptr, 0x2468, 0},
    };
    flow_bench f;
    for (const row& r : rows) {
        f.place(r.words);
        if (r.setup) r.setup(f);
        // Read after setup, which may replace A7 or switch the mode. In the JSR (A7) row this is
        // 0x6000, so the push lands at 0x5FFC.
        const uint32_t sp = f.a(7);
        f.run();
        EXPECT_EQ(f.next_pc(), r.target) << r.what;
        // The target's first word is read before anything is pushed.
        ASSERT_FALSE(f.b.log.empty()) << r.what;
        // Finds the first access to the target's word, compared as the bus sees it: 24 bits, bit 0
        // dropped. Extension word fetches may come earlier, so the index is not fixed.
        size_t t = 0;
        while (t < f.b.log.size() && (f.b.log[t].address & 0xFFFFFF) != (r.target & 0xFFFFFE)) t++;
        ASSERT_LT(t, f.b.log.size()) << r.what;
        EXPECT_EQ(f.b.log[t].status, 0x12) << r.what;
        // This order is what lets an odd target fault with the stack untouched.
        for (size_t i = 0; i < t; i++) EXPECT_FALSE(f.b.log[i].write) << r.what;
        if (r.pushed) {
            EXPECT_EQ(f.a(7), sp - 4) << r.what;
            EXPECT_EQ(f.peek_long(sp - 4), r.pushed) << r.what;
        } else {
            EXPECT_EQ(f.a(7), sp) << r.what;
        }
    }
}

TEST(FlowJumps, JsrThenRtsReturnsWithTheStackRestored) {
    flow_bench f;
    f.place({0x4E91, 0x4E71});  // JSR (A1); NOP
    f.b.poke_word(0x3100, 0x4E75);  // RTS at the target
    EXPECT_EQ(f.run().cycles, 16);
    EXPECT_EQ(f.next_pc(), 0x3100u);
    // The RTS is started by hand because another place() would set the registers up afresh and
    // lose the stack pointer that JSR left at 0x4FFC.
    f.at = 0x3100;
    f.cpu().alu_flags = f.cpu().sr & 0x1F;
    f.b.log.clear();
    f.b.boundary_at(0x3100);
    EXPECT_EQ(f.b.run_instruction({}).cycles, 16);
    EXPECT_EQ(f.next_pc(), 0x1002u);
    EXPECT_EQ(f.cpu().regs[16], 0x5000u);
}

TEST(FlowJumps, RtrRestoresOnlyTheConditionCodes) {
    struct row {
        uint16_t sr, saved, want;
    };
    // The result is the old sr with only its low five bits taken from the saved word. In the
    // second row a saved 0 clears 0x1F but leaves 0xA700, so trace, S and the interrupt mask
    // survive.
    const row rows[] = {
        {0x2700, 0xFFFF, 0x271F},
        {0xA71F, 0x0000, 0xA700},
        {0x2000, 0x0015, 0x2015},
    };
    flow_bench f;
    for (const row& r : rows) {
        f.place({0x4E77});
        f.cpu().sr = r.sr;
        // RTR pops a status word and then a long PC, six bytes in all, which takes SP from 0x5000
        // to 0x5006.
        f.b.poke_word(0x5000, r.saved);
        f.b.poke_long(0x5002, 0x00002000);
        EXPECT_EQ(f.run().cycles, 20);
        EXPECT_EQ(f.cpu().sr, r.want) << std::hex << r.saved;
        EXPECT_EQ(f.next_pc(), 0x2000u);
        EXPECT_EQ(f.cpu().regs[16], 0x5006u);
    }
}

TEST(FlowJumps, OddTargetsAndStacksFaultWhereTheStepsSay) {
    flow_bench f;
    // JSR to an odd target: nothing pushed, SP unchanged, the frame stacks the
    // return address (pc already holds it).
    f.place({0x4EA8, 0x0001});  // JSR (1,A0)
    f.run();
    int writes = 0;
    for (const bus_access& x : f.b.log) writes += x.write;
    // The frame is seven words, 14 bytes below 0x5000. A return address pushed before the fault
    // would add two more writes.
    EXPECT_EQ(writes, 7) << "only the address-error frame";
    EXPECT_EQ(f.b.peek_word(0x5000 - 2), 0x1004) << "PC low word of the frame: the return address";
    EXPECT_EQ(f.b.peek_word(0x5000 - 10), 0x3001) << "the fault address";
    // RTS with an odd stack pointer faults at its first read, SP unchanged.
    f.place({0x4E75});
    f.cpu().sr = 0x0700;
    // Only the user stack pointer is made odd. The exception switches to the supervisor stack,
    // which must stay even so that the frame can be written there, down to 0x4FF2.
    f.cpu().regs[15] = 0x4001;
    f.run();
    EXPECT_EQ(f.cpu().regs[15], 0x4001u);
    EXPECT_EQ(f.cpu().regs[16], 0x5000u - 14);
}
