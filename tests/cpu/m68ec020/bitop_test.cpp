// BTST, BCHG, BCLR and BSET: an assembled program runs tables of cases through
// the register, memory and program-space forms and every addressing mode; the
// boundary cases carry results worked out by hand. Single steps check the bus
// accesses and the cycles.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using u32 = std::uint32_t;

enum class op { btst, bchg, bclr, bset };
constexpr const char* op_names[] = {"btst", "bchg", "bclr", "bset"};
constexpr unsigned ccr_z = 4;

// The operand after the instruction and the CCR (only Z follows the bit before the change).
struct bit_result {
    u32 value;
    unsigned ccr;
};
bit_result reference_bit(op o, u32 value, unsigned bit, unsigned ccr) {
    const u32 mask = 1u << bit;
    const unsigned out_ccr = (ccr & ~ccr_z) | ((value & mask) ? 0 : ccr_z);
    switch (o) {
    case op::btst: return {value, out_ccr};
    case op::bchg: return {value ^ mask, out_ccr};
    case op::bclr: return {value & ~mask, out_ccr};
    case op::bset: return {value | mask, out_ccr};
    }
    return {value, out_ccr};
}

struct slot {
    op o;
    int bit;           // the extension word's bit number, or -1: the bit number is D1
    bool immediate;    // BTST D1,#0x80: the operand is the immediate byte, D0 only carried
    const char* what;
};

// In the order of the program's lists.
const slot register_slots[] = {
    {op::btst, -1, false, "btst d1,d0"},          {op::bchg, -1, false, "bchg d1,d0"},
    {op::bclr, -1, false, "bclr d1,d0"},          {op::bset, -1, false, "bset d1,d0"},
    {op::btst, 0, false, "btst #0,d0"},           {op::bchg, 33, false, "bchg #33,d0"},
    {op::bclr, 0xFF07, false, "bclr #0xff07,d0"}, {op::bset, 31, false, "bset #31,d0"},
    {op::btst, -1, true, "btst d1,#0x80"},
};
const slot memory_slots[] = {
    {op::btst, -1, false, "btst d1,(a2)+"},       {op::bchg, -1, false, "bchg d1,(a2)+"},
    {op::bclr, -1, false, "bclr d1,(a2)+"},       {op::bset, -1, false, "bset d1,(a2)+"},
    {op::btst, 9, false, "btst #9,(a2)+"},        {op::bchg, 0xFF07, false, "bchg #0xff07,(a2)+"},
    {op::bclr, 3, false, "bclr #3,(a2)+"},        {op::bset, 0, false, "bset #0,(a2)+"},
};

struct bit_case {
    u32 operand, d1;
    unsigned ccr;
    bool worked;
    u32 want_operand;
    unsigned want_ccr;
};

struct edge_case {
    bool memory;
    std::size_t slot;
    bit_case c;
};

// The boundary cases: bit numbers reduced mod 32 on a register and mod 8 in
// memory (from D1 and from the extension word), only Z changing, Z from the
// bit before the change.
const edge_case edge_cases[] = {
    {false, 0, {0x00000002, 33, 0x00, true, 0x00000002, 0x00}},     // btst d1,d0: bit 1
    {false, 0, {0xFFFFFFFD, 33, 0x1B, true, 0xFFFFFFFD, 0x1F}},
    {false, 3, {0x00000000, 31, 0x00, true, 0x80000000, 0x04}},     // bset d1,d0: the sign bit
    {false, 7, {0x00000000, 0, 0x00, true, 0x80000000, 0x04}},      // bset #31,d0
    {false, 7, {0x80000000, 0, 0x04, true, 0x80000000, 0x00}},      // bit already set: Z cleared
    {false, 5, {0x00000000, 0, 0x1B, true, 0x00000002, 0x1F}},      // bchg #33: N, V, C, X stay
    {false, 6, {0xFFFFFFFF, 0, 0x00, true, 0xFFFFFF7F, 0x00}},      // bclr #0xff07,d0: bit 7
    {false, 8, {0x12345678, 7, 0x04, true, 0x12345678, 0x00}},      // btst d1,#0x80 with 7
    {false, 8, {0x12345678, 15, 0x00, true, 0x12345678, 0x00}},     // 15 mod 8 = 7 again
    {false, 8, {0x12345678, 6, 0x00, true, 0x12345678, 0x04}},
    {true, 2, {0xFF, 9, 0x00, true, 0xFD, 0x00}},                   // bclr d1,(a2)+ with 9: bit 1
    {true, 3, {0x00, 0xFFFFFFFF, 0x1B, true, 0x80, 0x1F}},          // -1 mod 8 = 7
    {true, 4, {0x02, 0x22, 0x04, true, 0x02, 0x00}},                // btst #9: bit 1
    {true, 4, {0xFD, 0x22, 0x00, true, 0xFD, 0x04}},
    {true, 5, {0x80, 0x22, 0x00, true, 0x00, 0x00}},                // 0xff07 means bit 7
    {true, 7, {0x01, 0x22, 0x00, true, 0x01, 0x00}},                // bset #0 on a set bit
};

constexpr u32 operand_patterns[] = {0x00000000, 0xFFFFFFFF, 0x80000001, 0x5A5AA5A5, 0x00010000};
constexpr std::uint8_t byte_patterns[] = {0x00, 0xFF, 0x01, 0x80, 0x5A, 0xA5};
constexpr unsigned ccr_patterns[] = {0x00, 0x1F, 0x1B};

unsigned bit_number(const slot& s, u32 d1, unsigned width) {
    return (s.bit < 0 ? d1 : static_cast<u32>(s.bit)) % width;
}

constexpr u32 case_stream = 0x100000;
constexpr u32 operand_bytes = 0x200000;
constexpr u32 result_stream = 0x400000;
constexpr u32 blocks = 0x3000;
constexpr u32 static_d1 = 0x22;  // D1 in the extension-word slots: ignored (and 2 mod 8 for the mode part)

TEST(m68ec020_bitop, every_form_over_tables_of_cases) {
    std::vector<std::vector<bit_case>> reg(std::size(register_slots)), mem(std::size(memory_slots));
    for (std::size_t i = 0; i < std::size(register_slots); ++i) {
        const slot& s = register_slots[i];
        std::vector<u32> d1s;
        if (s.bit >= 0) d1s = {static_d1};
        else
            for (u32 n = 0; n < 64; ++n) d1s.push_back(n);
        if (s.bit < 0) d1s.insert(d1s.end(), {0xFFFFFFE1u, 0x7FFFFFFFu, 0x107u});
        for (u32 d0 : operand_patterns)
            for (u32 d1 : d1s)
                for (unsigned ccr : ccr_patterns) reg[i].push_back({d0, d1, ccr, false, 0, 0});
    }
    for (std::size_t i = 0; i < std::size(memory_slots); ++i) {
        const slot& s = memory_slots[i];
        std::vector<u32> d1s;
        if (s.bit >= 0) d1s = {static_d1};
        else d1s = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 31, 33, 0xFFFFFFF8};
        for (std::uint8_t v : byte_patterns)
            for (u32 d1 : d1s)
                for (unsigned ccr : ccr_patterns) mem[i].push_back({v, d1, ccr, false, 0, 0});
    }
    for (const edge_case& e : edge_cases) (e.memory ? mem : reg)[e.slot].push_back(e.c);

    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("bitop_cases"));
    u32 in = case_stream, bytes = operand_bytes;
    for (const auto& table : reg) {
        b.poke16(in, static_cast<u32>(table.size()));
        in += 2;
        for (const bit_case& t : table) {
            b.poke32(in, t.operand);
            b.poke32(in + 4, t.d1);
            b.poke16(in + 8, t.ccr);
            in += 10;
        }
    }
    for (std::size_t i = 0; i < mem.size(); ++i) {
        b.poke16(in, static_cast<u32>(mem[i].size()));
        in += 2;
        for (const bit_case& t : mem[i]) {
            b.poke32(in, memory_slots[i].bit >= 0 ? static_d1 : t.d1);
            b.poke16(in + 4, t.ccr);
            b.poke8(bytes++, t.operand);
            in += 6;
        }
    }
    constexpr unsigned block_ccr[8] = {0x00, 0x1F, 0x04, 0x1B, 0x00, 0x13, 0x0C, 0x04};
    for (unsigned ccr : block_ccr) {
        b.poke16(in, ccr);
        in += 2;
    }
    b.poke16(in, 0x1B);  // program-space part
    in += 2;
    for (u32 i = 0; i < 0x80; ++i) b.poke8(blocks + i, (i * 0x3B + 0x5C) & 0xFF);
    b.poke8(0x8000, 0x6C);
    std::vector<std::uint8_t> before(b.mem.begin() + blocks, b.mem.begin() + blocks + 0x80);
    b.cpu.regs[8] = case_stream;
    b.cpu.regs[9] = result_stream;
    b.cpu.regs[10] = operand_bytes;
    b.cpu.regs[2] = 0x7FFF0002;
    b.boot();
    ASSERT_TRUE(b.run_to_end(100000000));
    ASSERT_EQ(b.cpu.regs[8], in) << "the program did not take every case";

    u32 out = result_stream;
    bytes = operand_bytes;
    std::size_t worked = 0;
    const auto check = [&](const slot& s, const bit_case& t, u32 got, unsigned got_ccr, bool memory) {
        SCOPED_TRACE(testing::Message() << s.what << std::hex << " operand 0x" << t.operand << " d1 0x" << t.d1
                                        << " ccr 0x" << t.ccr);
        bit_result want;
        if (s.immediate) want = {t.operand, reference_bit(op::btst, 0x80, t.d1 % 8, t.ccr).ccr};
        else want = reference_bit(s.o, t.operand, bit_number(s, t.d1, memory ? 8 : 32), t.ccr);
        EXPECT_EQ(got, want.value);
        EXPECT_EQ(got_ccr, want.ccr);
        if (t.worked) {
            EXPECT_EQ(got, t.want_operand);
            EXPECT_EQ(got_ccr, t.want_ccr);
            ++worked;
        }
    };
    for (std::size_t i = 0; i < reg.size(); ++i)
        for (const bit_case& t : reg[i]) {
            check(register_slots[i], t, b.peek32(out), b.peek16(out + 4), false);
            out += 6;
        }
    for (std::size_t i = 0; i < mem.size(); ++i)
        for (const bit_case& t : mem[i]) {
            check(memory_slots[i], t, b.peek8(bytes++), b.peek16(out), true);
            out += 2;
        }
    EXPECT_EQ(worked, std::size(edge_cases));
    EXPECT_EQ(b.cpu.regs[10], bytes);

    // Mode part: the bytes each mode names; A7 steps by 2 for the byte forms.
    const u32 offsets[] = {0, 1, 3, 5, 8, 9, 10};
    const char* mode_names[] = {"(a3)", "(a3)+", "-(a3)", "2(a3)", "(1,a3,d2.w*2)", "abs.w", "abs.l"};
    std::uint8_t stack_byte = 0x6C;
    for (std::size_t k = 0; k < 8; ++k) {
        const slot s{static_cast<op>(k / 2), k & 1 ? 5 : -1, false, op_names[k / 2]};
        std::vector<std::uint8_t> m(before.begin() + 16 * k, before.begin() + 16 * k + 16);
        unsigned ccr = block_ccr[k];
        const unsigned bit = bit_number(s, static_d1, 8);
        for (std::size_t i = 0; i < std::size(offsets); ++i) {
            SCOPED_TRACE(testing::Message() << op_names[k / 2] << (k & 1 ? " #5," : " d1,") << mode_names[i]);
            const bit_result r = reference_bit(s.o, m[offsets[i]], bit, ccr);
            m[offsets[i]] = static_cast<std::uint8_t>(r.value);
            ccr = r.ccr;
            EXPECT_EQ(b.peek16(out), ccr);
            out += 2;
        }
        for (u32 want_a7 : {0x8002u, 0x8000u}) {
            SCOPED_TRACE(testing::Message() << op_names[k / 2] << (k & 1 ? " #5," : " d1,") << " a7 form");
            const bit_result r = reference_bit(s.o, stack_byte, bit, ccr);
            stack_byte = static_cast<std::uint8_t>(r.value);
            ccr = r.ccr;
            EXPECT_EQ(b.peek16(out), ccr);
            EXPECT_EQ(b.peek32(out + 2), want_a7);
            out += 6;
        }
        for (u32 i = 0; i < 16; ++i) EXPECT_EQ(b.peek8(blocks + 16 * k + i), m[i]) << k << " byte " << i;
    }
    EXPECT_EQ(b.peek8(0x8000), stack_byte);
    EXPECT_EQ(b.peek8(0x8001), 0u);

    // Program space: 0x04 at an even address, 0x80 at the odd one after it;
    // D1 = 0x22 tests bit 2. N, V, C and X (0x1B) stay.
    const unsigned want_pc[] = {0x1B, 0x1F, 0x1F, 0x1B, 0x1B, 0x1B};
    for (unsigned w : want_pc) {
        EXPECT_EQ(b.peek16(out), w) << "program-space case " << (out - result_stream);
        out += 2;
    }
}

// ---- single steps: bus accesses and cycles ------------------------------------------

struct step_case {
    const char* what;
    std::vector<u32> words;
    int cycles;
    unsigned reads, writes;  // data accesses
    u32 address;             // of the byte (memory forms)
};

TEST(m68ec020_bitop, accesses_and_cycles_of_each_operand) {
    const step_case cases[] = {
        {"btst d1,d0", {0x0300}, 4, 0, 0, 0},
        {"bset #31,d0", {0x08C0, 0x001F}, 4, 0, 0, 0},
        {"btst d1,#0x80", {0x033C, 0x0080}, 6, 0, 0, 0},
        {"btst d1,(a0)", {0x0310}, 8, 1, 0, 0x2000},
        {"bset #0,(a0) on a set bit still writes", {0x08D0, 0x0000}, 8, 1, 1, 0x2000},
        {"bclr d1,(a0)+", {0x0398}, 8, 1, 1, 0x2000},
        {"bchg d1,-(a0)", {0x0360}, 9, 1, 1, 0x1FFF},
        {"bchg d1,(a7)+", {0x035F}, 8, 1, 1, 0x7000},
        {"bset #1,-(a7)", {0x08E7, 0x0001}, 9, 1, 1, 0x6FFE},
        {"btst #2,8(a0)", {0x0828, 0x0002, 0x0008}, 9, 1, 0, 0x2008},
        {"bset d1,(2,a0,d1.w)", {0x03F0, 0x1002}, 11, 1, 1, 0x2005},
        {"bclr #7,(0x2345).w", {0x08B8, 0x0007, 0x2345}, 8, 1, 1, 0x2345},
        {"bchg d1,(0x12345).l", {0x0379, 0x0001, 0x2345}, 8, 1, 1, 0x12345},
        {"btst d1,(d16,pc)", {0x033A, 0x0100}, 9, 0, 0, 0},
        {"btst #3,(d8,pc,d1.w)", {0x083B, 0x0003, 0x1010}, 11, 0, 0, 0},
        {"bset d1,(bd.l,a0) full format", {0x03F0, 0x0170, 0x0000, 0x0010}, 11 + 6, 1, 1, 0x2010},
    };
    for (const step_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        u32 a = 0x1000;
        for (u32 w : t.words) {
            b.poke16(a, w);
            a += 2;
        }
        b.start_at(0x1000, 0x2700, 0x7000);
        b.cpu.regs[0] = 0x12345678;
        b.cpu.regs[1] = 3;
        b.cpu.regs[8] = 0x2000;
        b.poke8(0x2000, 0x01);
        b.logging = true;
        EXPECT_EQ(b.step(), t.cycles);
        EXPECT_EQ(b.cpu.pc, a);
        unsigned reads = 0, writes = 0;
        for (const bench_access& x : b.log) {
            if (x.kind == 'f') continue;
            (x.kind == 'r' ? reads : writes)++;
            EXPECT_EQ(x.address, t.address & ~3u);
            EXPECT_EQ(x.mask, 0xFF000000u >> (8 * (t.address & 3)));
        }
        EXPECT_EQ(reads, t.reads);
        EXPECT_EQ(writes, t.writes);
        if (t.reads) {
            EXPECT_EQ(b.cpu.access_size, 1u);
            EXPECT_EQ(b.cpu.access_fc, 5u);
        }
    }
}

TEST(m68ec020_bitop, forms_without_a_row_are_illegal) {
    // Static on An, BCHG/BCLR/BSET on PC-relative and immediate operands, static BTST on an immediate.
    for (u32 opcode : {0x0808u, 0x0848u, 0x037Au, 0x03BBu, 0x03FCu, 0x087Au, 0x08FBu, 0x083Cu, 0x037Du}) {
        SCOPED_TRACE(testing::Message() << std::hex << opcode);
        m68ec020_bench b;
        b.place(0x1000, {opcode, 0x0001, 0x0002});
        b.set_vector(4, 0x3000);
        b.start_at(0x1000);
        EXPECT_EQ(b.step(), 20);
        EXPECT_EQ(b.cpu.pc, 0x3000u);
    }
}

}  // namespace
