// Addressing behaviour of the add, subtract, compare, test, negate and extend
// instructions, from assembled snippets: register steps, A7 byte forms, the
// same register on both sides, immediates before destination extension words,
// program-space and odd operands, address-register destinations, and
// multi-precision chains through X and Z.
#include "tests/cpu/m68ec020/arith_programs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using u32 = std::uint32_t;

// Runs named snippets of an assembled program, each against a table row that gives registers,
// memory and CCR before and after. The fixture loads the program, prepare() finds a snippet,
// clears the working state and applies the row's presets, and the tests then step the CPU. One
// test checks the cycles of the first instruction and the final state of every row. Two more pick
// rows by name and look at the bus side of a single step. The tests reuse one bench for several
// rows, so prepare() has to run before every step that starts a row.
constexpr unsigned d0 = 0, d1 = 1, d2 = 2, d3 = 3, a0 = 8, a1 = 9, a7 = 15;

// One register preset or expectation; reg indexes b.cpu.regs directly, where An sits at 8 + n, so
// A7 is 15.
struct reg_value {
    unsigned reg;  // 0-7 D0-D7, 8-15 A0-A7
    u32 value;
};
// One memory preset or expectation. The address may be odd even for a word or long: add_l_d_ind
// places its long at 0x3003 and guards it with the bytes at 0x3002 and 0x3007.
struct mem_value {
    u32 address;
    unsigned size;  // 1, 2 or 4
    u32 value;
};

// A row lists just what matters to it: registers missing from regs_in start at 0 (A7 at the value
// start_at() gives it), and registers or memory missing from the out lists go unchecked. In
// adda_l_inc_same, A0 steps from 0x3000 to 0x3004 and then gains the 0x100 it read, which gives
// 0x3104.
struct mode_case {
    const char* snippet;
    std::vector<reg_value> regs_in;
    std::vector<mem_value> mem_in;
    // Bits X N Z V C from 0x10 down to 0x01. Rows whose instruction must leave the flags alone
    // often start from a pattern such as 0x1F, so that a wrongly cleared flag shows.
    u32 ccr_in;
    std::vector<reg_value> regs_out;
    std::vector<mem_value> mem_out;
    // Z in the extended forms can be cleared but not set: addx_w_same starts with 0x14, computes
    // 0x2222 + 0x1111 + 1 = 0x3334 and ends with 0x00, while a chain whose parts are all zero
    // keeps the Z it began with.
    u32 ccr_out;
    int cycles;  // of the first instruction; -1 for the chains
};

// Sizes other than 1 and 2 are written as a long, so a mistyped size in a row would overwrite four
// bytes.
void poke(m68ec020_bench& b, const mem_value& m) {
    if (m.size == 1) b.poke8(m.address, m.value);
    else if (m.size == 2) b.poke16(m.address, m.value);
    else b.poke32(m.address, m.value);
}
// Reads with the width of the expectation, so m.value must fit in m.size bytes or the comparison
// can't succeed.
u32 peek(m68ec020_bench& b, const mem_value& m) {
    return m.size == 1 ? b.peek8(m.address) : m.size == 2 ? b.peek16(m.address) : b.peek32(m.address);
}

// clang-format off
const std::vector<mode_case> mode_cases = {
    // Byte forms on A7 step by 2, on other registers by 1; read and write at one address.
    {"add_b_d_dec7", {{d0, 5}}, {{0x7FFE, 1, 0x10}, {0x7FFF, 1, 0x77}}, 0,
     {{a7, 0x7FFE}}, {{0x7FFE, 1, 0x15}, {0x7FFF, 1, 0x77}}, 0x00, 9},
    {"add_b_d_inc7", {{d0, 5}}, {{0x8000, 1, 0x10}, {0x8001, 1, 0x77}}, 0,
     {{a7, 0x8002}}, {{0x8000, 1, 0x15}, {0x8001, 1, 0x77}}, 0x00, 8},
    {"add_b_d_dec", {{d0, 5}, {a0, 0x3001}}, {{0x3000, 1, 0x10}}, 0,
     {{a0, 0x3000}}, {{0x3000, 1, 0x15}}, 0x00, 9},
    {"add_b_d_inc", {{d0, 5}, {a0, 0x3000}}, {{0x3000, 1, 0x10}, {0x3001, 1, 0x77}}, 0,
     {{a0, 0x3001}}, {{0x3000, 1, 0x15}, {0x3001, 1, 0x77}}, 0x00, 8},
    {"sub_b_d_dec7", {{d0, 1}}, {{0x7FFE, 1, 0x00}}, 0,
     {{a7, 0x7FFE}}, {{0x7FFE, 1, 0xFF}}, 0x19, 9},
    {"add_w_d_inc", {{d0, 1}, {a0, 0x3000}}, {{0x3000, 2, 0xFFFF}}, 0,
     {{a0, 0x3002}}, {{0x3000, 2, 0x0000}}, 0x15, 8},
    // A long at an address ending in 3, as two bus accesses each way.
    {"add_l_d_ind", {{d0, 1}, {a0, 0x3003}}, {{0x3002, 1, 0xAA}, {0x3003, 4, 0x7FFFFFFF}, {0x3007, 1, 0xBB}}, 0,
     {{a0, 0x3003}}, {{0x3002, 1, 0xAA}, {0x3003, 4, 0x80000000}, {0x3007, 1, 0xBB}}, 0x0A, 8},
    {"sub_w_ind_d", {{d0, 0xFFFF0305}, {a0, 0x3001}}, {{0x3001, 2, 0x0102}}, 0,
     {{d0, 0xFFFF0203}}, {}, 0x00, 6},
    // Address destinations: whole register, no flags, the source step first.
    {"adda_l_inc_same", {{a0, 0x3000}}, {{0x3000, 4, 0x100}}, 0x1F,
     {{a0, 0x3104}}, {}, 0x1F, 6},
    {"suba_l_dec_same", {{a0, 0x3004}}, {{0x3000, 4, 0x100}}, 0x00,
     {{a0, 0x2F00}}, {}, 0x00, 7},
    {"cmpa_l_dec_same", {{a0, 0x3004}}, {{0x3000, 4, 0x3000}}, 0x10,
     {{a0, 0x3000}}, {}, 0x14, 9},
    {"adda_w_imm_8000", {{a0, 0x00010000}}, {}, 0x0B,
     {{a0, 0x00008000}}, {}, 0x0B, 4},
    {"addq_w_8_a0", {{a0, 0x0000FFFC}}, {}, 0x1F,
     {{a0, 0x00010004}}, {}, 0x1F, 2},
    {"subq_w_1_a0", {{a0, 0x00010000}}, {}, 0x00,
     {{a0, 0x0000FFFF}}, {}, 0x00, 2},
    {"addq_l_1_a7", {}, {}, 0x00, {{a7, 0x8001}}, {}, 0x00, 2},
    {"addq_b_8_dec7", {}, {{0x7FFE, 1, 0xF8}}, 0x00,
     {{a7, 0x7FFE}}, {{0x7FFE, 1, 0x00}}, 0x15, 9},
    // The immediate is fetched first, the destination's extension words after it.
    {"addi_l_idx", {{a0, 0x3000}, {d1, 0xFFFF0002}}, {{0x3006, 4, 0x11111111}}, 0,
     {}, {{0x3006, 4, 0x22222222}}, 0x00, 11},
    {"subi_w_disp", {{a0, 0x3002}}, {{0x3000, 2, 0x0101}}, 0,
     {{a0, 0x3002}}, {{0x3000, 2, 0x0000}}, 0x04, 9},
    {"addi_w_absl", {}, {{0x3010, 2, 0x1000}}, 0, {}, {{0x3010, 2, 0x2234}}, 0x00, 8},
    {"addi_b_high_byte", {{d0, 0x12345610}}, {}, 0, {{d0, 0x12345611}}, {}, 0x00, 2},
    {"cmpi_b_high_byte", {{d0, 0x12345610}}, {}, 0, {{d0, 0x12345610}}, {}, 0x04, 2},
    {"tst_b_imm_high_byte", {}, {}, 0x0B, {}, {}, 0x04, 6},
    {"tst_l_imm", {}, {}, 0x13, {}, {}, 0x18, 6},
    {"sub_l_imm_d", {{d0, 0x12345679}}, {}, 0x1F, {{d0, 1}}, {}, 0x00, 6},
    // Program-space operands; odd words and longs are the bytes at the address.
    {"cmpi_l_pcdisp", {}, {}, 0, {}, {}, 0x04, 7},
    {"cmpi_w_pcdisp_odd", {}, {}, 0, {}, {}, 0x04, 7},
    {"cmpi_b_pcidx", {{d1, 2}}, {}, 0, {}, {}, 0x04, 11},  // full format, word displacement: +2
    {"add_w_pcdisp_odd", {{d0, 0xABCD0000}}, {}, 0, {{d0, 0xABCD3456}}, {}, 0x00, 7},
    {"add_b_pcdisp_odd", {{d0, 0xABCDEF00}}, {}, 0, {{d0, 0xABCDEF34}}, {}, 0x00, 7},
    {"cmp_l_pcdisp_odd", {{d0, 0x345678FF}}, {}, 0, {{d0, 0x345678FF}}, {}, 0x04, 7},
    {"tst_w_pcdisp_odd_zero", {}, {}, 0x0B, {}, {}, 0x04, 7},
    {"tst_w_pcdisp_odd_nonzero", {}, {}, 0x04, {}, {}, 0x00, 7},
    {"add_w_pcidx_near", {{d0, 1}, {d1, 2}}, {}, 0, {{d0, 0x0203}}, {}, 0x00, 9},
    {"add_l_idx_full", {{d0, 1}, {d1, 0}, {a0, 0x1000}}, {{0x3000, 4, 5}}, 0, {{d0, 6}}, {}, 0x00, 11},
    // Two memory operands.
    {"addx_w_same", {{a0, 0x3004}}, {{0x3002, 2, 0x1111}, {0x3000, 2, 0x2222}}, 0x14,
     {{a0, 0x3000}}, {{0x3002, 2, 0x1111}, {0x3000, 2, 0x3334}}, 0x00, 12},
    {"addx_b_dec7_dec", {{a0, 0x3001}}, {{0x7FFE, 1, 0x01}, {0x7FFF, 1, 0x55}, {0x3000, 1, 0xFF}}, 0x04,
     {{a7, 0x7FFE}, {a0, 0x3000}}, {{0x3000, 1, 0x00}, {0x7FFE, 1, 0x01}}, 0x15, 12},
    {"subx_b_dec_dec7", {{a0, 0x3001}}, {{0x3000, 1, 0x01}, {0x7FFE, 1, 0x01}}, 0x04,
     {{a7, 0x7FFE}, {a0, 0x3000}}, {{0x7FFE, 1, 0x00}}, 0x04, 12},
    {"addx_b_dec7_dec7", {}, {{0x7FFE, 1, 0x30}, {0x7FFC, 1, 0x12}}, 0x00,
     {{a7, 0x7FFC}}, {{0x7FFC, 1, 0x42}, {0x7FFE, 1, 0x30}}, 0x00, 12},
    {"addx_l_chain", {{a0, 0x3008}, {a1, 0x3108}},
     {{0x3100, 4, 0x00000001}, {0x3104, 4, 0xFFFFFFFF}, {0x3000, 4, 0x00000002}, {0x3004, 4, 0x00000001}}, 0x04,
     {{a0, 0x3000}, {a1, 0x3100}}, {{0x3000, 4, 0x00000004}, {0x3004, 4, 0x00000000}}, 0x00, -1},
    {"subx_w_chain", {{a0, 0x3004}, {a1, 0x3104}},
     {{0x3100, 2, 0x1234}, {0x3102, 2, 0x5678}, {0x3000, 2, 0x1234}, {0x3002, 2, 0x5678}}, 0x04,
     {{a0, 0x3000}, {a1, 0x3100}}, {{0x3000, 2, 0}, {0x3002, 2, 0}}, 0x04, -1},
    {"negx_l_chain", {{a0, 0x3008}}, {{0x3000, 4, 0}, {0x3004, 4, 1}}, 0x04,
     {{a0, 0x3000}}, {{0x3000, 4, 0xFFFFFFFF}, {0x3004, 4, 0xFFFFFFFF}}, 0x19, -1},
    {"addx_l_d_chain", {{d0, 0xFFFFFFFF}, {d1, 0}, {d2, 1}, {d3, 0}}, {}, 0x04,
     {{d0, 0}, {d1, 1}}, {}, 0x00, -1},
    {"cmpm_b_inc7_inc7", {}, {{0x8000, 1, 0x05}, {0x8001, 1, 0x07}, {0x8002, 1, 0x05}}, 0x00,
     {{a7, 0x8004}}, {}, 0x04, 9},
    {"cmpm_b_same", {{a0, 0x3000}}, {{0x3000, 1, 0x03}, {0x3001, 1, 0x01}}, 0x10,
     {{a0, 0x3002}}, {}, 0x19, 9},
    {"cmpm_b_inc7_inc", {{a0, 0x3000}}, {{0x8000, 1, 0x80}, {0x3000, 1, 0x00}}, 0x00,
     {{a7, 0x8002}, {a0, 0x3001}}, {}, 0x0B, 9},
    {"cmpm_l_inc_inc", {{a0, 0x3000}, {a1, 0x3100}}, {{0x3100, 4, 0x7FFFFFFF}, {0x3000, 4, 0x80000000}}, 0x00,
     {{a0, 0x3004}, {a1, 0x3104}}, {{0x3000, 4, 0x80000000}}, 0x02, 9},
    {"neg_l_absl", {}, {{0x3000, 4, 1}}, 0x00, {}, {{0x3000, 4, 0xFFFFFFFF}}, 0x19, 8},
    {"negx_b_dec7", {}, {{0x7FFE, 1, 0x00}}, 0x14, {{a7, 0x7FFE}}, {{0x7FFE, 1, 0xFF}}, 0x19, 9},
    {"neg_w_disp", {{a0, 0x3000}}, {{0x3002, 2, 0x8000}}, 0x00, {}, {{0x3002, 2, 0x8000}}, 0x1B, 9},
    {"tst_w_a", {{a0, 0x12340000}}, {}, 0x13, {{a0, 0x12340000}}, {}, 0x14, 2},
    {"tst_l_a", {{a0, 0x12340000}}, {}, 0x17, {{a0, 0x12340000}}, {}, 0x10, 2},
    {"tst_b_inc7", {}, {{0x8000, 1, 0x80}}, 0x00, {{a7, 0x8002}}, {}, 0x08, 6},
};
// clang-format on

class arith_modes : public testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test steps a CPU without
    // its program.
    void SetUp() override { ASSERT_TRUE(b.load_program("arith_modes")); }

    // Clean data area and registers, then the case's presets; returns the snippet address.
    u32 prepare(const mode_case& t, u32 sr = 0x2700) {
        // The lookup reads the name table out of emulated memory on each call. It is repeated
        // after earlier rows have cleared the data area, so table and snippets have to lie outside
        // 0x1000-0x8FFF.
        const u32 at = arith_snippet_at(b, t.snippet);
        // Returns 0 for an unknown snippet; callers must assert on it before they step.
        if (at == 0) return 0;
        // Covers the operands around 0x3000 and both sides of the stack top at 0x8000, so that
        // bytes left by an earlier row can't satisfy or upset this one.
        for (u32 a = 0x1000; a < 0x9000; ++a) b.poke8(a, 0);
        // Must come before the register and CCR presets, which would otherwise be at the mercy of
        // what starting the CPU sets up.
        b.start_at(at, sr);
        // Stops at A6. A7 keeps the value from start_at(), and the rows count on it being 0x8000:
        // a byte -(A7) has to end at 0x7FFE.
        for (unsigned r = 0; r < 15; ++r) b.cpu.regs[r] = 0;
        for (const reg_value& r : t.regs_in) b.cpu.regs[r.reg] = r.value;
        for (const mem_value& m : t.mem_in) poke(b, m);
        // Set after start_at(), because the CCR is the low byte of the SR passed there and would
        // be replaced by it.
        b.cpu.set_ccr(t.ccr_in);
        return at;
    }

    m68ec020_bench b;
};

TEST_F(arith_modes, assembled_cases) {
    for (const mode_case& t : mode_cases) {
        SCOPED_TRACE(t.snippet);
        ASSERT_NE(prepare(t), 0u);
        // The first instruction is stepped alone to get its own cycle count; the remainder of the
        // snippet runs below without being timed.
        const int first = b.step();
        // A chain spreads its work over several instructions, so the cost of its first one says
        // little and -1 skips the check.
        if (t.cycles >= 0) {
            EXPECT_EQ(first, t.cycles);
        }
        // Fatal on purpose: register and memory checks mean nothing for a snippet that has not
        // reached its end.
        ASSERT_TRUE(b.run_to_end(200));
        EXPECT_TRUE(b.marker_written);
        for (const reg_value& r : t.regs_out) EXPECT_EQ(b.cpu.regs[r.reg], r.value) << "register " << r.reg;
        for (const mem_value& m : t.mem_out) EXPECT_EQ(peek(b, m), m.value) << std::hex << "at 0x" << m.address;
        // Read after the whole snippet has run, so whatever follows the tested instructions must
        // leave the flags as they set them.
        EXPECT_EQ(b.cpu.get_ccr(), t.ccr_out);
    }
}

// Finds a row by its text; the std::string conversion matters, since comparing two const char*
// would compare addresses. The result refers into the static table, so it can be held by
// reference.
const mode_case& case_named(const char* name) {
    for (const mode_case& t : mode_cases)
        if (std::string(t.snippet) == name) return t;
    static const mode_case none{};
    return none;
}

// Each access is its kind, the long-aligned address, the mask of byte lanes used and the data in
// those lanes. The long at 0x3003 thus appears as lane 0x000000FF of 0x3000 and lanes 0xFFFFFF00
// of 0x3004.
struct bus_expect {
    const char* snippet;
    std::vector<bench_access> data;  // the data reads and writes, in order
};

// Data accesses (program fetches left out): read-modify-write at one address,
// PC-relative operands from program space, nothing for register operands.
TEST_F(arith_modes, data_accesses_of_each_operand_kind) {
    // In cmpm_b_inc7_inc7 both reads name address 0x8000, because the bytes at 0x8000 and 0x8002
    // share one long; the masks 0xFF000000 and 0x0000FF00 tell them apart.
    const bus_expect cases[] = {
        {"add_l_d_ind",
         {{'r', 0x3000, 0x000000FF, 0x0000007F}, {'r', 0x3004, 0xFFFFFF00, 0xFFFFFF00},
          {'w', 0x3000, 0x000000FF, 0x00000080}, {'w', 0x3004, 0xFFFFFF00, 0x00000000}}},
        {"add_w_d_inc", {{'r', 0x3000, 0xFFFF0000, 0xFFFF0000}, {'w', 0x3000, 0xFFFF0000, 0x00000000}}},
        {"cmpi_w_pcdisp_odd", {}},
        {"tst_w_pcdisp_odd_zero", {}},
        {"tst_w_a", {}},
        {"cmpm_b_inc7_inc7", {{'r', 0x8000, 0xFF000000, 0x05000000}, {'r', 0x8000, 0x0000FF00, 0x00000500}}},
    };
    for (const bus_expect& e : cases) {
        SCOPED_TRACE(e.snippet);
        const mode_case& t = case_named(e.snippet);
        ASSERT_NE(prepare(t), 0u);
        // Logging is on for this one step alone, so neither the preparation nor the rest of the
        // snippet adds entries.
        b.logging = true;
        b.clear_log();
        b.step();
        b.logging = false;
        std::vector<bench_access> data;
        // Kind 'f' marks program space. PC-relative operand reads are dropped with the instruction
        // fetches, which is why those rows expect an empty list.
        for (const bench_access& x : b.log)
            if (x.kind != 'f') data.push_back(x);
        EXPECT_EQ(data, e.data);
    }
}

// Steps the same read-modify-write in supervisor and user mode and inspects the access details the
// CPU holds afterwards.
TEST_F(arith_modes, memory_operands_use_the_data_function_code_of_the_mode) {
    const mode_case& t = case_named("add_w_d_inc");
    // The two values differ in the S bit, 0x2000, and keep the same interrupt mask.
    for (u32 sr : {0x2700u, 0x0700u}) {
        SCOPED_TRACE(testing::Message() << "sr " << std::hex << sr);
        ASSERT_NE(prepare(t, sr), 0u);
        b.step();
        // Function code 5 is supervisor data and 1 is user data.
        EXPECT_EQ(b.cpu.access_fc, (sr & 0x2000) ? 5u : 1u);
        // The write comes last in a read-modify-write, so the recorded access must be a write.
        EXPECT_EQ(b.cpu.access_read, 0u);
        EXPECT_EQ(b.cpu.access_size, 2u);
        // The word was preset to 0xFFFF and D0 to 1, so a zero here proves that the sum was
        // written back.
        EXPECT_EQ(b.peek16(0x3000), 0u);
    }
}

}  // namespace
