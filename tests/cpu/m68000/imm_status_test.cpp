// ORI, ANDI and EORI to CCR and SR: the bits each form can change, the word the ALU
// leaves, the second read of the next opcode and the timing around it, the privilege
// check, the stack pointer and interrupt mask that follow a new status register at
// once, and the trace bit.
#include "imm_fixture.h"

using namespace m68k_imm_test;

namespace {

class ImmStatus : public imm_fixture {};

// The CCR forms change the five flags only: T, S and the mask stay, bits 5-7 end 0;
// ORI and EORI combine the low bytes, ANDI the whole words.
TEST_F(ImmStatus, CcrFormsChangeOnlyTheFlags) {
    struct row {
        const char* what;
        uint16_t opc, imm, sr_in, sr_out, alu_result;
    } rows[] = {
        {"ORI #0x00FF", 0x003C, 0x00FF, 0x2305, 0x231F, 0x00FF},
        {"ORI #0xFF00: the high byte never reaches sr", 0x003C, 0xFF00, 0x2305, 0x2305, 0x0005},
        {"ANDI #0x0000", 0x023C, 0x0000, 0x271F, 0x2700, 0x0000},
        {"ANDI #0xFFFF keeps everything", 0x023C, 0xFFFF, 0x2715, 0x2715, 0x2715},
        {"ANDI #0x00FF: the AND of the whole words", 0x023C, 0x00FF, 0x2715, 0x2715, 0x0015},
        {"EORI #0x0001 flips C", 0x0A3C, 0x0001, 0x2715, 0x2714, 0x0014},
        {"EORI #0x00E0: bits 5-7 dropped", 0x0A3C, 0x00E0, 0x2700, 0x2700, 0x00E0},
        {"EORI #0x001F in user mode", 0x0A3C, 0x001F, 0x000A, 0x0015, 0x0015},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        place({r.opc, r.imm, 0x4E71, 0x1234}, r.sr_in);
        EXPECT_EQ(run().cycles, 20);
        EXPECT_EQ(cpu().sr, r.sr_out);
        EXPECT_EQ(cpu().alu_result, r.alu_result);
        EXPECT_EQ(cpu().alu_flags, r.sr_out) << "alu_flags takes the whole new sr";
        EXPECT_EQ(cpu().sp_index, (r.sr_in & 0x2000) ? 16u : 15u);
        EXPECT_EQ(cpu().state, state_nop);
    }
}

// Three program reads: the next opcode, the same word again 8 cycles later, then the
// word behind it; the next instruction decodes the word of the second read.
TEST_F(ImmStatus, ReadsTheNextOpcodeTwice) {
    for (uint16_t opc : {uint16_t(0x003C), uint16_t(0x027C), uint16_t(0x0A7C)}) {
        SCOPED_TRACE(opc);
        place({opc, uint16_t(opc == 0x027C ? 0xFFFF : 0x0000), 0x4E71, 0x1234});
        run();
        ASSERT_EQ(b.log.size(), 3u);
        const uint32_t at[] = {code + 4, code + 4, code + 6};
        const int64_t when[] = {0, 12, 16};
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(b.log[size_t(i)].status, 0x12);
            EXPECT_EQ(b.log[size_t(i)].address, at[i]);
            EXPECT_EQ(b.log[size_t(i)].when, when[i]);
        }
        EXPECT_EQ(cpu().ird, 0x4E71);
        EXPECT_EQ(cpu().irc, 0x1234);
        EXPECT_EQ(cpu().alu_aux, 0x4E71);
        EXPECT_EQ(cpu().pc, code + 6);
        EXPECT_EQ(cpu().prefetch_addr, code + 8);
    }
}

// Split behind the first read the state has not touched sr; behind the second the new
// sr (and in the SR forms its stack pointer) is in place. The internal cycles carry no
// split: a budget they exhaust still reaches the second read.
TEST_F(ImmStatus, SplitsAroundTheNewStatusRegister) {
    for (uint16_t opc : {uint16_t(0x023C), uint16_t(0x027C)}) {
        SCOPED_TRACE(opc);
        place({opc, 0xDFE0, 0x4E71, 0x4E71}, 0x271F);
        EXPECT_EQ(call(4), 0);
        EXPECT_EQ(cpu().substate, 2);
        EXPECT_EQ(cpu().sr, 0x271F);
        EXPECT_EQ(call(2), -10) << "8 internal cycles and the second read";
        EXPECT_EQ(cpu().substate, 4);
        EXPECT_EQ(cpu().sr, opc == 0x023C ? 0x2700 : 0x0700);
        EXPECT_EQ(cpu().sp_index, opc == 0x023C ? 16u : 15u);
        EXPECT_EQ(call(10), 6);
        EXPECT_EQ(cpu().substate, 0);
    }
}

// The SR forms keep only the bits that exist (T, S, the mask, the flags).
TEST_F(ImmStatus, SrFormsKeepTheImplementedBits) {
    place({0x007C, 0x58E0, 0x4E71, 0x4E71});
    EXPECT_EQ(run().cycles, 20);
    EXPECT_EQ(cpu().sr, 0x2700);
    EXPECT_EQ(cpu().alu_result, 0x7FE0);
    EXPECT_EQ(cpu().alu_flags, 0x2700);
    place({0x0A7C, 0x0015, 0x4E71, 0x4E71}, 0x2304);
    run();
    EXPECT_EQ(cpu().sr, 0x2311);
}

// In user mode the check comes first: no access, no cycle, nothing changed, and the
// privilege violation (34 cycles) stacks the opcode's address.
TEST_F(ImmStatus, SrFormsInUserModeTrapBeforeAnyAccess) {
    for (uint16_t opc : {uint16_t(0x007C), uint16_t(0x027C), uint16_t(0x0A7C)}) {
        SCOPED_TRACE(opc);
        place({opc, 0xFFFF, 0x4E71, 0x4E71}, 0x0015);
        cpu().data_temp = 0x11112222;
        EXPECT_EQ(call(50), 50);
        EXPECT_EQ(cpu().state, state_privilege_violation);
        EXPECT_TRUE(b.log.empty());
        EXPECT_EQ(cpu().sr, 0x0015);
        EXPECT_EQ(cpu().pc, code + 2);
        EXPECT_EQ(cpu().prefetch_addr, code + 4);
        EXPECT_EQ(cpu().data_temp, 0x11112222u);
        place({opc, 0xFFFF, 0x4E71, 0x4E71}, 0x0015);
        EXPECT_EQ(run().cycles, 34);
        EXPECT_EQ(peek_long(0x5000 - 4), code);
        EXPECT_EQ(b.peek_word(0x5000 - 6), 0x0015);
    }
}

// A new mask counts for this instruction's own interrupt sample: a raised mask shuts
// a pending level out at once, a lowered one lets it in right after the instruction.
TEST_F(ImmStatus, NewMaskCountsForThisInstructionsSample) {
    place({0x007C, 0x0700, 0x4E71, 0x4E71}, 0x2000);
    cpu().set_input_line(3, 1);
    ASSERT_EQ(cpu().pending_interrupt, 0x03000004u);
    run();
    EXPECT_EQ(cpu().sr, 0x2700);
    EXPECT_EQ(cpu().pending_interrupt, 0u);
    EXPECT_EQ(cpu().state, state_nop);

    place({0x027C, 0xF8FF, 0x4E71, 0x4E71}, 0x2700);
    cpu().set_input_line(1, 1);
    ASSERT_EQ(cpu().pending_interrupt, 0u);
    EXPECT_EQ(call(100), 80);
    EXPECT_EQ(cpu().sr, 0x2000);
    EXPECT_EQ(cpu().next_state, 0x01000004u);
    EXPECT_EQ(cpu().state, state_interrupt);
}

// Clearing S selects the user stack pointer at once; the next privileged instruction
// then traps.
TEST_F(ImmStatus, ClearingSupervisorSelectsTheUserStack) {
    place({0x027C, 0xDFFF, 0x007C, 0x0000, 0x4E71}, 0x2700);
    run();
    EXPECT_EQ(cpu().sr, 0x0700);
    EXPECT_EQ(cpu().sp_index, 15u);
    EXPECT_EQ(cpu().regs[16], 0x5000u);
    EXPECT_EQ(cpu().state, state_ori_w_imm_sr);
    EXPECT_EQ(call(50), 50);
    EXPECT_EQ(cpu().state, state_privilege_violation);
}

// T set by an SR form: the next instruction runs, then the trace. T cleared while a
// trace was requested: the trace still follows this instruction. The CCR forms never
// touch T.
TEST_F(ImmStatus, TraceBit) {
    place({0x007C, 0x8000, 0x4E71, 0x4E71});
    run();
    EXPECT_EQ(cpu().sr, 0xA700);
    EXPECT_EQ(cpu().next_state, 5u);
    EXPECT_EQ(cpu().state, state_nop) << "the next instruction runs first";
    call(100);
    EXPECT_EQ(cpu().state, state_trace);

    place({0x0A7C, 0x8000, 0x4E71, 0x4E71}, 0xA700);
    cpu().next_state = 5;
    EXPECT_EQ(call(100), 80);
    EXPECT_EQ(cpu().sr, 0x2700);
    EXPECT_EQ(cpu().state, state_trace);

    place({0x023C, 0x0000, 0x4E71, 0x4E71}, 0xA71F);
    cpu().next_state = 5;
    call(100);
    EXPECT_EQ(cpu().sr, 0xA700);
    EXPECT_EQ(cpu().next_state, 5u);
}

}  // namespace
