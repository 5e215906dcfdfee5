// Every add, subtract, compare, test, negate and extend handler, reached
// through the assembler's encoding of its instruction: the opcode dispatches to
// the handler of that name, costs the cycles of its form and mode, and leaves
// the PC after exactly its own extension words. The set of handlers is derived
// here from the cost tables of the instruction set, independently of the rows.
#include "cpu/m68ec020/m68ec020_rows.h"
#include "tests/cpu/m68ec020/arith_programs.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

constexpr int no = -1;  // the mode does not exist for the form
constexpr const char* mode_tokens[12] = {"d",    "a",   "ind",  "inc",    "dec",   "disp",
                                         "idx",  "absw", "absl", "pcdisp", "pcidx", "imm"};

// One form: its name pattern ('%' = the mode token), the cycles per mode in
// the order of mode_tokens, and whether it is a byte form (whose (An)+ and
// -(An) cells have an A7 twin at the same cost).
struct form {
    const char* pattern;
    bool byte;
    int cycles[12];
};

// clang-format off
const form forms[] = {
    {"op_add_b_%_d",  true,  {2, no, 6, 6, 7, 7, 9, 6, 6, 7, 9, 4}},
    {"op_add_w_%_d",  false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 4}},
    {"op_add_l_%_d",  false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 6}},
    {"op_sub_b_%_d",  true,  {2, no, 6, 6, 7, 7, 9, 6, 6, 7, 9, 4}},
    {"op_sub_w_%_d",  false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 4}},
    {"op_sub_l_%_d",  false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 6}},
    {"op_adda_w_%",   false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 4}},
    {"op_adda_l_%",   false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 6}},
    {"op_suba_w_%",   false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 4}},
    {"op_suba_l_%",   false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 6}},
    {"op_add_b_d_%",  true,  {no, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_add_w_d_%",  false, {no, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_add_l_d_%",  false, {no, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_sub_b_d_%",  true,  {no, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_sub_w_d_%",  false, {no, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_sub_l_d_%",  false, {no, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_addi_b_%",   true,  {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_addi_w_%",   false, {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_addi_l_%",   false, {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_subi_b_%",   true,  {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_subi_w_%",   false, {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_subi_l_%",   false, {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_addq_b_%",   true,  {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_addq_w_%",   false, {2, 2, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_addq_l_%",   false, {2, 2, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_subq_b_%",   true,  {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_subq_w_%",   false, {2, 2, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_subq_l_%",   false, {2, 2, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_cmp_b_%",    true,  {2, no, 6, 6, 7, 7, 9, 6, 6, 7, 9, 4}},
    {"op_cmp_w_%",    false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 4}},
    {"op_cmp_l_%",    false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 6}},
    {"op_cmpa_w_%",   false, {4, 4, 8, 8, 9, 9, 11, 8, 8, 9, 11, 6}},
    {"op_cmpa_l_%",   false, {4, 4, 8, 8, 9, 9, 11, 8, 8, 9, 11, 8}},
    {"op_cmpi_b_%",   true,  {2, no, 6, 6, 7, 7, 9, 6, 6, 7, 9, no}},
    {"op_cmpi_w_%",   false, {2, no, 6, 6, 7, 7, 9, 6, 6, 7, 9, no}},
    {"op_cmpi_l_%",   false, {2, no, 6, 6, 7, 7, 9, 6, 6, 7, 9, no}},
    {"op_neg_b_%",    true,  {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_neg_w_%",    false, {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_neg_l_%",    false, {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_negx_b_%",   true,  {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_negx_w_%",   false, {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_negx_l_%",   false, {2, no, 8, 8, 9, 9, 11, 8, 8, no, no, no}},
    {"op_tst_b_%",    true,  {2, no, 6, 6, 7, 7, 9, 6, 6, 7, 9, 6}},
    {"op_tst_w_%",    false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 6}},
    {"op_tst_l_%",    false, {2, 2, 6, 6, 7, 7, 9, 6, 6, 7, 9, 6}},
};
// clang-format on

// Forms with fixed operands: ADDX, SUBX, CMPM (with their A7 byte forms), EXT.
const std::map<std::string, int> fixed_forms = {
    {"op_addx_b_d_d", 2},         {"op_addx_w_d_d", 2},         {"op_addx_l_d_d", 2},
    {"op_addx_b_dec_dec", 12},    {"op_addx_w_dec_dec", 12},    {"op_addx_l_dec_dec", 12},
    {"op_addx_b_dec7_dec", 12},   {"op_addx_b_dec_dec7", 12},   {"op_addx_b_dec7_dec7", 12},
    {"op_subx_b_d_d", 2},         {"op_subx_w_d_d", 2},         {"op_subx_l_d_d", 2},
    {"op_subx_b_dec_dec", 12},    {"op_subx_w_dec_dec", 12},    {"op_subx_l_dec_dec", 12},
    {"op_subx_b_dec7_dec", 12},   {"op_subx_b_dec_dec7", 12},   {"op_subx_b_dec7_dec7", 12},
    {"op_cmpm_b_inc_inc", 9},     {"op_cmpm_w_inc_inc", 9},     {"op_cmpm_l_inc_inc", 9},
    {"op_cmpm_b_inc7_inc", 9},    {"op_cmpm_b_inc_inc7", 9},    {"op_cmpm_b_inc7_inc7", 9},
    {"op_ext_w", 4},              {"op_ext_l", 4},              {"op_extb_l", 4},
};

std::string fill(const char* pattern, const char* token) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%') out += token;
        else out += *p;
    }
    return out;
}

// Handler name -> base cycles, for every handler of the group.
std::map<std::string, int> expected_handlers() {
    std::map<std::string, int> out = fixed_forms;
    for (const form& f : forms) {
        for (int m = 0; m < 12; ++m) {
            if (f.cycles[m] == no) continue;
            out[fill(f.pattern, mode_tokens[m])] = f.cycles[m];
            if (f.byte && m == 3) out[fill(f.pattern, "inc7")] = f.cycles[m];
            if (f.byte && m == 4) out[fill(f.pattern, "dec7")] = f.cycles[m];
        }
    }
    return out;
}

class arith_rows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(b.load_program("arith_rows"));
        snippets = arith_snippets(b);
        ASSERT_FALSE(snippets.empty());
        ASSERT_EQ(snippets.back().name, "end_of_rows");
    }
    m68ec020_bench b;
    std::vector<arith_snippet> snippets;
};

TEST_F(arith_rows, the_group_has_exactly_the_handlers_of_the_cost_tables) {
    const std::map<std::string, int> expected = expected_handlers();
    EXPECT_EQ(expected.size(), 485u);
    std::set<std::string> registered;
    for (const m68ec020_row& r : m68ec020_descriptors())
        if (r.group == m68ec020_group::arith) registered.insert(r.name);
    std::set<std::string> named;
    for (const auto& [name, cycles] : expected) named.insert(name);
    EXPECT_EQ(registered, named);
    std::set<std::string> programmed;
    for (std::size_t i = 0; i + 1 < snippets.size(); ++i) programmed.insert(snippets[i].name);
    EXPECT_EQ(programmed, named);
}

TEST_F(arith_rows, each_encoding_runs_its_handler_for_its_cycles_and_length) {
    const std::map<std::string, int> expected = expected_handlers();
    for (std::size_t i = 0; i + 1 < snippets.size(); ++i) {
        const arith_snippet& s = snippets[i];
        SCOPED_TRACE(s.name);
        const std::uint16_t opcode = static_cast<std::uint16_t>(b.peek16(s.address));
        EXPECT_EQ(m68ec020_row_of(opcode).name, s.name) << std::hex << opcode;
        const auto cost = expected.find(s.name);
        ASSERT_NE(cost, expected.end());
        b.start_at(s.address);
        b.cpu.regs[1] = 0x01020304;
        b.cpu.regs[2] = 0x80000001;
        b.cpu.regs[3] = 2;
        b.cpu.regs[8 + 1] = 0x3100;
        b.cpu.regs[8 + 2] = 0x3000;
        EXPECT_EQ(b.step(), cost->second);
        EXPECT_EQ(b.cpu.pc, snippets[i + 1].address);
    }
}

// Encodings just outside the accepted modes belong to no instruction.
TEST(arith_illegal, encodings_outside_the_accepted_modes_are_illegal) {
    m68ec020_bench b;
    const std::uint16_t opcodes[] = {
        0xD008,  // ADD.b A0,D0
        0x9008,  // SUB.b A0,D0
        0xB008,  // CMP.b A0,D0
        0x5208,  // ADDQ.b #1,A0
        0x5308,  // SUBQ.b #1,A0
        0x0648,  // ADDI.w to A0
        0x067A,  // ADDI.w to (d16,PC)
        0x047C,  // SUBI.w to #data
        0xD17A,  // ADD.w D0,(d16,PC)
        0x917C,  // SUB.w D0,#data
        0x0C48,  // CMPI.w to A0
        0x0C7C,  // CMPI.w to #data
        0x4448,  // NEG.w A0
        0x447A,  // NEG.w (d16,PC)
        0x407C,  // NEGX.w #data
        0x4A08,  // TST.b A0
        0x4A3D,  // TST.b with no mode (field 111 101)
        0xD03F,  // ADD.b with field 111 111
    };
    for (std::uint16_t op : opcodes) {
        SCOPED_TRACE(testing::Message() << std::hex << op);
        EXPECT_EQ(m68ec020_row_of(op).name, "op_illegal");
        b.place(0x1000, {op});
        b.set_vector(4, 0x2000);
        b.start_at(0x1000);
        EXPECT_EQ(b.step(), 20);
        EXPECT_EQ(b.cpu.pc, 0x2000u);
    }
}

}  // namespace
