// Scc and DBcc: the values the condition test leaves in micro_cond, the two paths of
// Scc on a register with their splits and cycles, the register walk of the memory
// forms' false path, a write that ends the slice exactly, the counter's three
// outcomes with their flags and cycles, and the odd target.
#include "unary_fixture.h"

using namespace m68k_unary_test;

namespace {

class Scc : public unary_fixture {};

// CS, EQ, VS and MI leave the flag's own bit when they hold, the others 1.
TEST_F(Scc, ConditionValueInMicroCond) {
    struct row {
        uint16_t opcode;
        uint16_t ccr;
        uint32_t micro_cond;
        uint8_t byte;
    } rows[] = {
        {0x55C3, 0x01, 1, 0xFF}, {0x57C3, 0x04, 4, 0xFF}, {0x59C3, 0x02, 2, 0xFF}, {0x5BC3, 0x08, 8, 0xFF},
        {0x52C3, 0x00, 1, 0xFF}, {0x52C3, 0x01, 0, 0x00}, {0x5CC3, 0x0A, 1, 0xFF}, {0x5DC3, 0x08, 1, 0xFF},
        {0x5EC3, 0x04, 0, 0x00}, {0x5FC3, 0x04, 1, 0xFF}, {0x5FC3, 0x0A, 0, 0x00}, {0x50C3, 0x00, 1, 0xFF},
        {0x51C3, 0x1F, 0, 0x00},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.opcode << " ccr " << r.ccr);
        place({r.opcode, 0x4E71}, uint16_t(0x2700 | r.ccr));
        cpu().regs[3] = 0x12345655;
        EXPECT_EQ(run().cycles, r.byte ? 6 : 4);
        EXPECT_EQ(cpu().micro_cond, r.micro_cond);
        EXPECT_EQ(cpu().regs[3], 0x12345600u | r.byte);
        EXPECT_EQ(cpu().sr, 0x2700 | r.ccr);
        EXPECT_EQ(cpu().alu_flags, (r.ccr & 0x10) | (r.byte ? 0x08 : 0x04));
    }
}

// The true path parks prefetch_addr on addr_temp during its prefetch and writes the
// register after it; the false path clears the byte before it.
TEST_F(Scc, RegisterFormSplitAtThePrefetch) {
    place({0x52C3, 0x4E71});  // SHI D3, C and Z clear: true
    cpu().regs[3] = 0x11223344;
    cpu().addr_temp = 0x00ABCDE0;
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().substate, 4);
    EXPECT_EQ(cpu().prefetch_addr, 0x00ABCDE0u);
    EXPECT_EQ(cpu().regs[3], 0x11223344u);
    EXPECT_EQ(cpu().ird, 0x52C3);
    EXPECT_EQ(call(10), 8);
    EXPECT_EQ(cpu().regs[3], 0x112233FFu);
    EXPECT_EQ(cpu().prefetch_addr, cpu().pc + 2);

    place({0x52C3, 0x4E71}, 0x2704);  // Z set: false
    cpu().regs[3] = 0x11223344;
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().substate, 2);
    EXPECT_EQ(cpu().regs[3], 0x11223300u);

    place({0x50C3, 0x4E71});  // ST with 5 cycles: runs to its end at -1
    EXPECT_EQ(call(5), -1);
    EXPECT_EQ(cpu().substate, 0);
}

// The memory forms' false path makes one step of the register walk on alu_aux.
TEST_F(Scc, FalsePathWalksTheRegisterMask) {
    struct row {
        uint16_t opcode;
        uint16_t aux_in, aux_out;
        uint32_t reg_index;
    } rows[] = {
        {0x51D0, 0x8000, 0x0000, 16},  // SF (A0): bit 15 names the active stack pointer
        {0x51D0, 0x0003, 0x0002, 0},
        {0x51D0, 0x0006, 0x0004, 1},
        {0x51D0, 0x0000, 0x0000, 0},
        {0x50D0, 0x0003, 0x0003, 9},   // ST (A0): the true path leaves both
    };
    for (const row& r : rows) {
        place({r.opcode, 0x4E71});
        cpu().regs[8] = 0x3000;
        cpu().alu_aux = r.aux_in;
        cpu().reg_index = 9;
        run();
        EXPECT_EQ(cpu().alu_aux, r.aux_out);
        EXPECT_EQ(cpu().reg_index, r.reg_index);
        EXPECT_EQ(b.peek(0x3000), r.opcode == 0x50D0 ? 0xFF : 0x00);
    }
}

// Both paths read the operand first; a budget that ends at the write leaves only the
// ending, which the next slice makes without a cycle and without a second write.
TEST_F(Scc, WriteEndsTheSliceExactly) {
    place({0x57E8, 0x0001, 0x4E71}, 0x2704);  // SEQ (1,A0), odd: the low lane
    cpu().regs[8] = 0x3000;
    b.poke(0x3001, 0x12);
    EXPECT_EQ(call(16), 0);
    EXPECT_EQ(cpu().substate, 8);
    EXPECT_EQ(call(10), 10);
    EXPECT_EQ(cpu().substate, 0);
    ASSERT_EQ(b.log.size(), 4u);
    EXPECT_FALSE(b.log[1].write);
    EXPECT_EQ(b.log[1].lanes, 0x00FF);
    EXPECT_TRUE(b.log[3].write);
    EXPECT_EQ(b.log[3].data, 0xFFFF);
    EXPECT_EQ(b.log[3].lanes, 0x00FF);
    EXPECT_EQ(b.peek(0x3001), 0xFF);
}

class Dbcc : public unary_fixture {};

// The three outcomes: condition true (no decrement), branch taken, counter run out.
TEST_F(Dbcc, CounterOutcomesFlagsAndCycles) {
    struct row {
        uint16_t opcode;
        uint16_t ccr;
        uint32_t counter;
        uint32_t after;
        uint32_t pc;  // of the next instruction
        int64_t cycles;
        uint16_t alu_flags;
        uint32_t micro_cond;
    } rows[] = {
        {0x51C8, 0x00, 0x77770000, 0x7777FFFF, code + 4, 14, 0x08, 4},
        {0x51C8, 0x00, 0x77770001, 0x77770000, code + 2 + 0x10, 10, 0x15, 0},
        {0x51C8, 0x00, 0x77778000, 0x77777FFF, code + 2 + 0x10, 10, 0x13, 0},
        {0x51C8, 0x10, 0x77770002, 0x77770001, code + 2 + 0x10, 10, 0x11, 0},
        {0x51C8, 0x00, 0x77778001, 0x77778000, code + 2 + 0x10, 10, 0x19, 0},
        {0x57C8, 0x04, 0x77770005, 0x77770005, code + 4, 12, 0x1F, 4},  // DBEQ, Z set: true
        {0x57C8, 0x00, 0x77770005, 0x77770004, code + 2 + 0x10, 10, 0x11, 0},
        {0x5FC8, 0x06, 0x77770005, 0x77770005, code + 4, 12, 0x1F, 1},  // DBLE, Z set
        {0x50C8, 0x00, 0x77770000, 0x77770000, code + 4, 12, 0x1F, 1},  // DBT never decrements
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.opcode << " " << r.counter);
        place({r.opcode, 0x0010, 0x4E71}, uint16_t(0x2700 | r.ccr));
        b.poke_word(code + 2 + 0x10, 0x4E71);
        cpu().regs[0] = r.counter;
        cpu().alu_flags = 0x1F;  // the condition-true path leaves it
        const m68k_bench::bench::outcome o = run();
        EXPECT_EQ(o.cycles, r.cycles);
        EXPECT_EQ(cpu().regs[0], r.after);
        EXPECT_EQ(cpu().pc - 2, r.pc);
        EXPECT_EQ(cpu().alu_flags, r.alu_flags);
        EXPECT_EQ(cpu().micro_cond, r.micro_cond);
        EXPECT_EQ(cpu().sr, 0x2700 | r.ccr);
    }
}

// The target is read before the counter decides: an odd one faults on both
// condition-false outcomes (10 cycles, register unchanged), never on the true path.
TEST_F(Dbcc, OddTarget) {
    for (uint32_t counter : {0u, 5u}) {
        place({0x51C8, 0x0011, 0x4E71});
        cpu().regs[0] = counter;
        EXPECT_EQ(call(100), 90);
        EXPECT_EQ(cpu().state, state_address_error);
        EXPECT_EQ(cpu().regs[0], counter);
        EXPECT_EQ(cpu().bus_addr, code + 2 + 0x11);
        EXPECT_EQ(cpu().pc, code + 4);
    }
    place({0x50C8, 0x0011, 0x4E71});
    EXPECT_EQ(run().cycles, 12);
    EXPECT_EQ(cpu().pc - 2, code + 4);
}

// The internal cycles have no split test: the next access is made, the slice ends
// after it.
TEST_F(Dbcc, InternalCyclesRunIntoTheNextAccess) {
    place({0x51C8, 0x0010, 0x4E71});  // DBF: false
    cpu().regs[0] = 3;
    EXPECT_EQ(call(2), -4);
    EXPECT_EQ(cpu().substate, 2);
    place({0x50C8, 0x0010, 0x4E71});  // DBT: true
    EXPECT_EQ(call(3), -5);
    EXPECT_EQ(cpu().substate, 8);
}

}  // namespace
