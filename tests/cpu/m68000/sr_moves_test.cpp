// MOVE to SR, MOVE to CCR and MOVE from SR: the privilege check, the implemented
// bits, the stack pointer and the pending interrupt that follow a new status word,
// the trace bit, the refill, and the status word stored without a privilege check.
#include "unary_fixture.h"

using namespace m68k_unary_test;

namespace {

class MoveToSr : public unary_fixture {};

// In user mode the check is the first step: no access, no cycle, nothing changed;
// the run loop then starts the privilege violation in the same slice.
TEST_F(MoveToSr, UserModeEntersThePrivilegeViolationBeforeAnyAccess) {
    place({0x46D8, 0x4E71}, 0x0000);  // MOVE (A0)+,SR
    cpu().regs[8] = 0x3000;
    boundary();
    const uint32_t pc = cpu().pc, prefetch = cpu().prefetch_addr;
    EXPECT_EQ(call(50), 50);
    EXPECT_EQ(cpu().state, state_privilege_violation);
    EXPECT_TRUE(b.log.empty());
    EXPECT_EQ(cpu().regs[8], 0x3000u);
    EXPECT_EQ(cpu().pc, pc);
    EXPECT_EQ(cpu().prefetch_addr, prefetch);
    EXPECT_EQ(cpu().sr, 0x0000);
    // Through the run loop the exception takes its 34 cycles and stacks the opcode's address.
    place({0x46FC, 0x2700, 0x4E71}, 0x0000);
    EXPECT_EQ(run().cycles, 34);
    EXPECT_EQ(b.peek_word(0x5000 - 4), 0);
    EXPECT_EQ(b.peek_word(0x5000 - 2), uint16_t(code));
}

// The new word keeps only T, S, the mask and the flags; S picks the stack pointer.
TEST_F(MoveToSr, KeepsTheImplementedBitsAndSelectsTheStackPointer) {
    place({0x46FC, 0xFFFF, 0x4E71});
    EXPECT_EQ(run().cycles, 16);
    EXPECT_EQ(cpu().sr, 0xA71F);
    EXPECT_EQ(cpu().alu_flags, 0xA71F);
    EXPECT_EQ(cpu().sp_index, 16u);
    EXPECT_EQ(cpu().next_state, 5u) << "T set: the trace follows the next instruction";

    place({0x46FC, 0x0000, 0x4E71});
    run();
    EXPECT_EQ(cpu().sr, 0x0000);
    EXPECT_EQ(cpu().sp_index, 15u);
    EXPECT_EQ(cpu().regs[16], 0x5000u) << "the supervisor stack pointer keeps its value";

    // (A7)+ steps the supervisor stack pointer, the active one when the address is formed.
    place({0x46DF, 0x4E71});
    b.poke_word(0x5000, 0x0000);
    run();
    EXPECT_EQ(cpu().regs[16], 0x5002u);
    EXPECT_EQ(cpu().regs[15], 0x4000u);
    EXPECT_EQ(cpu().sp_index, 15u);
}

// Lowering the mask under an asserted level takes the interrupt right after this
// instruction, before the next one runs.
TEST_F(MoveToSr, NewlyUnmaskedInterruptIsTakenNext) {
    place({0x46FC, 0x2000, 0x4E71});
    cpu().set_input_line(3, 1);
    EXPECT_EQ(cpu().pending_interrupt, 0u) << "masked at 7";
    const int32_t left = call(16);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(cpu().substate, 6) << "split at the ending's prefetch";
    EXPECT_EQ(call(10), 10);
    EXPECT_EQ(cpu().pending_interrupt, 0x03000004u);
    EXPECT_EQ(cpu().next_state, 0x03000004u);
    EXPECT_EQ(cpu().state, state_interrupt);

    // The level-7 latch is taken whatever the mask.
    place({0x46FC, 0x2700, 0x4E71});
    cpu().set_input_line(7, 1);
    EXPECT_EQ(call(100), 84);
    EXPECT_EQ(cpu().pending_interrupt, 0x07000004u);
    EXPECT_EQ(cpu().state, state_interrupt);
}

// A level asserted while the state waits at its source read is judged by the old
// mask; the load that follows masks it again, so it is not taken.
TEST_F(MoveToSr, MaskRaisedAfterASplitAtTheSourceRead) {
    place({0x46D0, 0x4E71}, 0x2000);  // MOVE (A0),SR
    cpu().regs[8] = 0x3000;
    b.poke_word(0x3000, 0x2300);
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().substate, 2);
    EXPECT_EQ(cpu().sr, 0x2000) << "nothing loaded before the read has passed";
    cpu().set_input_line(3, 1);
    EXPECT_EQ(cpu().pending_interrupt, 0x03000004u);
    int32_t used = 4;
    while (cpu().substate) used += 100 - call(100);
    EXPECT_EQ(used, 16);
    EXPECT_EQ(cpu().sr, 0x2300);
    EXPECT_EQ(cpu().pending_interrupt, 0u);
    EXPECT_EQ(cpu().next_state, 0u);
    EXPECT_EQ(cpu().state, state_nop);
}

// A trace already requested when the instruction starts is taken after it, even when
// the new word clears T.
TEST_F(MoveToSr, TraceRequestedBeforeStays) {
    place({0x46FC, 0x2700, 0x4E71}, 0xA700);
    cpu().next_state = 5;
    EXPECT_EQ(call(100), 84);
    EXPECT_EQ(cpu().sr, 0x2700);
    EXPECT_EQ(cpu().state, state_trace);
}

// Every load reads the next instruction's first word again before the prefetch of the
// word after it, and decodes the word the refill returned.
TEST_F(MoveToSr, RefillRereadsTheNextOpcode) {
    for (uint16_t opcode : {uint16_t(0x46C0), uint16_t(0x44C0)}) {  // MOVE D0,SR / MOVE D0,CCR
        place({opcode, 0x4E71, 0x1234});
        cpu().regs[0] = 0x2700;
        EXPECT_EQ(run().cycles, 12);
        ASSERT_EQ(b.log.size(), 2u);
        EXPECT_EQ(b.log[0].address, code + 2);
        EXPECT_EQ(b.log[1].address, code + 4);
        EXPECT_EQ(cpu().ird, 0x4E71);
        EXPECT_EQ(cpu().irc, 0x1234);
        EXPECT_EQ(cpu().alu_aux, 0x4E71) << "the word in irc before the refill";
    }
}

class MoveToCcr : public unary_fixture {};

TEST_F(MoveToCcr, LoadsOnlyTheFlags) {
    place({0x44FC, 0xFFFF, 0x4E71}, 0xA700);
    EXPECT_EQ(run().cycles, 16);
    EXPECT_EQ(cpu().sr, 0xA71F);
    EXPECT_EQ(cpu().alu_flags, 0xA71F);

    place({0x44C0, 0x4E71}, 0x0015);  // user mode: not privileged
    cpu().regs[0] = 0xFFFFFFE0;
    EXPECT_EQ(run().cycles, 12);
    EXPECT_EQ(cpu().sr, 0x0000);
    EXPECT_EQ(cpu().regs[0], 0xFFFFFFE0u);
}

// (d16,PC) reads its source through the program space; 0xFFFE addresses the opcode.
TEST_F(MoveToCcr, PcRelativeSourceIsAProgramRead) {
    place({0x44FA, 0xFFFE, 0x4E71});
    EXPECT_EQ(run().cycles, 20);
    ASSERT_GE(b.log.size(), 2u);
    EXPECT_EQ(b.log[1].status, 0x12);
    EXPECT_EQ(b.log[1].address, code);
    EXPECT_EQ(cpu().sr & 0x1F, 0x44FA & 0x1F);
}

class MoveFromSr : public unary_fixture {};

TEST_F(MoveFromSr, StoresTheWholeWordWithoutAPrivilegeCheck) {
    // Read, prefetch, write; alu_flags the word's test.
    place({0x40D0, 0x4E71}, 0x2010);
    cpu().regs[8] = 0x3000;
    EXPECT_EQ(run().cycles, 12);
    ASSERT_EQ(b.log.size(), 3u);
    EXPECT_FALSE(b.log[0].write);
    EXPECT_EQ(b.log[0].address, 0x3000u);
    EXPECT_EQ(b.log[1].status, 0x12);
    EXPECT_TRUE(b.log[2].write);
    EXPECT_EQ(b.log[2].data, 0x2010);
    EXPECT_EQ(cpu().alu_flags, 0x10);
    EXPECT_EQ(cpu().alu_result, 0x2010);

    place({0x40D0, 0x4E71}, 0x0000);  // user mode
    cpu().regs[8] = 0x3000;
    b.poke_word(0x3000, 0xFFFF);
    EXPECT_EQ(run().cycles, 12);
    EXPECT_EQ(b.peek_word(0x3000), 0x0000);
    EXPECT_EQ(cpu().alu_flags, 0x04);

    place({0x40D0, 0x4E71}, 0xA700);
    cpu().regs[8] = 0x3000;
    run();
    EXPECT_EQ(b.peek_word(0x3000), 0xA700);
    EXPECT_EQ(cpu().alu_flags, 0x08);
    EXPECT_EQ(cpu().next_state, 5u);

    // SR,Dn: bits 16-31 kept, 6 cycles, alu_flags and alu_result left alone.
    place({0x40C3, 0x4E71}, 0x2704);
    cpu().regs[3] = 0x12345678;
    cpu().alu_flags = 0x1B;
    cpu().alu_result = 0x4321;
    EXPECT_EQ(run().cycles, 6);
    EXPECT_EQ(cpu().regs[3], 0x12342704u);
    EXPECT_EQ(cpu().alu_flags, 0x1B);
    EXPECT_EQ(cpu().alu_result, 0x4321);
}

}  // namespace
