// ADDQ and SUBQ: the flag rules over boundary values on data registers and memory in
// every size, the address-register forms (whole register, no flags), the steps of
// (An)+ and -(An), the long forms split between their halves, the order of the long
// writes, the address errors of odd word and long operands with what they leave, the
// addresses of the extension modes and where the interrupt is sampled.
#include "unary_fixture.h"

using namespace m68k_unary_test;

namespace {

class QuickTest : public unary_fixture {
protected:
    // The stacked pc of the group-0 frame the last address error pushed from 0x5000.
    uint32_t stacked_pc() { return uint32_t(b.peek_word(0x5000 - 4)) << 16 | b.peek_word(0x5000 - 2); }
    size_t writes() {
        size_t n = 0;
        for (const auto& a : b.log) n += a.write && a.status == 0x01;
        return n;
    }
};

uint16_t quick(bool sub, int q, int size, uint16_t mode_reg) {
    const uint16_t sz = size == 1 ? 0x00 : size == 2 ? 0x40 : 0x80;
    return uint16_t(0x5000 | (uint16_t(q & 7) << 9) | (sub ? 0x100 : 0) | sz | mode_reg);
}
uint32_t size_mask(int size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

struct flag_case {
    bool sub;
    int q, size;
    uint32_t operand;
    uint16_t ccr_in;
    uint32_t result;
    uint16_t ccr_out;
};

const flag_case flag_cases[] = {
    {false, 8, 1, 0xFF, 0x00, 0x07, 0x11},              // ADDQ.B #8 (bits 11-9 zero)
    {false, 1, 1, 0xFF, 0x0A, 0x00, 0x15},              // carry out, Z set
    {false, 1, 1, 0x7F, 0x15, 0x80, 0x0A},              // overflow into the sign
    {true, 1, 1, 0x00, 0x04, 0xFF, 0x19},               // borrow
    {true, 1, 1, 0x80, 0x00, 0x7F, 0x02},               // overflow out of the sign
    {true, 8, 1, 0x08, 0x1B, 0x00, 0x04},               // SUBQ.B #8 to zero
    {false, 8, 2, 0xFFF9, 0x00, 0x0001, 0x11},          // ADDQ.W #8 wraps
    {false, 1, 2, 0x7FFF, 0x00, 0x8000, 0x0A},
    {false, 1, 2, 0xFFFF, 0x00, 0x0000, 0x15},
    {true, 1, 2, 0x0000, 0x00, 0xFFFF, 0x19},
    {true, 1, 2, 0x8000, 0x1F, 0x7FFF, 0x02},
    {false, 1, 4, 0x0000FFFF, 0x1F, 0x00010000, 0x00},  // the low half's Z does not survive
    {false, 1, 4, 0x0001FFFF, 0x04, 0x00020000, 0x00},
    {false, 1, 4, 0xFFFFFFFF, 0x00, 0x00000000, 0x15},
    {false, 1, 4, 0x7FFFFFFF, 0x00, 0x80000000, 0x0A},
    {false, 8, 4, 0xFFFFFFF8, 0x00, 0x00000000, 0x15},
    {true, 1, 4, 0x00010000, 0x1F, 0x0000FFFF, 0x00},   // the borrow reaches the high word
    {true, 2, 4, 0x00000001, 0x00, 0xFFFFFFFF, 0x19},
    {true, 1, 4, 0x00000000, 0x00, 0xFFFFFFFF, 0x19},
    {true, 1, 4, 0x80000000, 0x00, 0x7FFFFFFF, 0x02},
    {true, 8, 4, 0x00000008, 0x00, 0x00000000, 0x04},
};

// Each case on D1 (bits outside the size must stay) and on (A0) (the byte behind the
// operand must stay); only the condition codes of sr change.
TEST_F(QuickTest, DataRegisterAndMemoryFormsGiveTheRuleResult) {
    for (const flag_case& k : flag_cases) {
        const uint32_t mask = size_mask(k.size);
        for (bool memory : {false, true}) {
            SCOPED_TRACE(testing::Message() << (k.sub ? "SUBQ #" : "ADDQ #") << k.q << " size " << k.size << " on "
                                            << std::hex << k.operand << (memory ? " (A0)" : " D1"));
            place({quick(k.sub, k.q, k.size, memory ? 0x10 : 0x01), 0x4E71}, uint16_t(0x2700 | k.ccr_in));
            const uint32_t outside = 0xA5A5A5A5u & ~mask;
            cpu().regs[1] = outside | k.operand;
            cpu().regs[8] = 0x3000;
            if (k.size == 1) b.poke(0x3000, uint8_t(k.operand));
            else if (k.size == 2) b.poke_word(0x3000, uint16_t(k.operand));
            else b.poke_long(0x3000, k.operand);
            b.poke(0x3000 + uint32_t(k.size), 0x77);
            run();
            uint32_t got;
            if (!memory) {
                got = cpu().regs[1] & mask;
                EXPECT_EQ(cpu().regs[1] & ~mask, outside);
            } else {
                got = k.size == 1   ? b.peek(0x3000)
                      : k.size == 2 ? b.peek_word(0x3000)
                                    : uint32_t(b.peek_word(0x3000)) << 16 | b.peek_word(0x3002);
                EXPECT_EQ(b.peek(0x3000 + uint32_t(k.size)), 0x77);
            }
            EXPECT_EQ(got, k.result);
            EXPECT_EQ(cpu().sr & 0x1F, k.ccr_out);
            EXPECT_EQ(cpu().sr & 0xFFE0, 0x2700);
            EXPECT_EQ(cpu().data_temp, uint32_t(k.q));
        }
    }
}

// A byte step leaves the 16-bit sum or difference of the zero-extended bytes in
// alu_result; the byte written carries the result in both halves of the data word.
TEST_F(QuickTest, ByteStepsLeaveTheWideResult) {
    place({quick(false, 8, 1, 0x00), 0x4E71});
    cpu().regs[0] = 0x123456FF;
    run();
    EXPECT_EQ(cpu().alu_result, 0x0107);
    EXPECT_EQ(cpu().regs[0], 0x12345607u);
    place({quick(true, 1, 1, 0x10), 0x4E71});
    cpu().regs[8] = 0x3001;
    b.poke(0x3001, 0x80);
    run();
    EXPECT_EQ(cpu().alu_result, 0x007F);
    EXPECT_EQ(b.peek(0x3001), 0x7F);
    ASSERT_FALSE(b.log.empty());
    const auto& w = b.log.back();
    EXPECT_TRUE(w.write);
    EXPECT_EQ(w.data, 0x7F7F);
    EXPECT_EQ(w.lanes, 0x00FF);  // the odd byte, no address error
    place({quick(true, 1, 1, 0x00), 0x4E71});
    cpu().regs[0] = 0xABCDEF00;
    run();
    EXPECT_EQ(cpu().alu_result, 0xFFFF);
    EXPECT_EQ(cpu().regs[0], 0xABCDEFFFu);
}

// On an address register the word and long forms change all 32 bits and no flag; A7
// is the active stack pointer.
TEST_F(QuickTest, AddressRegisterFormsAreWholeAndUnflagged) {
    struct row {
        uint16_t opcode;
        uint16_t sr;
        int reg;
        uint32_t before, after;
    } rows[] = {
        {quick(false, 1, 2, 0x08), 0x2700, 8, 0x0000FFFF, 0x00010000},   // ADDQ.W #1,A0: carry into the high word
        {quick(true, 8, 2, 0x09), 0x271F, 9, 0x00000004, 0xFFFFFFFC},    // SUBQ.W #8,A1
        {quick(false, 3, 4, 0x0A), 0x2715, 10, 0x7FFFFFFF, 0x80000002},  // ADDQ.L #3,A2: no V
        {quick(true, 4, 4, 0x0F), 0x2700, 16, 0x5000, 0x4FFC},           // SUBQ.L #4,A7 supervisor
        {quick(true, 4, 4, 0x0F), 0x0700, 15, 0x4000, 0x3FFC},           // SUBQ.L #4,A7 user
        {quick(false, 2, 2, 0x0F), 0x0704, 15, 0xFFFFFFFF, 0x00000001},  // ADDQ.W #2,A7 user
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.opcode);
        place({r.opcode, 0x4E71}, r.sr);
        cpu().regs[r.reg] = r.before;
        const auto out = run();
        EXPECT_EQ(cpu().regs[r.reg], r.after);
        EXPECT_EQ(cpu().sr, r.sr);
        EXPECT_EQ(out.cycles, 8);
        // The other stack pointer stays.
        EXPECT_EQ(cpu().regs[r.reg == 15 ? 16 : 15], r.reg == 15 ? 0x5000u : 0x4000u);
    }
}

// The long data-register form makes its low half before the prefetch and its high half
// after it, then 4 internal cycles: a slice ending at the prefetch leaves the new low
// word, the old high word and the low half's flags.
TEST_F(QuickTest, LongRegisterFormSplitAtThePrefetch) {
    place({quick(false, 1, 4, 0x00), 0x4E71}, 0x2700);
    cpu().regs[0] = 0x1234FFFF;
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().substate, 2);
    EXPECT_EQ(cpu().regs[0], 0x12340000u);
    EXPECT_EQ(cpu().sr & 0x1F, 0x15);  // the low half: zero with a carry
    EXPECT_EQ(call(10), 6);            // the high half and 4 internal cycles
    EXPECT_EQ(cpu().substate, 0);
    EXPECT_EQ(cpu().regs[0], 0x12350000u);
    EXPECT_EQ(cpu().sr & 0x1F, 0x00);
    // The word and byte forms are final before the prefetch.
    place({quick(false, 1, 2, 0x00), 0x4E71});
    cpu().regs[0] = 0x1234FFFF;
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().substate, 2);
    EXPECT_EQ(cpu().regs[0], 0x12340000u);
    EXPECT_EQ(cpu().sr & 0x1F, 0x15);
    EXPECT_EQ(call(10), 10);
    // The internal cycles never split: a budget of 5 or 6 runs to the end.
    for (int32_t budget : {5, 6}) {
        place({quick(true, 2, 4, 0x0B), 0x4E71});
        cpu().regs[11] = 0x3300;
        EXPECT_EQ(call(budget), budget - 8);
        EXPECT_EQ(cpu().substate, 0);
        EXPECT_EQ(cpu().regs[11], 0x3300u - 2);
    }
}

// A long in memory: both reads, the low half into sr before the prefetch, the low word
// written at E + 2 before the high word at E.
TEST_F(QuickTest, LongMemoryFormHalvesAndWriteOrder) {
    place({quick(false, 1, 4, 0x10), 0x4E71}, 0x2700);
    cpu().regs[8] = 0x3000;
    b.poke_long(0x3000, 0x0000FFFF);
    EXPECT_EQ(call(12), 0);  // Rh Rl P
    EXPECT_EQ(cpu().substate, 6);
    EXPECT_EQ(cpu().sr & 0x1F, 0x15);
    EXPECT_EQ(b.peek_word(0x3000), 0x0000);
    EXPECT_EQ(b.peek_word(0x3002), 0xFFFF);
    EXPECT_EQ(call(4), 0);  // Wl
    EXPECT_EQ(cpu().substate, 8);
    EXPECT_EQ(cpu().sr & 0x1F, 0x00);  // merged before the first write
    EXPECT_EQ(b.peek_word(0x3002), 0x0000);
    EXPECT_EQ(b.peek_word(0x3000), 0x0000);
    EXPECT_EQ(call(100), 96);  // Wh
    EXPECT_EQ(b.peek_word(0x3000), 0x0001);
    const size_t n = b.log.size();
    ASSERT_EQ(n, 5u);
    const uint32_t order[5] = {0x3000, 0x3002, 0x1004, 0x3002, 0x3000};
    const uint16_t codes[5] = {0x11, 0x11, 0x12, 0x01, 0x01};
    for (size_t i = 0; i < n; i++) {
        EXPECT_EQ(b.log[i].address & 0xFFFFFF, order[i]) << i;
        EXPECT_EQ(b.log[i].status, codes[i]) << i;
    }
}

// (An)+ and -(An) step by the size, a byte on A7 by 2, the active stack pointer.
TEST_F(QuickTest, PostincrementAndPredecrementSteps) {
    struct row {
        uint16_t opcode;
        uint16_t sr;
        int reg;
        uint32_t before, after, operand;
    } rows[] = {
        {quick(false, 1, 1, 0x18), 0x2700, 8, 0x3000, 0x3001, 0x3000},  // ADDQ.B (A0)+
        {quick(false, 1, 1, 0x1F), 0x2700, 16, 0x5000, 0x5002, 0x5000},  // ADDQ.B (A7)+ supervisor
        {quick(false, 1, 1, 0x1F), 0x0700, 15, 0x4000, 0x4002, 0x4000},  // user
        {quick(true, 1, 1, 0x27), 0x2700, 16, 0x5000, 0x4FFE, 0x4FFE},   // SUBQ.B -(A7)
        {quick(true, 1, 1, 0x20), 0x2700, 8, 0x3001, 0x3000, 0x3000},    // SUBQ.B -(A0)
        {quick(false, 2, 2, 0x1F), 0x0700, 15, 0x4000, 0x4002, 0x4000},  // ADDQ.W #2,(A7)+ user
        {quick(true, 2, 2, 0x27), 0x2700, 16, 0x5000, 0x4FFE, 0x4FFE},   // SUBQ.W #2,-(A7)
        {quick(false, 1, 4, 0x1F), 0x2700, 16, 0x5000, 0x5004, 0x5000},  // ADDQ.L (A7)+
        {quick(true, 1, 4, 0x27), 0x0700, 15, 0x4000, 0x3FFC, 0x3FFC},   // SUBQ.L -(A7) user
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.opcode << " sr " << r.sr);
        place({r.opcode, 0x4E71}, r.sr);
        cpu().regs[r.reg] = r.before;
        run();
        EXPECT_EQ(cpu().regs[r.reg], r.after);
        ASSERT_FALSE(b.log.empty());
        EXPECT_EQ(access_byte_address(b.log[0]), r.operand);
        EXPECT_EQ(access_byte_address(b.log.back()), r.operand);
        EXPECT_TRUE(b.log.back().write);
    }
}

// An odd word or long operand faults at its first read, made at the even address
// below; nothing is written, the flags stay, (An)+ and -(An) of a word have stepped
// An before the read, and the frame stacks pc as the mode left it.
TEST_F(QuickTest, OddOperandTakesTheAddressError) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t a0_before, a0_after, pc;
        int64_t cycles;  // to the faulting access, and its 4 more
    } rows[] = {
        {"ADDQ.W (A0)", {quick(false, 1, 2, 0x10), 0x4E71}, 0x3001, 0x3001, 0x1002, 8},
        {"ADDQ.W (A0)+", {quick(false, 1, 2, 0x18), 0x4E71}, 0x3001, 0x3003, 0x1002, 8},
        {"ADDQ.W -(A0)", {quick(false, 1, 2, 0x20), 0x4E71}, 0x3003, 0x3001, 0x1004, 10},
        {"SUBQ.L (A0)", {quick(true, 1, 4, 0x10), 0x4E71}, 0x3001, 0x3001, 0x1002, 8},
        {"SUBQ.L (A0)+", {quick(true, 1, 4, 0x18), 0x4E71}, 0x3001, 0x3001, 0x1002, 8},
        {"SUBQ.L -(A0)", {quick(true, 1, 4, 0x20), 0x4E71}, 0x3005, 0x3001, 0x1002, 10},
        {"ADDQ.L (d16,A0)", {quick(false, 1, 4, 0x28), 0x0001, 0x4E71}, 0x3000, 0x3000, 0x1002, 12},
        {"SUBQ.W (xxx).W", {quick(true, 1, 2, 0x38), 0x3001, 0x4E71}, 0x3000, 0x3000, 0x1004, 12},
        {"ADDQ.L (xxx).L", {quick(false, 1, 4, 0x39), 0x0000, 0x3001, 0x4E71}, 0x3000, 0x3000, 0x1006, 16},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        place(r.words, 0x271F);
        cpu().regs[8] = r.a0_before;
        const auto out = run();
        EXPECT_EQ(out.cycles, r.cycles + 50);
        EXPECT_EQ(cpu().regs[8], r.a0_after);
        EXPECT_EQ(writes(), 0u);
        EXPECT_EQ(b.peek_word(0x5000 - 6), 0x271F) << "the stacked sr: flags unchanged";
        EXPECT_EQ(stacked_pc(), r.pc);
        // The faulting read reached the bus once, at the even address below.
        size_t data_reads = 0;
        for (const auto& a : b.log)
            if (!a.write && a.status == 0x11) {
                data_reads++;
                EXPECT_EQ(a.address & 0xFFFFFF, 0x3000u);
            }
        EXPECT_EQ(data_reads, 1u);
    }
}

// The operand addresses of the extension modes.
TEST_F(QuickTest, ExtensionModeAddresses) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t d1, address;
    } rows[] = {
        {"(xxx).W 0x8000 sign-extends, the bus masks", {quick(false, 1, 2, 0x38), 0x8000, 0x4E71}, 0, 0xFF8000},
        {"(xxx).L 0x1234 0x5678", {quick(false, 1, 2, 0x39), 0x1234, 0x5678, 0x4E71}, 0, 0x345678},
        {"(d16,A0) -2", {quick(false, 1, 1, 0x28), 0xFFFE, 0x4E71}, 0, 0x2FFE},
        {"(2,A0,D1.W) with D1 = 0x0001FFFE", {quick(false, 1, 2, 0x30), 0x1002, 0x4E71}, 0x0001FFFE, 0x3000},
        {"(2,A0,D1.L)", {quick(false, 1, 2, 0x30), 0x1802, 0x4E71}, 0x0001FFFE, 0x23000},
        {"bits 10-8 of the index word ignored", {quick(false, 1, 2, 0x30), 0x1702, 0x4E71}, 0x0001FFFE, 0x3000},
        {"(0,A0,A7.L) supervisor", {quick(true, 1, 4, 0x30), 0xF800, 0x4E71}, 0, 0x8000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        place(r.words);
        cpu().regs[1] = r.d1;
        cpu().regs[8] = 0x3000;
        run();
        ASSERT_FALSE(b.log.empty());
        EXPECT_TRUE(b.log.back().write);
        EXPECT_EQ(access_byte_address(b.log.back()), r.address);  // a long writes its high word at E last
    }
}

// Memory forms sample the interrupt after the prefetch, before the last write: one
// that becomes pending while the state waits at the prefetch's split is taken at its
// end, one that becomes pending at the split after the write waits.
TEST_F(QuickTest, InterruptSampledBeforeTheLastWrite) {
    for (int size : {1, 2, 4}) {
        for (bool after_write : {false, true}) {
            SCOPED_TRACE(testing::Message() << "size " << size
                                            << (after_write ? " after the write" : " at the prefetch"));
            place({quick(false, 1, size, 0x10), 0x4E71}, 0x2000);
            cpu().regs[8] = 0x3000;
            const int reads = size == 4 ? 2 : 1;
            EXPECT_EQ(call(4 * (reads + 1) + (after_write ? 4 * (size == 4 ? 2 : 1) : 0)), 0);
            cpu().set_input_line(6, 1);
            call(100);
            EXPECT_EQ(cpu().state, after_write ? uint16_t(state_nop) : uint16_t(state_interrupt));
        }
    }
    // The register forms: byte and word sample before the prefetch, long after it.
    place({quick(false, 1, 1, 0x00), 0x4E71}, 0x2000);
    EXPECT_EQ(call(4), 0);
    cpu().set_input_line(6, 1);
    call(100);
    EXPECT_EQ(cpu().state, state_nop);
    place({quick(false, 1, 4, 0x00), 0x4E71}, 0x2000);
    EXPECT_EQ(call(4), 0);
    cpu().set_input_line(6, 1);
    call(100);
    EXPECT_EQ(cpu().state, state_interrupt);
}

// With T set the state ends with the trace request; the opcodes ADDQ.B and SUBQ.B on
// An, and PC-relative and immediate destinations, are not quick states.
TEST_F(QuickTest, TraceAndIllegalShapes) {
    place({quick(false, 1, 2, 0x10), 0x4E71}, 0xA700);
    cpu().regs[8] = 0x3000;
    call(100);
    EXPECT_EQ(cpu().substate, 0);
    EXPECT_EQ(cpu().next_state, 5u);
    for (uint16_t op : {uint16_t(0x5008), uint16_t(0x5108), uint16_t(0x507A), uint16_t(0x513B), uint16_t(0x50BC)}) {
        place({op, 0x4E71});
        EXPECT_EQ(cpu().state, state_illegal) << std::hex << op;
    }
}

}  // namespace
