// CMP, CMPA and CMPM: the flag rules over boundary values (register and memory
// sources alike), the difference left in alu_result, CMPA's whole address register
// and sign-extended word source, CMPM's two post-increments and its address errors,
// and where each form samples a pending interrupt around a split at its prefetch.
#include "logic_fixture.h"

using namespace m68k_logic_test;

namespace {

struct compare_case {
    const char* what;
    uint16_t opcode;  // the register form: destination D0 or A0, source D1 or A1
    int size;         // of the source operand
    uint32_t d, s;    // destination register, source value
    uint16_t ccr_in, ccr_out;
    uint16_t alu_result;  // the high word of the difference for a long
    uint16_t alu_flags;
};

const compare_case compare_cases[] = {
    {"CMP.B 0x80 with 0x80, upper bits of Dx set", 0xB001, 1, 0x12345680, 0x80, 0x1F, 0x14, 0x0000, 0x04},
    {"CMP.B 1 from 0: borrow, X kept clear", 0xB001, 1, 0x00000000, 0x01, 0x00, 0x09, 0xFFFF, 0x19},
    {"CMP.B 1 from 0: borrow, X kept set", 0xB001, 1, 0xFFFFFF00, 0x01, 0x10, 0x19, 0xFFFF, 0x19},
    {"CMP.B 1 from 0x80: overflow only", 0xB001, 1, 0x80, 0x01, 0x0F, 0x02, 0x007F, 0x02},
    {"CMP.W 1 from 0x8000: overflow only", 0xB041, 2, 0x8000, 0x0001, 0x00, 0x02, 0x7FFF, 0x02},
    {"CMP.W 0xFFFF from 0x7FFF: N, V and C", 0xB041, 2, 0x7FFF, 0xFFFF, 0x00, 0x0B, 0x8000, 0x1B},
    {"CMP.W equal low words, different high words", 0xB041, 2, 0x1234ABCD, 0x5678ABCD, 0x00, 0x04, 0, 0x04},
    {"CMP.L 1 from 0x00010000: zero high half, Z clear", 0xB081, 4, 0x00010000, 0x00000001, 0x0F, 0x00, 0, 0x04},
    {"CMP.L 1 from 0x80000000: overflow only", 0xB081, 4, 0x80000000, 0x00000001, 0x00, 0x02, 0x7FFF, 0x02},
    {"CMP.L equal", 0xB081, 4, 0xDEADBEEF, 0xDEADBEEF, 0x0B, 0x04, 0, 0x04},
    {"CMP.L equal low halves", 0xB081, 4, 0x00020005, 0x00010005, 0x04, 0x00, 1, 0x00},
    {"CMP.L 1 from 0: borrow through both halves", 0xB081, 4, 0, 1, 0x00, 0x09, 0xFFFF, 0x19},
    {"CMPA.W 0x8000 with 0xFFFF8000: sign-extended, Z", 0xB0C1, 2, 0xFFFF8000, 0x8000, 0x00, 0x04, 0, 0x04},
    {"CMPA.W 0x8000 with 0x00008000: C alone", 0xB0C1, 2, 0x00008000, 0x8000, 0x00, 0x01, 0x0001, 0x11},
    {"CMPA.W ignores the source's high word", 0xB0C1, 2, 0xFFFF8000, 0x12348000, 0x10, 0x14, 0, 0x04},
    {"CMPA.L 0 from 0x00010000: Z clear", 0xB1C1, 4, 0x00010000, 0, 0x00, 0x00, 1, 0x00},
    {"CMPA.L 1 from 0x00010000", 0xB1C1, 4, 0x00010000, 1, 0x04, 0x00, 0, 0x04},
    {"CMPA.L 1 from 0x80000000: overflow only", 0xB1C1, 4, 0x80000000, 1, 0x00, 0x02, 0x7FFF, 0x02},
    {"CMPA.L 1 from 0: C with X in alu_flags, X in sr kept clear", 0xB1C1, 4, 0, 1, 0x00, 0x09, 0xFFFF, 0x19},
};

class Compare : public logic_fixture {
protected:
    // Runs the case with the source in D1 and again from memory at
    // (A2) (a byte at an odd address, read through the low lane).
    void check(const compare_case& k, bool from_memory) {
        const bool to_address = (k.opcode & 0x00C0) == 0x00C0;
        const uint16_t op = from_memory ? uint16_t((k.opcode & 0xFFC0) | 0x12) : k.opcode;
        const uint32_t at = k.size == 1 ? 0x2001 : 0x2000;
        place({op}, uint16_t(0x2700 | k.ccr_in));
        m68000_device& c = cpu();
        uint32_t& dst = to_address ? c.regs[8] : c.regs[0];
        dst = k.d;
        c.regs[1] = k.s;
        c.regs[10] = at;
        if (k.size == 4) b.poke_long(at, k.s);
        else if (k.size == 2) b.poke_word(at, uint16_t(k.s));
        else b.poke(at, uint8_t(k.s));
        const std::map<uint32_t, uint8_t> before = b.memory;
        boundary();
        run();
        const std::string what = std::string(k.what) + (from_memory ? " (memory)" : " (register)");
        EXPECT_EQ(c.sr & 0x1F, k.ccr_out) << what;
        EXPECT_EQ(c.sr & 0xFFE0, 0x2700) << what;
        EXPECT_EQ(to_address ? c.regs[8] : c.regs[0], k.d) << what << ": the destination is not written";
        EXPECT_EQ(writes(), 0) << what;
        EXPECT_EQ(b.memory.bytes(), before) << what;
        EXPECT_EQ(c.alu_result, k.alu_result) << what;
        EXPECT_EQ(c.alu_flags, k.alu_flags) << what;
    }
};

TEST_F(Compare, FlagsOverBoundaryValuesFromRegisterAndMemory) {
    for (const compare_case& k : compare_cases) {
        check(k, false);
        check(k, true);
    }
}

// A byte compare from an odd address reads the low lane, from an even one the high
// lane; neither raises an address error.
TEST_F(Compare, ByteSourceTakesTheLaneOfItsAddress) {
    for (uint32_t at : {0x2000u, 0x2001u}) {
        place({0xB012});  // CMP.B (A2),D0
        cpu().regs[10] = at;
        cpu().regs[0] = 0x5A;
        b.poke_word(0x2000, 0x5AA5);
        boundary();
        run();
        ASSERT_FALSE(b.log.empty());
        EXPECT_EQ(b.log[0].lanes, at & 1 ? 0x00FF : 0xFF00);
        EXPECT_EQ(cpu().sr & 0x0F, at & 1 ? 0x0B : 0x04) << std::hex << at;  // 0x5A - 0xA5 borrows and overflows
    }
}

// CMP.W An,Dx takes the low word of An; CMP.L An,Dx and CMPA.L An,Ax all of it.
TEST_F(Compare, AddressRegisterSourcesBySize) {
    struct {
        uint16_t opcode;
        uint16_t ccr;
    } forms[] = {{0xB049, 0x04}, {0xB089, 0x09}, {0xB1C9, 0x09}};  // CMP.W A1,D0; CMP.L A1,D0; CMPA.L A1,A0
    for (const auto& f : forms) {
        place({f.opcode});
        cpu().regs[0] = cpu().regs[8] = 0x00001234;
        cpu().regs[9] = 0x7FFF1234;
        boundary();
        run();
        EXPECT_EQ(cpu().sr & 0x0F, f.ccr) << std::hex << f.opcode;
    }
}

// CMPA.W (A3)+,A3 compares A3 as the source step left it.
TEST_F(Compare, CmpaSeesItsOwnPostIncrement) {
    place({0xB6DB});
    cpu().regs[11] = 0x2000;
    b.poke_word(0x2000, 0x2002);
    boundary();
    run();
    EXPECT_EQ(cpu().regs[11], 0x2002u);
    EXPECT_EQ(cpu().sr & 0x0F, 0x04);
}

TEST_F(Compare, CmpmStepsBothRegisters) {
    // CMPM.B (A7)+,(A7)+: the source at A7, the destination at A7 + 2, A7 + 4.
    place({0xBF0F});
    b.poke(0x5000, 0x33);
    b.poke(0x5002, 0x33);
    boundary();
    run();
    ASSERT_GE(b.log.size(), 2u);
    EXPECT_EQ(b.log[0].address, 0x5000u);
    EXPECT_EQ(b.log[1].address, 0x5002u);
    EXPECT_EQ(cpu().regs[16], 0x5004u);
    EXPECT_EQ(cpu().sr & 0x0F, 0x04);

    // CMPM.B (A7)+,(A0)+ in user mode: A7 (the user stack pointer) + 2, A0 + 1.
    place({0xB10F}, 0x0000);
    cpu().regs[8] = 0x2001;
    boundary();
    run();
    EXPECT_EQ(cpu().regs[15], 0x4002u);
    EXPECT_EQ(cpu().regs[16], 0x5000u);
    EXPECT_EQ(cpu().regs[8], 0x2002u);

    // CMPM.W (A0)+,(A0)+: the destination is the word after the source.
    place({0xB148});
    cpu().regs[8] = 0x2000;
    b.poke_word(0x2000, 0x0001);  // source
    b.poke_word(0x2002, 0x0000);  // destination
    boundary();
    run();
    EXPECT_EQ(cpu().regs[8], 0x2004u);
    EXPECT_EQ(cpu().sr & 0x0F, 0x09);

    // CMPM.L: equal longs set Z, longs differing only in the high word clear it.
    for (uint32_t dst : {0x12345678u, 0x12355678u}) {
        place({0xB389});  // CMPM.L (A1)+,(A1)+
        cpu().regs[9] = 0x2000;
        b.poke_long(0x2000, 0x12345678);
        b.poke_long(0x2004, dst);
        boundary();
        run();
        EXPECT_EQ(cpu().regs[9], 0x2008u);
        EXPECT_EQ(cpu().sr & 0x04, dst == 0x12345678u ? 0x04 : 0x00);
        EXPECT_EQ(writes(), 0);
    }
}

// CMPM.W with an odd Ay faults at its first read with Ay stepped and Ax and sr as they
// were; CMPM.L with an odd Ax faults at its third read with Ay + 4 and Ax unchanged.
// pc stands at the final prefetch's address already.
TEST_F(Compare, CmpmAddressErrors) {
    place({0xB348});  // CMPM.W (A0)+,(A1)+
    cpu().regs[8] = 0x2001;
    cpu().regs[9] = 0x3000;
    boundary();
    call(100);
    EXPECT_EQ(cpu().state, state_address_error);
    EXPECT_EQ(b.log.size(), 1u);
    EXPECT_EQ(cpu().regs[8], 0x2003u);
    EXPECT_EQ(cpu().regs[9], 0x3000u);
    EXPECT_EQ(cpu().sr, 0x2700);
    EXPECT_EQ(cpu().pc, code + 4);

    place({0xB388});  // CMPM.L (A0)+,(A1)+
    cpu().regs[8] = 0x2000;
    cpu().regs[9] = 0x3001;
    boundary();
    call(100);
    EXPECT_EQ(cpu().state, state_address_error);
    EXPECT_EQ(b.log.size(), 3u);
    EXPECT_EQ(cpu().regs[8], 0x2004u);
    EXPECT_EQ(cpu().regs[9], 0x3001u);
    EXPECT_EQ(cpu().sr, 0x2700);
}

// Stopped at the final prefetch, every compare shows the new flags already. CMP.W has
// sampled the pending interrupt before the prefetch, so one raised meanwhile waits for
// the next instruction; CMP.L and CMPA sample it on resuming and take it at once, and
// charge their 2 closing cycles then.
TEST_F(Compare, SplitAtTheFinalPrefetch) {
    struct {
        uint16_t opcode;
        bool takes_it;
        int32_t resume_cost;
    } forms[] = {{0xB041, false, 0}, {0xB081, true, 2}, {0xB0C1, true, 2}, {0xB1C1, true, 2}};
    for (const auto& f : forms) {
        place({f.opcode}, 0x2000);
        cpu().regs[1] = cpu().regs[9] = 1;
        boundary();
        EXPECT_EQ(call(4), 0);
        EXPECT_EQ(cpu().substate, 2);
        EXPECT_EQ(cpu().sr & 0x0F, 0x09) << std::hex << f.opcode;  // 0 - 1
        cpu().set_input_line(6, 1);
        EXPECT_EQ(call(10), 10 - f.resume_cost);
        EXPECT_EQ(cpu().substate, 0);
        EXPECT_EQ(cpu().state == state_interrupt, f.takes_it) << std::hex << f.opcode;
    }
}

}  // namespace
