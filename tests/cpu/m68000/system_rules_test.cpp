// Rules of the system instructions and of the interrupt sequence that only a run
// past one instruction shows: every privileged instruction in user mode is a
// privilege violation before any access or cycle of its own; RESET leaves its ALU
// by-products and resets nothing; and the interrupt sequence's own sample, taken
// after the vector's taking cleared pending_interrupt, sees only a line raised after
// the acknowledge and before the sequence's last access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface_rules.h"

using namespace m68k_bench;

namespace {

constexpr uint32_t at = 0x1000;
constexpr uint32_t ssp = 0x8000;

}  // namespace

TEST(SystemRules, PrivilegedInstructionsInUserModeTrapBeforeAnyAccessOrCycle) {
    const struct {
        const char* name;
        std::vector<uint16_t> words;
    } rows[] = {
        {"RTE", {0x4E73}},
        {"STOP #0x2700", {0x4E72, 0x2700}},
        {"RESET", {0x4E70}},
        {"MOVE.W D0,SR", {0x46C0}},
        {"MOVE.W (A0),SR", {0x46D0}},
        {"ANDI #0xFFFF,SR", {0x027C, 0xFFFF}},
        {"ORI #0x2000,SR", {0x007C, 0x2000}},
        {"EORI #0x2000,SR", {0x0A7C, 0x2000}},
        {"MOVE A0,USP", {0x4E60}},
        {"MOVE USP,A0", {0x4E68}},
    };
    bench b;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        b.reset();
        for (size_t i = 0; i < row.words.size(); i++) b.poke_word(at + 2 * uint32_t(i), row.words[i]);
        b.poke_long(0x20, 0x5000);
        nops(b, 0x5000, 0x10);
        m68000_device& c = *b.cpu;
        c.sr = 0x0015;
        c.regs[8] = 0x3000;
        c.regs[15] = 0x4000;
        c.regs[16] = ssp;
        b.boundary_at(at);
        c.cycles = 34;
        c.run();
        EXPECT_EQ(c.cycles_owed, 0) << "the violation's 34 cycles and nothing more";
        ASSERT_EQ(b.log.size(), 7u) << "the violation's accesses only";
        EXPECT_TRUE(b.log[0].write);
        EXPECT_EQ(b.log[0].address, ssp - 2);
        EXPECT_EQ(b.log[0].data, uint16_t(at)) << "the privileged instruction's own address";
        EXPECT_EQ(b.log[1].data, 0x0015);
        EXPECT_EQ(b.log[3].address, 0x20u);
        EXPECT_EQ(c.regs[15], 0x4000u);
        EXPECT_EQ(c.regs[8], 0x3000u);
        EXPECT_EQ(c.sr, 0x2015);
    }
}

TEST(SystemRules, ResetLeavesItsAluStepsAndChangesNothingElse) {
    bench b;
    for (uint16_t sr : {uint16_t(0x2700), uint16_t(0x2710), uint16_t(0x271F), uint16_t(0x2000)}) {
        SCOPED_TRACE(sr);
        b.reset();
        b.poke_word(at, 0x4E70);
        nops(b, at + 2, 0x10);
        m68000_device& c = *b.cpu;
        c.sr = sr;
        c.alu_flags = 0x0B;
        c.alu_result = 0x1234;
        for (int i = 0; i < 16; i++) c.regs[i] = 0x01010101u * uint32_t(i);
        c.regs[16] = ssp;
        b.boundary_at(at);
        c.cycles = 132;
        c.run();
        EXPECT_EQ(c.cycles_owed, 0) << "132 cycles";
        ASSERT_EQ(b.log.size(), 1u);
        EXPECT_EQ(b.log[0].address, at + 4);
        EXPECT_EQ(c.alu_flags, (sr & 0x10) | 0x04);
        EXPECT_EQ(c.alu_result, 0);
        EXPECT_EQ(c.micro_cond, 1u);
        EXPECT_EQ(c.sr, sr);
        for (int i = 0; i < 16; i++) EXPECT_EQ(c.regs[i], 0x01010101u * uint32_t(i)) << i;
        EXPECT_EQ(c.regs[16], ssp);
    }
}

// A level-6 interrupt from the NOP at 0x1000 to NOPs at 0x6000; an edge on line 7 is
// made behind each access of the sequence. Behind the first write or the acknowledge,
// the vector's taking clears what it made pending, and nothing takes it again before
// the mask changes; behind the later accesses the sequence's own sample (before its
// last access) takes it, so level 7 follows at once and stacks the handler's address;
// behind the last access it waits for the handler's first instruction.
TEST(InterruptSequenceRules, ItsSampleSeesOnlyALineRaisedAfterTheVectorIsTaken) {
    constexpr uint32_t handler6 = 0x6000, handler7 = 0x7000;
    const struct {
        size_t behind;  // access of the sequence (1-8)
        bool taken;
        uint32_t stacked;
    } rows[] = {{1, false, 0},       {2, false, 0},       {3, true, handler6},     {4, true, handler6},
                {5, true, handler6}, {6, true, handler6}, {7, true, handler6}, {8, true, handler6 + 2}};
    bench b;
    for (const auto& row : rows) {
        SCOPED_TRACE("edge behind access " + std::to_string(row.behind));
        b.reset();
        nops(b, at, 0x10);
        nops(b, handler6, 0x40);
        nops(b, handler7, 0x10);
        b.poke_word(0xFFFFFC, 0x0040);
        b.poke_word(0xFFFFFE, 0x0041);
        b.poke_long(0x100, handler6);
        b.poke_long(0x104, handler7);
        m68000_device& c = *b.cpu;
        c.sr = 0x2000;
        c.regs[16] = ssp;
        b.boundary_at(at);
        c.set_input_line(6, 1);
        // The NOP and the sequence up to the access, in one slice that ends behind it.
        c.cycles = int32_t(4 + 6 + 4 * row.behind + (row.behind >= 3 ? 4 : 0) + (row.behind >= 8 ? 2 : 0));
        c.run();
        ASSERT_EQ(b.log.size(), 1 + row.behind);
        ASSERT_EQ(c.state, state_interrupt);
        ASSERT_EQ(c.substate, 2 * row.behind);
        c.set_input_line(7, 1);
        c.set_input_line(7, 0);
        b.run_cycles(200, 200);
        size_t second = 0;
        for (size_t i = 0, n = 0; i < b.log.size(); i++)
            if (!b.log[i].write && b.log[i].status == 0x1B && ++n == 2) second = i;
        EXPECT_EQ(acknowledge_count(b.log), row.taken ? 2u : 1u);
        EXPECT_EQ(c.level7_latch, row.taken ? 0u : 1u);
        if (!row.taken) continue;
        ASSERT_GE(second, 1u) << "no second acknowledge";
        ASSERT_LT(second + 2, b.log.size()) << "the stacked frame is not in the log";
        EXPECT_EQ(acknowledged_level(b.log, second), 7u);
        EXPECT_EQ(uint32_t(b.log[second + 2].data) << 16 | b.log[second - 1].data, row.stacked);
        EXPECT_EQ(b.log[second + 1].data, 0x2600) << "the level-6 handler's status word";
    }
}
