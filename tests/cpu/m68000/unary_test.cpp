// NEG, NEGX, CLR, NOT, NBCD, TST and TAS: the flag rules over boundary values in the
// register and memory forms, the long forms split between their halves, the
// register forms with closing cycles, the steps of (An)+ and -(An), the address
// error of a word operand, the long-index split and TAS's indivisible read and write.
#include <cstring>

#include "unary_fixture.h"

using namespace m68k_unary_test;

namespace {

struct flag_case {
    const char* what;
    uint16_t opcode;  // the data-register form on D0
    int size;
    uint32_t operand;
    uint16_t ccr_in;
    uint32_t result;  // the operand after the instruction
    uint16_t ccr_out;
};

const flag_case flag_cases[] = {
    {"NEG.B 0x80", 0x4400, 1, 0x80, 0x00, 0x80, 0x1B},
    {"NEG.B 0 clears X and C", 0x4400, 1, 0x00, 0x1F, 0x00, 0x04},
    {"NEG.W 1", 0x4440, 2, 0x0001, 0x00, 0xFFFF, 0x19},
    {"NEG.W 0x8000", 0x4440, 2, 0x8000, 0x00, 0x8000, 0x1B},
    {"NEG.L 0x80000000", 0x4480, 4, 0x80000000, 0x00, 0x80000000, 0x1B},
    {"NEG.L 0x00010000 (zero low half)", 0x4480, 4, 0x00010000, 0x00, 0xFFFF0000, 0x19},
    {"NEG.L 0xFFFF0000", 0x4480, 4, 0xFFFF0000, 0x00, 0x00010000, 0x11},
    {"NEG.L 0", 0x4480, 4, 0, 0x1B, 0, 0x04},
    {"NEGX.B 0, X clear: Z stays set", 0x4000, 1, 0x00, 0x04, 0x00, 0x04},
    {"NEGX.B 0, X clear: Z stays clear", 0x4000, 1, 0x00, 0x0B, 0x00, 0x00},
    {"NEGX.B 0, X set", 0x4000, 1, 0x00, 0x14, 0xFF, 0x19},
    {"NEGX.B 0xFF, X set, Z set", 0x4000, 1, 0xFF, 0x14, 0x00, 0x15},
    {"NEGX.B 0xFF, X set, Z clear", 0x4000, 1, 0xFF, 0x10, 0x00, 0x11},
    {"NEGX.W 0xFFFF, X set", 0x4040, 2, 0xFFFF, 0x14, 0x0000, 0x15},
    {"NEGX.B 0x80, X clear", 0x4000, 1, 0x80, 0x00, 0x80, 0x1B},
    {"NEGX.B 0x80, X set", 0x4000, 1, 0x80, 0x10, 0x7F, 0x11},
    {"NEGX.B 0x7F, X set", 0x4000, 1, 0x7F, 0x10, 0x80, 0x19},
    {"NEGX.W 0x8000", 0x4040, 2, 0x8000, 0x04, 0x8000, 0x1B},
    {"NEGX.L 0x80000000", 0x4080, 4, 0x80000000, 0x04, 0x80000000, 0x1B},
    {"NEGX.L 0x00010000", 0x4080, 4, 0x00010000, 0x04, 0xFFFF0000, 0x19},
    {"NEGX.L 0xFFFFFFFF, X set", 0x4080, 4, 0xFFFFFFFF, 0x14, 0, 0x15},
    {"NEGX.L 0x0000FFFF, X set", 0x4080, 4, 0x0000FFFF, 0x14, 0xFFFF0000, 0x19},
    {"NEGX.L 0, X clear", 0x4080, 4, 0, 0x0F, 0, 0x04},
    {"NOT.B 0xFF", 0x4600, 1, 0xFF, 0x10, 0x00, 0x14},
    {"NOT.W 0x7FFF", 0x4640, 2, 0x7FFF, 0x00, 0x8000, 0x08},
    {"NOT.W 0xFFFF", 0x4640, 2, 0xFFFF, 0x00, 0x0000, 0x04},
    {"NOT.B 0x80 with X, V and C set", 0x4600, 1, 0x80, 0x13, 0x7F, 0x10},
    {"NOT.L 0xFFFF0000 (zero high word)", 0x4680, 4, 0xFFFF0000, 0x00, 0x0000FFFF, 0x00},
    {"NOT.L 0x0000FFFF", 0x4680, 4, 0x0000FFFF, 0x00, 0xFFFF0000, 0x08},
    {"NOT.L 0xFFFFFFFF", 0x4680, 4, 0xFFFFFFFF, 0x00, 0, 0x04},
    {"NOT.L 0", 0x4680, 4, 0, 0x00, 0xFFFFFFFF, 0x08},
    {"CLR.B with every flag set", 0x4200, 1, 0x5A, 0x1F, 0x00, 0x14},
    {"CLR.W", 0x4240, 2, 0x1234, 0x00, 0x0000, 0x04},
    {"CLR.L", 0x4280, 4, 0x12345678, 0x0B, 0, 0x04},
    {"TST.B 0 (higher bits set)", 0x4A00, 1, 0x00, 0x0B, 0x00, 0x04},
    {"TST.B 0x80", 0x4A00, 1, 0x80, 0x00, 0x80, 0x08},
    {"TST.W 0x8000", 0x4A40, 2, 0x8000, 0x00, 0x8000, 0x08},
    {"TST.L 0x00008000 with X, V and C set", 0x4A80, 4, 0x00008000, 0x13, 0x00008000, 0x10},
    {"TST.L 0xFFFF0000", 0x4A80, 4, 0xFFFF0000, 0x00, 0xFFFF0000, 0x08},
    {"TST.L 0x00010000", 0x4A80, 4, 0x00010000, 0x04, 0x00010000, 0x00},
    {"TST.L 0x00000001", 0x4A80, 4, 0x00000001, 0x04, 0x00000001, 0x00},
    {"TST.L 0", 0x4A80, 4, 0, 0x00, 0, 0x04},
    {"TAS 0", 0x4AC0, 1, 0x00, 0x00, 0x80, 0x04},
    {"TAS 0x80", 0x4AC0, 1, 0x80, 0x00, 0x80, 0x08},
    {"TAS 0x7F", 0x4AC0, 1, 0x7F, 0x00, 0xFF, 0x00},
    {"TAS 0x01 with X, V and C set", 0x4AC0, 1, 0x01, 0x13, 0x81, 0x10},
    {"NBCD 0x01", 0x4800, 1, 0x01, 0x04, 0x99, 0x19},
    {"NBCD 0x99, X set: Z kept", 0x4800, 1, 0x99, 0x14, 0x00, 0x15},
    {"NBCD 0x80: V", 0x4800, 1, 0x80, 0x00, 0x20, 0x13},
};

uint32_t size_mask(int size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

class UnaryFlags : public unary_fixture {};

// Each case on D1 (whose bits outside the size must stay) and on (A0).
TEST_F(UnaryFlags, RegisterAndMemoryFormsGiveTheRuleResult) {
    for (const flag_case& k : flag_cases) {
        const uint32_t mask = size_mask(k.size);
        for (bool memory : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (memory ? " on (A0)" : " on D1"));
            place({uint16_t(k.opcode | (memory ? 0x10 : 0x01)), 0x4E71}, uint16_t(0x2700 | k.ccr_in));
            const uint32_t outside = 0xA5A5A5A5u & ~mask;
            cpu().regs[1] = outside | k.operand;
            cpu().regs[8] = 0x3000;
            if (k.size == 1) b.poke(0x3000, uint8_t(k.operand));
            else if (k.size == 2) b.poke_word(0x3000, uint16_t(k.operand));
            else b.poke_long(0x3000, k.operand);
            b.poke(0x3000 + uint32_t(k.size), 0x77);  // the byte behind the operand stays
            run();
            uint32_t got;
            if (!memory) {
                got = cpu().regs[1] & mask;
                EXPECT_EQ(cpu().regs[1] & ~mask, outside);
            } else {
                got = k.size == 1 ? b.peek(0x3000)
                                  : k.size == 2 ? b.peek_word(0x3000)
                                                : uint32_t(b.peek_word(0x3000)) << 16 | b.peek_word(0x3002);
                EXPECT_EQ(b.peek(0x3000 + uint32_t(k.size)), 0x77);
            }
            EXPECT_EQ(got, k.result);
            EXPECT_EQ(cpu().sr & 0x1F, k.ccr_out);
            EXPECT_EQ(cpu().sr & 0xFFE0, 0x2700);
            // A following TRAPV decides on alu_flags: its V is that of sr.
            EXPECT_EQ(cpu().alu_flags & flag_v, cpu().sr & flag_v);
        }
    }
}

class UnarySteps : public unary_fixture {};

// The long memory forms make the low half before the prefetch and the high half
// after it: a slice that ends at the prefetch shows the low half's flags in sr.
TEST_F(UnarySteps, LongMemoryFormSplitAtThePrefetchHoldsTheLowHalf) {
    struct row {
        uint16_t opcode;
        uint32_t operand;
        uint16_t ccr_in, between, after;
        uint32_t result;
    } rows[] = {
        {0x4490, 0x00010000, 0x00, 0x04, 0x19, 0xFFFF0000},  // NEG.L: low half 0 with Z
        {0x4090, 0x00010000, 0x04, 0x04, 0x19, 0xFFFF0000},  // NEGX.L: Z unchanged, X N V C clear
        {0x4690, 0x0000FFFF, 0x00, 0x04, 0x08, 0xFFFF0000},  // NOT.L: Z of the low word alone
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.opcode);
        place({r.opcode, 0x4E71}, uint16_t(0x2700 | r.ccr_in));
        cpu().regs[8] = 0x3000;
        b.poke_long(0x3000, r.operand);
        boundary();
        EXPECT_EQ(call(12), 0);  // Rh Rl P
        EXPECT_EQ(cpu().substate, 6);
        EXPECT_EQ(cpu().sr & 0x1F, r.between);
        EXPECT_EQ(b.peek_word(0x3000), uint16_t(r.operand >> 16));
        EXPECT_EQ(b.peek_word(0x3002), uint16_t(r.operand));
        EXPECT_EQ(call(100), 92);  // Wl Wh
        EXPECT_EQ(cpu().substate, 0);
        EXPECT_EQ(cpu().sr & 0x1F, r.after);
        EXPECT_EQ(uint32_t(b.peek_word(0x3000)) << 16 | b.peek_word(0x3002), r.result);
        // The writes: low word at ea + 2 first, then the high word at ea.
        const size_t n = b.log.size();
        ASSERT_GE(n, 2u);
        EXPECT_EQ(b.log[n - 2].address, 0x3002u);
        EXPECT_EQ(b.log[n - 1].address, 0x3000u);
    }
}

// The long register forms write the low word before the prefetch and the high word
// after it, then charge 2 closing cycles without a split test.
TEST_F(UnarySteps, LongRegisterFormsEndWithTwoCycles) {
    for (uint16_t opcode : {0x4480, 0x4080, 0x4280, 0x4680}) {  // NEG, NEGX, CLR, NOT
        SCOPED_TRACE(opcode);
        place({opcode, 0x4E71});
        cpu().regs[0] = 0x12345678;
        EXPECT_EQ(call(4), 0);
        EXPECT_EQ(cpu().substate, 2);
        EXPECT_EQ(cpu().regs[0] >> 16, 0x1234u);  // the high word not yet written
        const uint16_t low = uint16_t(cpu().regs[0]);
        EXPECT_EQ(call(10), 8);  // the 2 closing cycles
        EXPECT_EQ(cpu().substate, 0);
        EXPECT_EQ(uint16_t(cpu().regs[0]), low);
        for (int32_t budget : {5, 6}) {
            place({opcode, 0x4E71});
            cpu().regs[0] = 0x12345678;
            EXPECT_EQ(call(budget), budget - 6);  // runs to its end: no split at the prefetch
            EXPECT_EQ(cpu().substate, 0);
        }
    }
    // NBCD.B Dn writes its byte only after the prefetch.
    place({0x4803, 0x4E71});
    cpu().regs[3] = 0x11223301;
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().regs[3], 0x11223301u);
    EXPECT_EQ(cpu().sr & 0x1F, 0x19);
    EXPECT_EQ(call(10), 8);
    EXPECT_EQ(cpu().regs[3], 0x11223399u);
}

// (An)+ and -(An) step by the size, a byte on A7 by 2; A7 is the active stack pointer.
TEST_F(UnarySteps, PostincrementAndPredecrementSteps) {
    struct row {
        uint16_t opcode;
        bool supervisor;
        int reg;  // entry of regs
        uint32_t before, after;
    } rows[] = {
        {0x441F, true, 16, 0x5000, 0x5002},   // NEG.B (A7)+, supervisor
        {0x441F, false, 15, 0x4000, 0x4002},  // NEG.B (A7)+, user
        {0x4427, true, 16, 0x5000, 0x4FFE},   // NEG.B -(A7)
        {0x4418, true, 8, 0x3000, 0x3001},    // NEG.B (A0)+
        {0x4420, true, 8, 0x3001, 0x3000},    // NEG.B -(A0)
        {0x4A98, true, 8, 0x3000, 0x3004},    // TST.L (A0)+
        {0x42A0, true, 8, 0x3004, 0x3000},    // CLR.L -(A0)
        {0x4AD9, true, 9, 0x3000, 0x3001},    // TAS (A1)+
        {0x40E7, true, 16, 0x5000, 0x4FFE},   // MOVE SR,-(A7)
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.opcode);
        place({r.opcode, 0x4E71}, r.supervisor ? 0x2700 : 0x0700);
        cpu().regs[8] = cpu().regs[9] = 0x3000;
        cpu().regs[r.reg] = r.before;
        const uint32_t other = r.reg == 16 ? cpu().regs[15] : r.reg == 15 ? cpu().regs[16] : 0;
        boundary();
        run();
        EXPECT_EQ(cpu().regs[r.reg], r.after);
        if (r.reg == 16) {
            EXPECT_EQ(cpu().regs[15], other);
        }
        if (r.reg == 15) {
            EXPECT_EQ(cpu().regs[16], other);
        }
    }
}

// A word or long operand at an odd address: the read is made at the even address
// below and the address error follows (8 cycles for the access); what the address
// steps changed stays changed.
TEST_F(UnarySteps, OddWordOperandTakesTheAddressError) {
    struct row {
        uint16_t opcode;
        uint32_t a0_before, a0_after;
        int32_t cycles;  // used up to the address-error state
    } rows[] = {
        {0x4450, 0x3001, 0x3001, 8},   // NEG.W (A0)
        {0x4658, 0x3001, 0x3003, 8},   // NOT.W (A0)+: already stepped
        {0x4698, 0x3001, 0x3001, 8},   // NOT.L (A0)+: steps after the high word only
        {0x4AA0, 0x3005, 0x3001, 10},  // TST.L -(A0)
        {0x40D8, 0x3001, 0x3003, 8},   // MOVE SR,(A0)+
        {0x44D0, 0x3001, 0x3001, 8},   // MOVE (A0),CCR
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.opcode);
        place({r.opcode, 0x4E71}, 0x2705);
        cpu().regs[8] = r.a0_before;
        EXPECT_EQ(call(100), 100 - r.cycles);
        EXPECT_EQ(cpu().state, state_address_error);
        EXPECT_EQ(cpu().regs[8], r.a0_after);
        EXPECT_EQ(cpu().sr, 0x2705);
        ASSERT_EQ(b.log.size(), 1u);
        EXPECT_EQ(b.log[0].address, 0x3000u) << "the read at the even address below";
        EXPECT_EQ(b.log[0].lanes, 0xFFFF);
        EXPECT_FALSE(b.log[0].write);
    }
    // Split at the faulting read: the check comes on resumption, with 4 more cycles.
    place({0x4450, 0x4E71});
    cpu().regs[8] = 0x3001;
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().substate, 2);
    EXPECT_EQ(call(10), 6);
    EXPECT_EQ(cpu().state, state_address_error);
    EXPECT_EQ(cpu().substate, 0);
    // A byte operand at an odd address is an access of the low lane.
    place({0x4610, 0x4E71});
    cpu().regs[8] = 0x3001;
    b.poke(0x3001, 0x0F);
    run();
    EXPECT_EQ(b.peek(0x3001), 0xF0);
    EXPECT_EQ(b.log[0].lanes, 0x00FF);
}

// A long index that splits at the extension word's refill stores 2n + 2; resumed, the
// state runs on as from 2.
TEST_F(UnarySteps, LongIndexSplitAtTheExtensionWord) {
    struct row {
        uint16_t opcode;
        uint16_t label;
        int32_t cycles;
    } rows[] = {
        {0x4470, 10, 18},  // NEG.W (d8,A0,Xi)
        {0x44B0, 14, 26},  // NEG.L
        {0x4A30, 8, 14},   // TST.B
        {0x4AB0, 10, 18},  // TST.L
        {0x4AF0, 10, 20},  // TAS
        {0x46F0, 10, 22},  // MOVE (d8,A0,Xi),SR
    };
    for (const row& r : rows) {
        for (uint16_t ext : {uint16_t(0x9804), uint16_t(0x9004)}) {  // A1.L, A1.W; d8 = 4
            SCOPED_TRACE(testing::Message() << std::hex << r.opcode << " " << ext);
            place({r.opcode, ext, 0x4E71});
            cpu().regs[8] = 0x3000;
            cpu().regs[9] = 0x00010100;
            b.poke_word(0x3000 + 4 + (ext & 0x0800 ? 0x00010100 : 0x0100), 0x2700);
            EXPECT_EQ(call(6), 0);  // 2 internal cycles and the refill
            EXPECT_EQ(cpu().substate, (ext & 0x0800) ? r.label : 2);
            int32_t used = 6;
            while (cpu().substate != 0 && cpu().state != state_address_error) used += 100 - call(100);
            EXPECT_EQ(used, r.cycles);
            const uint32_t ea = 0x3004 + (ext & 0x0800 ? 0x00010100u : 0x0100u);
            bool operand_read = false;
            for (const m68k_bench::bus_access& a : b.log)
                if (a.status == 0x11 && !operand_read) {
                    operand_read = true;
                    EXPECT_EQ(a.address, ea);
                }
            EXPECT_TRUE(operand_read);
        }
    }
}

// (xxx).W sign-extends its word: 0x8000 reaches the bus as 0xFF8000.
TEST_F(UnarySteps, AbsoluteShortSignExtends) {
    place({0x4438, 0x8000, 0x4E71});  // NEG.B (0x8000).W
    b.poke(0xFF8000, 0x01);
    run();
    EXPECT_EQ(b.peek(0xFF8000), 0xFF);
    EXPECT_EQ(cpu().addr_temp, 0xFFFF8000u);
    EXPECT_EQ(b.log[1].address, 0xFF8000u);
}

// TAS: the read makes no split test; the read's 4 cycles and the 2 internal ones are
// charged together and the write follows in the same call.
TEST_F(UnarySteps, TasReadAndWriteAreIndivisible) {
    struct row {
        int32_t budget, left;
        uint16_t substate;
        size_t accesses;
    } rows[] = {
        {1, -9, 4, 2}, {4, -6, 4, 2}, {11, -3, 6, 3}, {14, 0, 6, 3}, {15, 1, 0, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.budget);
        place({0x4AD0, 0x4E71});  // TAS (A0)
        cpu().regs[8] = 0x3000;
        EXPECT_EQ(call(r.budget), r.left);
        EXPECT_EQ(cpu().substate, r.substate);
        ASSERT_EQ(b.log.size(), r.accesses);
        EXPECT_TRUE(b.log[1].write);
        EXPECT_EQ(b.log[1].data, 0x8080);
        EXPECT_EQ(b.peek(0x3000), 0x80);
    }
}

// A prefetch that faults (an odd instruction stream) stacks the faulting
// instruction's own opcode, the decoded one, in the address-error frame.
TEST_F(UnarySteps, FaultingPrefetchStacksTheDecodedOpcode) {
    place({0x4450, 0x4E71, 0x4E71});  // NEG.W (A0) with the next words in the queue
    cpu().regs[8] = 0x3000;
    cpu().prefetch_addr = code + 5;  // an odd instruction stream
    run();
    const uint32_t frame = cpu().regs[16];
    EXPECT_EQ(frame, 0x5000u - 14);
    EXPECT_EQ(b.peek_word(frame + 6), 0x4450) << "ird, not the prefetched word in ir";
    EXPECT_EQ(b.peek_word(frame) & 0xFFE0, 0x4450 & 0xFFE0);
    EXPECT_EQ(b.peek_word(frame + 4), uint16_t(code + 5));
    EXPECT_EQ(b.peek_word(0x3000), 0x0000) << "the write after the prefetch was not made";
}

}  // namespace
