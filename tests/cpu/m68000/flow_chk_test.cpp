// CHK: the two trap paths and the no-trap path over the signed boundary values, the
// flags it leaves and stacks, every source mode's stacked PC, its odd bound
// addresses; STOP and its wake-up, its privilege check; RESET's cycles.
#include <gtest/gtest.h>

#include <functional>

#include "flow_bench.h"

using namespace m68k_bench;

TEST(FlowChk, OutcomesFlagsAndCyclesOverBoundaryValues) {
    struct row {
        uint32_t value, bound;
        bool trap;
        int cycles;
        uint16_t flags;  // N Z V C after (and stacked)
    };
    const row rows[] = {
        {5, 10, false, 10, 0x0},          {10, 10, false, 10, 0x0},     {0, 10, false, 10, 0x4},
        {0x00010005, 10, false, 10, 0x0},  // only the low word counts
        {11, 10, true, 38, 0x0},           // above the bound: bound - value sets N
        {0xFFFB, 10, true, 40, 0x8},       // negative, bound - value sets neither N nor V
        {0xFFF0, 10, true, 40, 0x8},       {0x8000, 0x7FFF, true, 38, 0x8},  // bound - value overflows
        {0xFFFF, 0x7FFF, true, 38, 0x8},   {0xFFFD, 0xFFFB, true, 38, 0x8},  // both negative, value above
        {0, 0xFFFF, true, 38, 0x4},        // above a negative bound
        {0x7FFF, 0x7FFF, false, 10, 0x0},
    };
    flow_bench f;
    for (const row& r : rows) {
        for (uint16_t sr : {uint16_t(0x2700), uint16_t(0x271F)}) {
            f.place({0x4181});  // CHK.W D1,D0
            f.d(0) = r.value;
            f.d(1) = r.bound;
            f.cpu().sr = sr;
            f.b.poke_long(0x18, 0x00006000);
            const bench::outcome o = f.run();
            const uint16_t want_sr = uint16_t((sr & 0xFFF0) | r.flags);
            EXPECT_EQ(o.cycles, r.cycles) << std::hex << r.value << " " << r.bound;
            if (r.trap) {
                EXPECT_EQ(f.next_pc(), 0x6000u);
                EXPECT_EQ(f.cpu().regs[16], 0x5000u - 6);
                EXPECT_EQ(f.b.peek_word(0x5000 - 6), want_sr) << "stacked SR";
                EXPECT_EQ(f.peek_long(0x5000 - 4), 0x1002u) << "stacked PC: the next instruction";
                EXPECT_EQ(f.cpu().sr, (want_sr & 0x5FFF) | 0x2000);
            } else {
                EXPECT_EQ(f.next_pc(), 0x1002u);
                EXPECT_EQ(f.cpu().sr, want_sr) << std::hex << r.value << " " << r.bound;
                EXPECT_EQ(f.b.log.size(), 1u);
            }
        }
    }
}

TEST(FlowChk, EveryFormTrapsThroughVector6StackingTheNextInstruction) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;  // CHK.W <ea>,D0; the bound 10 where the mode reads it
        std::function<void(flow_bench&)> setup;
    };
    const auto bound_at = [](uint32_t a) { return [a](flow_bench& f) { f.b.poke_word(a, 10); }; };
    const row rows[] = {
        {"Dn", {0x4181}, [](flow_bench& f) { f.d(1) = 10; }},
        {"(An)", {0x4190}, bound_at(0x3000)},
        {"(An)+", {0x4198}, bound_at(0x3000)},
        {"-(An)", {0x41A0}, bound_at(0x2FFE)},
        {"(d16,An)", {0x41A8, 0x0010}, bound_at(0x3010)},
        {"(d8,An,Xi)", {0x41B0, 0x1002}, bound_at(0x3002)},
        {"(xxx).W", {0x41B8, 0x2000}, bound_at(0x2000)},
        {"(xxx).L", {0x41B9, 0x0000, 0x2000}, bound_at(0x2000)},
        {"(d16,PC)", {0x41BA, 0x0100}, bound_at(0x1102)},
        {"(d8,PC,Xi)", {0x41BB, 0x1010}, bound_at(0x1012)},
        {"#imm", {0x41BC, 0x000A}, nullptr},
    };
    flow_bench f;
    for (const row& r : rows) {
        for (uint32_t value : {5u, 11u}) {
            f.place(r.words);
            if (r.setup) r.setup(f);
            f.d(0) = value;
            f.b.poke_long(0x18, 0x00006000);
            f.run();
            const uint32_t after = 0x1000 + 2 * uint32_t(r.words.size());
            if (value == 5) {
                EXPECT_EQ(f.next_pc(), after) << r.what;
                continue;
            }
            EXPECT_EQ(f.next_pc(), 0x6000u) << r.what;
            EXPECT_EQ(f.peek_long(0x5000 - 4), after) << r.what;
            std::vector<uint32_t> vector_reads;
            for (const bus_access& x : f.b.log)
                if (x.status == 0x11 && (x.address == 0x18 || x.address == 0x1A)) vector_reads.push_back(x.address);
            EXPECT_EQ(vector_reads, (std::vector<uint32_t>{0x18, 0x1A})) << r.what;
        }
    }
}

TEST(FlowChk, ImmediateBoundIsTheExtensionWordNotTheNextOpcode) {
    flow_bench f;
    // CHK #10,D0 followed by an opcode word of 0x0001: 5 is in range of 10, not of 1.
    f.place({0x41BC, 0x000A, 0x0001});
    f.d(0) = 5;
    EXPECT_EQ(f.run().cycles, 14);
    EXPECT_EQ(f.next_pc(), 0x1004u);
    EXPECT_EQ(f.cpu().ird, 0x0001) << "the next opcode is decoded";
    // And 7 is above an immediate bound of 6 even when the next opcode word is large.
    f.place({0x41BC, 0x0006, 0x7FFF});
    f.d(0) = 7;
    f.b.poke_long(0x18, 0x00006000);
    f.run();
    EXPECT_EQ(f.next_pc(), 0x6000u);
}

TEST(FlowChk, PostincrementOfA7MovesTheActiveStackPointer) {
    flow_bench f;
    f.place({0x419F});  // CHK.W (A7)+,D0
    f.b.poke_word(0x5000, 10);
    f.run();
    EXPECT_EQ(f.cpu().regs[16], 0x5002u);
    EXPECT_EQ(f.cpu().regs[15], 0x4000u);
    f.place({0x419F});
    f.cpu().sr = 0x0000;
    f.b.poke_word(0x4000, 10);
    f.run();
    EXPECT_EQ(f.cpu().regs[15], 0x4002u);
    EXPECT_EQ(f.cpu().regs[16], 0x5000u);
}

TEST(FlowChk, AbsoluteLongReadsItsWordsInStreamOrder) {
    flow_bench f;
    f.place({0x43B9, 0x0000, 0x2000});  // CHK.W (0x2000).L,D1
    f.b.poke_word(0x2000, 10);
    f.d(1) = 3;
    EXPECT_EQ(f.run().cycles, 22);
    ASSERT_EQ(f.b.log.size(), 4u);
    const uint32_t want[4] = {0x1004, 0x1006, 0x2000, 0x1008};
    for (int i = 0; i < 4; i++) EXPECT_EQ(f.b.log[size_t(i)].address & 0xFFFFFF, want[i]);
    EXPECT_EQ(f.cpu().pc, 0x1008u);
}

TEST(FlowChk, OddBoundAddressFaultsBeforeTheCheck) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;
        uint32_t stacked;  // the PC the address-error frame holds
        uint32_t a0_after;
        uint16_t status;   // of the faulting read, with S
    };
    // P is 0x1002, the address behind the opcode.
    const row rows[] = {
        {"(An)", {0x4190}, 0x1002, 0x3001, 0x15},
        {"(An)+", {0x4198}, 0x1002, 0x3003, 0x15},
        {"-(An)", {0x41A0}, 0x1004, 0x2FFF, 0x15},
        {"(d16,An)", {0x41A8, 0x0010}, 0x1002, 0x3001, 0x15},
        {"(xxx).W", {0x41B8, 0x2001}, 0x1004, 0x3001, 0x15},
        {"(xxx).L", {0x41B9, 0x0000, 0x2001}, 0x1006, 0x3001, 0x15},
        {"(d16,PC)", {0x41BA, 0x0101}, 0x1002, 0x3001, 0x16},
    };
    flow_bench f;
    for (const row& r : rows) {
        f.place(r.words);
        f.a(0) = 0x3001;
        f.d(0) = 0xFFFF;  // would trap, and would set N
        f.run();
        EXPECT_EQ(f.a(0), r.a0_after) << r.what;
        EXPECT_EQ(f.b.peek_word(0x5000 - 6), 0x2700) << r.what << ": sr not yet changed";
        EXPECT_EQ(f.peek_long(0x5000 - 4), r.stacked) << r.what;
        EXPECT_EQ(f.b.peek_word(0x5000 - 14) & 0x1F, r.status) << r.what;
    }
}

TEST(FlowStop, WakesOnAnInterruptAboveTheMaskItLoads) {
    flow_bench f;
    f.place({0x4E72, 0x2300, 0x4E71});  // STOP #0x2300 at 0x1000
    f.cpu().sr = 0x2700;
    f.cpu().alu_flags = 0;
    f.b.boundary_at(0x1000);
    f.cpu().set_input_line(6, 1);
    EXPECT_EQ(f.cpu().pending_interrupt, 0u) << "masked at 7";
    f.cpu().cycles = 4;
    f.cpu().run();
    EXPECT_EQ(f.cpu().state, state_stop_imm) << "the first pass lowers the mask";
    EXPECT_EQ(f.cpu().sr, 0x2300);
    f.cpu().cycles = 4;
    f.cpu().run();
    EXPECT_EQ(f.cpu().state, state_interrupt) << "the second pass, 8 cycles after STOP began";
    EXPECT_TRUE(f.b.log.empty()) << "STOP makes no bus access";
    f.cpu().cycles = 44;
    f.cpu().run();
    ASSERT_GE(f.b.log.size(), 2u);
    EXPECT_EQ(f.b.log[1].address, 0x01FFFFFCu) << "the level-6 acknowledge";
    EXPECT_EQ(f.b.log[1].status, 0x1B);
    EXPECT_EQ(f.b.peek_word(0x5000 - 6), 0x2300) << "stacked SR";
    EXPECT_EQ(f.peek_long(0x5000 - 4), 0x1004u) << "stacked PC: the instruction after STOP";
    EXPECT_EQ(f.cpu().sr, 0x2600);
}

TEST(FlowStop, RepeatsWithoutAccessAndHonoursItsPrivilegeCheck) {
    flow_bench f;
    f.place({0x4E72, 0x2000});
    f.b.boundary_at(0x1000);
    f.cpu().cycles = 400;
    f.cpu().run();
    EXPECT_EQ(f.cpu().state, state_stop_imm);
    EXPECT_TRUE(f.b.log.empty());
    EXPECT_EQ(f.cpu().pc, 0x1006u);

    // An immediate that clears S: the next pass is a privilege violation stacking X + 4.
    f.place({0x4E72, 0x0015});
    f.b.boundary_at(0x1000);
    f.cpu().cycles = 4;
    f.cpu().run();
    EXPECT_EQ(f.cpu().sr, 0x0015);
    f.cpu().cycles = 34;
    f.cpu().run();
    EXPECT_EQ(f.peek_long(0x5000 - 4), 0x1004u);
    EXPECT_EQ(f.b.peek_word(0x5000 - 6), 0x0015);

    // A trace pending when STOP begins is taken after the first pass.
    f.place({0x4E72, 0x2000});
    f.b.boundary_at(0x1000);
    f.cpu().next_state = 5;
    f.cpu().cycles = 4;
    f.cpu().run();
    EXPECT_EQ(f.cpu().state, state_trace);
}

TEST(FlowReset, TakesItsCyclesAcrossSlicesAndResetsNothing) {
    flow_bench f;
    f.place({0x4E70, 0x4E71, 0x4E71});
    f.d(3) = 0x12345678;
    f.b.boundary_at(0x1000);
    f.cpu().cycles = 10;
    EXPECT_EQ(f.cpu().run(), 122);
    EXPECT_EQ(f.cpu().substate, 2) << "split at its prefetch";
    f.cpu().cycles = 100;
    f.cpu().run();
    EXPECT_EQ(f.cpu().cycles_owed, 22);
    EXPECT_EQ(f.b.log.size(), 1u);
    f.cpu().cycles = 22;
    f.cpu().run();
    EXPECT_EQ(f.cpu().cycles_owed, 0);
    EXPECT_EQ(f.cpu().substate, 2) << "a budget that only pays the debt runs nothing";
    f.cpu().cycles = 1;
    f.cpu().run();
    ASSERT_EQ(f.b.log.size(), 2u);
    EXPECT_EQ(f.b.log[0].address, 0x1004u);
    EXPECT_EQ(f.b.log[1].address, 0x1006u) << "the NOP after RESET";
    EXPECT_EQ(f.cpu().state, state_nop);
    EXPECT_EQ(f.d(3), 0x12345678u);
    EXPECT_EQ(f.cpu().sr, 0x2700);
}
