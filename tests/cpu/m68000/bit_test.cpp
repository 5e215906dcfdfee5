// BTST, BCHG, BCLR and BSET: the bit number modulo 8 in memory and modulo 32 in a
// register (only the low byte of the source counts), Z as the only flag that reaches
// sr, the byte lanes of odd and even operands, the PC-relative operand read through
// the program space, the steps of (An)+ and -(An), the register forms' cycles by half
// and operation, the splits that keep the new byte or word in the latches, and where
// the interrupt is sampled.
#include "unary_fixture.h"

using namespace m68k_unary_test;

namespace {

class BitTest : public unary_fixture {};

enum : uint16_t { btst_r = 0x0100, bchg_r = 0x0140, bclr_r = 0x0180, bset_r = 0x01C0 };
enum : uint16_t { btst_i = 0x0800, bchg_i = 0x0840, bclr_i = 0x0880, bset_i = 0x08C0 };
// The register bit-number form with Dx = D1.
constexpr uint16_t with_d1(uint16_t op, uint16_t mode_reg) { return uint16_t(op | 0x0200 | mode_reg); }

struct number_case {
    const char* what;
    std::initializer_list<uint16_t> words;  // the destination D0 or (A0)
    uint32_t d1;
    uint32_t operand;  // D0, or the byte at A0
    uint32_t after;
    bool z;
};

const number_case number_cases[] = {
    {"BTST.L D1,D0 with 33 tests bit 1", {with_d1(btst_r, 0), 0x4E71}, 33, 0x00000002, 0x00000002, false},
    {"BTST.L D1,D0 with 0x12F tests bit 15", {with_d1(btst_r, 0), 0x4E71}, 0x12F, 0x00008000, 0x00008000, false},
    {"BTST.L D1,D0 with 0x12F leaves bit 31 alone", {with_d1(btst_r, 0), 0x4E71}, 0x12F, 0x80000000,
     0x80000000, true},
    {"BTST.L D1,D0 with 0xFFFFFF1F tests bit 31", {with_d1(btst_r, 0), 0x4E71}, 0xFFFFFF1F, 0x80000000, 0x80000000,
     false},
    {"BTST.B D1,(A0) with 9 tests bit 1", {with_d1(btst_r, 0x10), 0x4E71}, 9, 0x02, 0x02, false},
    {"BTST.B #0xFF0A,(A0) tests bit 2", {btst_i | 0x10, 0xFF0A, 0x4E71}, 0, 0xFB, 0xFB, true},
    {"BTST.L #0xFF0A,D0 tests bit 10", {btst_i, 0xFF0A, 0x4E71}, 0, 0x00000400, 0x00000400, false},
    {"BCHG.B D1,(A0) with 11 changes bit 3", {with_d1(bchg_r, 0x10), 0x4E71}, 11, 0x00, 0x08, true},
    {"BCHG.B D1,(A0) with 0xFFFFFFF8 changes bit 0", {with_d1(bchg_r, 0x10), 0x4E71}, 0xFFFFFFF8, 0xFF, 0xFE, false},
    {"BCHG.L D1,D0 with 35 changes bit 3", {with_d1(bchg_r, 0), 0x4E71}, 35, 0xFFFFFFFF, 0xFFFFFFF7, false},
    {"BCHG.L D1,D0 with 19 changes bit 19", {with_d1(bchg_r, 0), 0x4E71}, 19, 0x00000000, 0x00080000, true},
    {"BCHG.L D1,D0 with 48 changes bit 16", {with_d1(bchg_r, 0), 0x4E71}, 48, 0x12345678, 0x12355678, true},
    {"BSET.B #9,(A0) sets bit 1", {bset_i | 0x10, 0x0009, 0x4E71}, 0, 0x00, 0x02, true},
    {"BSET.B of a set bit writes the byte unchanged", {bset_i | 0x10, 0x0007, 0x4E71}, 0, 0x80, 0x80, false},
    {"BCLR.B of a clear bit", {with_d1(bclr_r, 0x10), 0x4E71}, 4, 0xEF, 0xEF, true},
    {"BCLR.B #0xFF25 clears bit 5", {bclr_i | 0x10, 0xFF25, 0x4E71}, 0, 0xFF, 0xDF, false},
    {"BCHG.L #33,D0 changes bit 1", {bchg_i, 0x0021, 0x4E71}, 0, 0x00000000, 0x00000002, true},
    {"BSET.L #0xFF25,D0 sets bit 5", {bset_i, 0xFF25, 0x4E71}, 0, 0x00000000, 0x00000020, true},
    {"BCLR.L #31,D0 clears bit 31, the low word kept", {bclr_i, 0x001F, 0x4E71}, 0, 0x8000FFFF, 0x0000FFFF, false},
    {"BCLR.L D1,D0 with 0 keeps the high word", {with_d1(bclr_r, 0), 0x4E71}, 0, 0xFFFF0001, 0xFFFF0000, false},
};

// The bit number rule and the change, with X, N, V and C of sr kept whatever they are.
TEST_F(BitTest, BitNumbersCountModuloTheUnit) {
    for (const number_case& k : number_cases) {
        for (uint16_t ccr : {uint16_t(0x00), uint16_t(0x1B)}) {
            SCOPED_TRACE(testing::Message() << k.what << ", ccr " << ccr);
            const bool memory = ((*k.words.begin()) & 0x38) == 0x10;
            place(k.words, uint16_t(0x2700 | ccr | (k.z ? 0 : 0x04)));
            cpu().regs[1] = k.d1;
            cpu().regs[8] = 0x3000;
            if (memory) {
                b.poke(0x3000, uint8_t(k.operand));
                b.poke(0x3001, 0x5A);
            } else {
                cpu().regs[0] = k.operand;
            }
            run();
            EXPECT_EQ(memory ? uint32_t(b.peek(0x3000)) : cpu().regs[0], k.after);
            EXPECT_EQ(b.peek(0x3001), memory ? 0x5A : 0x00) << "the other byte of the word";
            EXPECT_EQ(cpu().sr, uint16_t(0x2700 | ccr | (k.z ? 0x04 : 0)));
            EXPECT_EQ(cpu().regs[1], k.d1);
        }
    }
}

// The test's latches: alu_result the tested bit in place, alu_flags X from sr, Z, and N
// when the tested bit is the unit's top bit and set (which never reaches sr).
TEST_F(BitTest, TheTestLatches) {
    struct row {
        std::initializer_list<uint16_t> words;
        uint32_t d1, d0;
        uint8_t byte;
        uint16_t ccr;
        uint16_t result, flags;
    } rows[] = {
        {{with_d1(btst_r, 0x10), 0x4E71}, 7, 0, 0x80, 0x10, 0x0080, 0x18},
        {{with_d1(btst_r, 0x10), 0x4E71}, 7, 0, 0x7F, 0x10, 0x0000, 0x14},
        {{with_d1(btst_r, 0x10), 0x4E71}, 6, 0, 0xFF, 0x00, 0x0040, 0x00},
        {{with_d1(btst_r, 0), 0x4E71}, 15, 0x8000, 0, 0x0F, 0x8000, 0x08},
        {{with_d1(btst_r, 0), 0x4E71}, 31, 0x80000000, 0, 0x00, 0x8000, 0x08},
        {{with_d1(btst_r, 0), 0x4E71}, 30, 0x40000000, 0, 0x00, 0x4000, 0x00},
        {{with_d1(bset_r, 0x10), 0x4E71}, 7, 0, 0x80, 0x00, 0x0080, 0x08},
        {{with_d1(bchg_r, 0), 0x4E71}, 31, 0x80000000, 0, 0x00, 0x8000, 0x08},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << *r.words.begin() << " bit " << r.d1);
        place(r.words, uint16_t(0x2700 | r.ccr));
        cpu().regs[0] = r.d0;
        cpu().regs[1] = r.d1;
        cpu().regs[8] = 0x3000;
        b.poke(0x3000, r.byte);
        run();
        EXPECT_EQ(cpu().alu_result, r.result);
        EXPECT_EQ(cpu().alu_flags, r.flags);
        EXPECT_EQ(cpu().sr & 0x1B, r.ccr & 0x1B);
    }
}

// BCHG.L D1,D1: the bit number is the register's value before the change.
TEST_F(BitTest, SameRegisterForNumberAndDestination) {
    place({with_d1(bchg_r, 1), 0x4E71});
    cpu().regs[1] = 5;
    run();
    EXPECT_EQ(cpu().regs[1], 0x25u);
    EXPECT_EQ(cpu().sr & 0x04, 0x04);
}

// The register forms' cycles: the bit's half and BCLR's 2 more.
TEST_F(BitTest, RegisterFormCycles) {
    struct row {
        std::initializer_list<uint16_t> words;
        uint32_t d1;
        int64_t cycles;
    } rows[] = {
        {{with_d1(btst_r, 0), 0x4E71}, 3, 6},     {{with_d1(btst_r, 0), 0x4E71}, 19, 6},
        {{with_d1(bchg_r, 0), 0x4E71}, 35, 6},    {{with_d1(bchg_r, 0), 0x4E71}, 19, 8},
        {{with_d1(bchg_r, 0), 0x4E71}, 48, 8},    {{with_d1(bset_r, 0), 0x4E71}, 15, 6},
        {{with_d1(bset_r, 0), 0x4E71}, 16, 8},    {{with_d1(bclr_r, 0), 0x4E71}, 15, 8},
        {{with_d1(bclr_r, 0), 0x4E71}, 16, 10},   {{btst_i, 0x001F, 0x4E71}, 0, 10},
        {{bchg_i, 0x000F, 0x4E71}, 0, 10},        {{bchg_i, 0x0010, 0x4E71}, 0, 12},
        {{bset_i, 0xFF2F, 0x4E71}, 0, 10},        {{bset_i, 0x0030, 0x4E71}, 0, 12},
        {{bclr_i, 0x0000, 0x4E71}, 0, 12},        {{bclr_i, 0x003F, 0x4E71}, 0, 14},
        {{with_d1(btst_r, 0x3C), 0x00FF, 0x4E71}, 3, 10},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << *r.words.begin() << " bit " << std::dec << r.d1);
        place(r.words);
        cpu().regs[1] = r.d1;
        EXPECT_EQ(run().cycles, r.cycles);
    }
}

// Byte operands on both lanes: an odd address reads and writes lane 0x00FF, an even one
// 0xFF00, and the write carries the new byte in both halves; alu_source keeps the word
// that the read returned.
TEST_F(BitTest, ByteLanes) {
    for (uint32_t a : {0x3000u, 0x3001u}) {
        SCOPED_TRACE(a);
        place({with_d1(bset_r, 0x10), 0x4E71});
        cpu().regs[1] = 0;
        cpu().regs[8] = a;
        b.poke_word(0x3000, 0x1234);
        run();
        ASSERT_EQ(b.log.size(), 3u);
        const uint16_t lane = (a & 1) ? 0x00FF : 0xFF00;
        EXPECT_EQ(b.log[0].lanes, lane);
        EXPECT_EQ(b.log[2].lanes, lane);
        EXPECT_TRUE(b.log[2].write);
        const uint8_t old = (a & 1) ? 0x34 : 0x12, now = uint8_t(old | 1);
        EXPECT_EQ(b.log[2].data, uint16_t(now * 0x0101));
        EXPECT_EQ(b.peek(a), now);
        EXPECT_EQ(b.peek(a ^ 1), (a & 1) ? 0x12 : 0x34);
        EXPECT_EQ(cpu().alu_source, (a & 1) ? 0x1234 : 0x0012);
    }
}

// The PC-relative operand byte is read through the program space with status 0x12, at
// the extension word's address plus the displacement (and index).
TEST_F(BitTest, PcRelativeOperandsReadThroughTheProgramSpace) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t address;  // of the operand byte
    } rows[] = {
        {"BTST.B D1,(d16,PC)", {with_d1(btst_r, 0x3A), 0x0011, 0x4E71}, 0x1002 + 0x11},
        {"BTST.B D1,(d8,PC,D2.W)", {with_d1(btst_r, 0x3B), 0x2010, 0x4E71}, 0x1002 + 0x10 - 1},
        {"BTST.B #n,(d16,PC)", {btst_i | 0x3A, 0x0001, 0xFFF0, 0x4E71}, 0x1004 - 0x10},
        {"BTST.B #n,(d8,PC,A1.L)", {btst_i | 0x3B, 0x0001, 0x9800, 0x4E71}, 0x1004 + 0x100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        place(r.words);
        cpu().regs[1] = 0;
        cpu().regs[2] = 0x0001FFFF;  // the word index -1
        cpu().regs[9] = 0x100;
        b.poke(r.address, 0x03);
        boundary();
        run();
        size_t operand = b.log.size();
        for (size_t i = 0; i < b.log.size(); i++)
            if (b.log[i].lanes != 0xFFFF) operand = i;
        ASSERT_LT(operand, b.log.size()) << "no byte read";
        EXPECT_EQ(b.log[operand].status, 0x12);
        EXPECT_EQ(access_byte_address(b.log[operand]), r.address);
        EXPECT_EQ(cpu().sr & 0x04, 0) << "bit 0 or 1 of the byte read is set";
    }
}

// (An)+ and -(An) step a byte operand by 1, A7 (the active stack pointer) by 2.
TEST_F(BitTest, PostincrementAndPredecrementSteps) {
    struct row {
        uint16_t opcode;
        uint16_t sr;
        int reg;
        uint32_t before, after, operand;
    } rows[] = {
        {with_d1(btst_r, 0x1F), 0x2700, 16, 0x5000, 0x5002, 0x5000},
        {with_d1(btst_r, 0x1B), 0x2700, 11, 0x3000, 0x3001, 0x3000},
        {with_d1(bset_r, 0x27), 0x2700, 16, 0x5000, 0x4FFE, 0x4FFE},
        {with_d1(bclr_r, 0x27), 0x0700, 15, 0x4000, 0x3FFE, 0x3FFE},
        {with_d1(bchg_r, 0x20), 0x2700, 8, 0x3001, 0x3000, 0x3000},
        {uint16_t(bchg_i | 0x1F), 0x0700, 15, 0x4000, 0x4002, 0x4000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.opcode << " sr " << r.sr);
        if (r.opcode & 0x0800) place({r.opcode, 0x0000, 0x4E71}, r.sr);
        else place({r.opcode, 0x4E71}, r.sr);
        cpu().regs[r.reg] = r.before;
        run();
        EXPECT_EQ(cpu().regs[r.reg], r.after);
        ASSERT_FALSE(b.log.empty());
        size_t operand = 0;
        while (operand < b.log.size() && b.log[operand].status != 0x11) operand++;
        ASSERT_LT(operand, b.log.size());
        EXPECT_EQ(access_byte_address(b.log[operand]), r.operand);
    }
}

// The index modes: a word index sign-extended, a long index whole, 15 the active
// stack pointer, bits 10-8 of the index word ignored.
TEST_F(BitTest, IndexedOperandAddresses) {
    struct row {
        uint16_t ext;
        uint32_t address;
    } rows[] = {
        {0x3004, 0x3000 + 4 - 1},   {0x3804, 0x3000 + 4 + 0x1FFFF}, {0x3704, 0x3000 + 4 - 1},
        {0xF000, 0x3000 + 0x5000},  {0xF0FF, 0x3000 - 1 + 0x5000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.ext);
        place({with_d1(bchg_r, 0x30), r.ext, 0x4E71});
        cpu().regs[3] = 0x0001FFFF;
        cpu().regs[8] = 0x3000;
        run();
        ASSERT_EQ(b.log.size(), 4u);
        EXPECT_EQ(access_byte_address(b.log[1]), r.address & 0xFFFFFF);
        EXPECT_EQ(access_byte_address(b.log[3]), r.address & 0xFFFFFF);
    }
}

// BTST Dx,#imm tests the immediate word's low byte: bit numbers 8-15 are bits 0-7.
TEST_F(BitTest, ImmediateDestinationTestsItsLowByte) {
    struct row {
        uint16_t imm;
        uint32_t d1;
        bool z;
    } rows[] = {{0x0100, 8, true}, {0x0001, 8, false}, {0x0080, 15, false}, {0x8000, 15, true}, {0x0004, 34, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.imm << " bit " << r.d1);
        place({with_d1(btst_r, 0x3C), r.imm, 0x4E71});
        cpu().regs[1] = r.d1;
        const auto out = run();
        EXPECT_EQ((cpu().sr & 0x04) != 0, r.z);
        EXPECT_EQ(out.cycles, 10);
        EXPECT_EQ(cpu().pc, 0x1006u);
    }
}

// Splits: the memory forms keep the new byte in alu_result and the old in alu_source
// across the split at the prefetch, and write once; the register forms change Dn only
// after their last read.
TEST_F(BitTest, SplitsKeepTheChangeInTheLatches) {
    place({bset_i | 0x10, 0x0003, 0x4E71});
    cpu().regs[8] = 0x3000;
    b.poke(0x3000, 0x41);
    boundary();
    EXPECT_EQ(call(8), 0);  // P Rb
    EXPECT_EQ(cpu().substate, 4);
    EXPECT_EQ(call(4), 0);  // the prefetch
    EXPECT_EQ(cpu().substate, 6);
    EXPECT_EQ(cpu().alu_result, 0x49);
    EXPECT_EQ(cpu().alu_source, 0x41);
    EXPECT_EQ(b.peek(0x3000), 0x41);
    EXPECT_EQ(call(100), 96);
    EXPECT_EQ(b.peek(0x3000), 0x49);
    EXPECT_EQ(cpu().sr & 0x04, 0x04);
    int writes = 0;
    for (const auto& a : b.log) writes += a.write;
    EXPECT_EQ(writes, 1);
    // BCHG.L #imm,Dn split at its second read: Dn not yet changed.
    place({bchg_i, 0x0002, 0x4E71});
    cpu().regs[0] = 0x00010001;
    EXPECT_EQ(call(8), 0);
    EXPECT_EQ(cpu().substate, 4);
    EXPECT_EQ(cpu().regs[0], 0x00010001u);
    EXPECT_EQ(cpu().alu_result, 0x0005);
    EXPECT_EQ(call(100), 98);
    EXPECT_EQ(cpu().regs[0], 0x00010005u);
    // BCLR.L's bit in the low word: the bit that the first step set is cleared after.
    place({bclr_i, 0x0000, 0x4E71});
    cpu().regs[0] = 0xFFFF0000;
    EXPECT_EQ(call(8), 0);
    EXPECT_EQ(cpu().alu_result, 0x0001);
    EXPECT_EQ(call(100), 96);
    EXPECT_EQ(cpu().regs[0], 0xFFFF0000u);
    EXPECT_EQ(cpu().sr & 0x04, 0x04);
}

// The memory forms of the changes sample after their last program read, before the
// write; BTST's memory forms before their last read; the register forms after it.
TEST_F(BitTest, WhereTheInterruptIsSampled) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        int32_t to_split;  // cycles to the split at which the line rises
        bool taken;        // the interrupt follows the instruction
    } rows[] = {
        {"BCHG.B (A0) split after its prefetch", {with_d1(bchg_r, 0x10), 0x4E71}, 8, true},
        {"BCHG.B (A0) split after its write", {with_d1(bchg_r, 0x10), 0x4E71}, 12, false},
        {"BSET.B #n,(A0) split after its prefetch", {bset_i | 0x10, 0x0001, 0x4E71}, 12, true},
        {"BTST.B (A0) split after its prefetch", {with_d1(btst_r, 0x10), 0x4E71}, 8, false},
        {"BTST.L D1,D0 split after its prefetch", {with_d1(btst_r, 0), 0x4E71}, 4, true},
        {"BSET.L #n,D0 split after its second read", {bset_i, 0x0001, 0x4E71}, 8, true},
        {"BTST D1,#imm split after its second read", {with_d1(btst_r, 0x3C), 0x0001, 0x4E71}, 8, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        place(r.words, 0x2000);
        cpu().regs[8] = 0x3000;
        EXPECT_EQ(call(r.to_split), 0);
        EXPECT_NE(cpu().substate, 0);
        cpu().set_input_line(6, 1);
        call(100);
        EXPECT_EQ(cpu().substate, 0);
        EXPECT_EQ(cpu().state, r.taken ? uint16_t(state_interrupt) : uint16_t(state_nop));
    }
    // A pending trace is not replaced by the sample.
    place({with_d1(bchg_r, 0x10), 0x4E71}, 0x2000);
    cpu().regs[8] = 0x3000;
    cpu().next_state = 5;
    cpu().set_input_line(6, 1);
    call(100);
    EXPECT_EQ(cpu().state, state_trace);
}

// Opcodes with an address-register, PC-relative or immediate destination are none of
// the change states.
TEST_F(BitTest, ShapesThatAreNotBitStates) {
    for (uint16_t op : {uint16_t(0x0848), uint16_t(0x087A), uint16_t(0x087B), uint16_t(0x087C), uint16_t(0x037A),
                        uint16_t(0x03FC), uint16_t(0x083C)}) {
        place({op, 0x0001, 0x4E71});
        EXPECT_EQ(cpu().state, state_illegal) << std::hex << op;
    }
}

}  // namespace
