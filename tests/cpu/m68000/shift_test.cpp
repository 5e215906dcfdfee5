// The shifts and rotates against a bit-serial model that this test computes one bit at
// a time from the operation rules: every operation and size, every register count
// from 0 to 63 (with junk above bit 5 of the count register) and every immediate count
// 1-8, over operands at the edges, with X clear and set; the memory forms by one bit;
// the cycles; and the state a split at the prefetch or an odd prefetch leaves.
#include <cstdio>

#include "logic_fixture.h"
#include "shift_model.h"

using namespace m68k_logic_test;
using namespace m68k_shift_model;

namespace {

const uint32_t operands[] = {0x00000000, 0x00000001, 0x00000080, 0x00000081, 0x00000040, 0x000000C0,
                             0x00008000, 0x00004000, 0x0000C001, 0x00010000, 0x40000000, 0x80000000,
                             0x80000001, 0x7FFFFFFF, 0xFFFFFFFF, 0x12345678, 0xA5C3F00F, 0x0000FF00};

class Shift : public logic_fixture {
protected:
    int failed = 0;

    // Runs the register form on D0 (count in D1 or in the opcode) and compares it with
    // the model; bits of D0 outside the size must stay.
    void check_register(op o, int size, uint32_t v, uint32_t count_source, bool count_register, uint16_t ccr) {
        const int q = count_register ? 1 : int(count_source & 7);
        place({register_opcode(o, size, count_register, q, 0)}, uint16_t(0x2700 | ccr));
        m68000_device& c = cpu();
        c.regs[0] = v;
        c.regs[1] = count_source;
        boundary();
        const int32_t used = 10000 - call(10000);
        const int n = count_register ? int(count_source & 63) : (q == 0 ? 8 : q);
        const model_result m = model(o, size, v, n, ccr);
        const uint32_t mask = size == 4 ? 0xFFFFFFFFu : size == 2 ? 0xFFFFu : 0xFFu;
        const uint32_t want = (v & ~mask) | m.value;
        const bool ok = c.regs[0] == want && (c.sr & 0x1F) == m.sr && (c.sr & 0xFFE0) == 0x2700 &&
                        c.alu_flags == m.alu_flags && used == m.cycles && c.regs[1] == count_source &&
                        c.substate == 0;
        if (!ok && ++failed <= 20)
            ADD_FAILURE() << op_names[o] << "." << "?BW?L"[size] << " by " << n << " of " << std::hex << v << " ccr "
                          << ccr << ": D0 " << c.regs[0] << " want " << want << ", sr " << (c.sr & 0x1F) << " want "
                          << m.sr << ", alu_flags " << c.alu_flags << " want " << m.alu_flags << std::dec
                          << ", cycles " << used << " want " << m.cycles;
    }
};

TEST_F(Shift, EveryRegisterCountAgainstTheBitSerialModel) {
    for (int o = asl; o <= roxr; o++)
        for (int size : {1, 2, 4})
            for (int n = 0; n < 64; n++)
                for (uint32_t v : operands)
                    for (uint16_t ccr : {0x0F, 0x1F}) check_register(op(o), size, v, 0xA5A5A5C0u | uint32_t(n), true, ccr);
    EXPECT_EQ(failed, 0);
}

TEST_F(Shift, EveryImmediateCountAgainstTheBitSerialModel) {
    for (int o = asl; o <= roxr; o++)
        for (int size : {1, 2, 4})
            for (int q = 0; q < 8; q++)
                for (uint32_t v : operands)
                    for (uint16_t ccr : {0x02, 0x1D}) check_register(op(o), size, v, uint32_t(q), false, ccr);
    EXPECT_EQ(failed, 0);
}

// The Parts' examples by name.
TEST_F(Shift, WorkedExamples) {
    struct {
        const char* what;
        op o;
        int size;
        uint32_t v;
        int n;
        uint16_t ccr_in;
        uint32_t result;
        uint16_t ccr_out;
        int cycles;
    } examples[] = {
        {"LSL.B by 9 of 0x81", lsl, 1, 0x81, 9, 0x00, 0x00, 0x04, 24},
        {"ASR.B by 63 of 0x80", asr, 1, 0x80, 63, 0x00, 0xFF, 0x19, 132},
        {"ASL.L by 63 of 1", asl, 4, 1, 63, 0x00, 0, 0x06, 134},
        {"ASL.B by 2 of 0x40", asl, 1, 0x40, 2, 0x00, 0x00, 0x17, 10},
        {"ASL.B by 1 of 0x01 clears a V set before", asl, 1, 0x01, 1, 0x02, 0x02, 0x00, 8},
        {"ROR.B by 1 of 0x01 leaves X clear", ror, 1, 0x01, 1, 0x00, 0x80, 0x09, 8},
        {"ROXL.L by 33 gives back the operand and X", roxl, 4, 0x12345678, 33, 0x10, 0x12345678, 0x11, 74},
        {"LSR.L by 0 of bit 16: Z clear", lsr, 4, 0x00010000, 0, 0x04, 0x00010000, 0x00, 8},
        {"ROXR.W by 0: C takes X", roxr, 2, 0x8000, 0, 0x10, 0x8000, 0x19, 6},
        {"ROL.W by 20 is ROL.W by 4", rol, 2, 0x1234, 20, 0x00, 0x2341, 0x01, 46},
    };
    for (const auto& e : examples) {
        const model_result m = model(e.o, e.size, e.v, e.n, e.ccr_in);
        ASSERT_EQ(m.value, e.result) << e.what;
        ASSERT_EQ(m.sr, e.ccr_out) << e.what;
        ASSERT_EQ(m.cycles, e.cycles) << e.what;
        check_register(e.o, e.size, e.v, uint32_t(e.n), true, e.ccr_in);
    }
    EXPECT_EQ(failed, 0);
}

// The count register is read before the shift when it is also the operand.
TEST_F(Shift, CountRegisterIsTheOperand) {
    place({0xE369});  // LSL.W D1,D1
    cpu().regs[1] = 0x00010003;
    boundary();
    run();
    EXPECT_EQ(cpu().regs[1], 0x00010018u);
}

// The memory forms move a word by one bit: all five flags, ROL and ROR leaving sr's
// X alone while alu_flags' X equals C.
TEST_F(Shift, MemoryFormsByOneBit) {
    const uint16_t words[] = {0x0000, 0x0001, 0x8000, 0x4000, 0xC000, 0x8001, 0x7FFF, 0xFFFF, 0x1234};
    for (int o = asl; o <= roxr; o++)
        for (uint16_t w : words)
            for (uint16_t ccr : {0x0F, 0x1F}) {
                place({memory_opcode(op(o), 0x12)}, uint16_t(0x2700 | ccr));  // (A2)
                cpu().regs[10] = 0x2000;
                b.poke_word(0x2000, w);
                boundary();
                const int32_t used = 100 - call(100);
                const model_result m = model(op(o), 2, w, 1, ccr);
                const uint16_t alu_x = (o == rol || o == ror) ? uint16_t((m.sr & 1) ? 0x10 : 0) : uint16_t(m.sr & 0x10);
                EXPECT_EQ(b.peek_word(0x2000), m.value) << op_names[o] << " " << std::hex << w;
                EXPECT_EQ(cpu().sr, uint16_t(0x2700 | m.sr)) << op_names[o] << " " << std::hex << w;
                EXPECT_EQ(cpu().alu_flags, uint16_t(alu_x | (m.sr & 0x0F))) << op_names[o] << " " << std::hex << w;
                EXPECT_EQ(used, 12);
            }
}

// The Parts' memory examples: the flags as alu_flags holds them.
TEST_F(Shift, MemoryExamples) {
    struct {
        op o;
        uint16_t w, ccr_in, result, flags;
    } examples[] = {
        {asl, 0x8000, 0x00, 0x0000, 0x17}, {asl, 0x4000, 0x00, 0x8000, 0x0A}, {asl, 0xC000, 0x00, 0x8000, 0x19},
        {lsl, 0x4000, 0x00, 0x8000, 0x08}, {lsl, 0x8000, 0x00, 0x0000, 0x15}, {asr, 0x8001, 0x00, 0xC000, 0x19},
        {asr, 0x0001, 0x00, 0x0000, 0x15}, {lsr, 0x8000, 0x00, 0x4000, 0x00}, {lsr, 0xFFFF, 0x00, 0x7FFF, 0x11},
        {roxl, 0x8000, 0x00, 0x0000, 0x15}, {roxl, 0x8000, 0x10, 0x0001, 0x11}, {roxl, 0x0000, 0x10, 0x0001, 0x00},
        {roxr, 0x0001, 0x00, 0x0000, 0x15}, {roxr, 0x0000, 0x10, 0x8000, 0x08}, {ror, 0x0001, 0x00, 0x8000, 0x19},
        {rol, 0x8000, 0x10, 0x0001, 0x11}, {rol, 0x0000, 0x10, 0x0000, 0x04},
    };
    for (const auto& e : examples) {
        place({memory_opcode(e.o, 0x18)}, uint16_t(0x2700 | e.ccr_in));  // (A0)+
        cpu().regs[8] = 0x2000;
        b.poke_word(0x2000, e.w);
        boundary();
        run();
        EXPECT_EQ(b.peek_word(0x2000), e.result) << op_names[e.o] << " " << std::hex << e.w;
        EXPECT_EQ(cpu().alu_flags, e.flags) << op_names[e.o] << " " << std::hex << e.w;
        EXPECT_EQ(cpu().regs[8], 0x2002u);
    }
}

// Stopped at its prefetch a register shift has tested the operand only: sr shows the
// pre-test, Dy is unchanged; the resuming call makes every step.
TEST_F(Shift, SplitAtThePrefetch) {
    place({register_opcode(asl, 4, true, 1, 0)}, 0x2702);  // ASL.L D1,D0
    cpu().regs[0] = 0x00008001;
    cpu().regs[1] = 63;
    boundary();
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().substate, 2);
    EXPECT_EQ(cpu().regs[0], 0x00008001u);
    EXPECT_EQ(cpu().sr & 0x1F, 0x08);  // N of the low word, V and C clear
    EXPECT_EQ(call(4), 4 - 130);
    EXPECT_EQ(cpu().regs[0], 0u);
    EXPECT_EQ(cpu().sr & 0x1F, 0x06);
}

// An odd prefetch address takes the address error after the pre-test: LSL.L by 1 of
// a Dy with only bit 15 set shows N (from the low word), V and C clear, Dy unchanged.
TEST_F(Shift, OddPrefetchAfterThePretest) {
    b.reset();
    const uint16_t opcode = register_opcode(lsl, 4, false, 1, 0);  // LSL.L #1,D0
    b.poke(0x1001, uint8_t(opcode >> 8));
    b.poke(0x1002, uint8_t(opcode));
    m68000_device& c = cpu();
    c.regs[15] = 0x4000;
    c.regs[16] = 0x5000;
    c.regs[0] = 0x00008000;
    c.sr = 0x2703;
    b.boundary_at(0x1001);
    ASSERT_EQ(c.state, state_lsl_l_quick_dn);
    EXPECT_EQ(100 - call(100), 8);
    EXPECT_EQ(c.state, state_address_error);
    EXPECT_EQ(c.sr & 0x1F, 0x08);
    EXPECT_EQ(c.regs[0], 0x00008000u);
}

}  // namespace
