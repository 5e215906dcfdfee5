// The dispatch built from the families' descriptor rows: per-group counts,
// precedence between overlapping rows, and the one-time build.
#include "cpu/m68ec020/m68ec020_rows.h"
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <map>
#include <set>
#include <string>

namespace {

// Checks the table that maps each of the 65536 opcodes to a descriptor row. Constructing a bench
// builds the tables; the tests then walk the rows or look up opcodes and compare counts, ordering,
// chosen handlers and base cycles with fixed expectations. The count checks skip themselves while
// fewer rows are registered than expected, whereas the checks on names, ordering and precedence
// always run.
struct group_expect {
    m68ec020_group group;
    const char* name;
    // Descriptor rows expected in the group; over the 14 groups these add up to the 1966 used
    // below.
    std::size_t handlers;
    // Opcodes expected in the group. The 14 values add up to 65536, so a change to one must be
    // balanced in another; the traps value includes the unassigned opcodes.
    std::size_t opcodes;
};

// How the 68EC020's opcode space divides among the instruction groups.
constexpr std::array<group_expect, 14> expected_groups = {{
    {m68ec020_group::traps, "traps", 54, 15630},
    {m68ec020_group::arith, "arith", 485, 13715},
    {m68ec020_group::moves, "moves", 423, 12772},
    {m68ec020_group::logical, "logical", 262, 6416},
    {m68ec020_group::flow, "flow", 88, 4308},
    {m68ec020_group::shifts, "shifts", 104, 3408},
    {m68ec020_group::coprocessor, "coprocessor", 9, 2560},
    {m68ec020_group::bit, "bit", 85, 1826},
    {m68ec020_group::muldiv, "muldiv", 66, 1802},
    {m68ec020_group::bounds, "bounds", 68, 1060},
    {m68ec020_group::scc, "scc", 160, 800},
    {m68ec020_group::bcd, "bcd", 30, 562},
    {m68ec020_group::sysctl, "sysctl", 76, 397},
    {m68ec020_group::bitfield, "bitfield", 56, 280},
}};
constexpr std::size_t unassigned_opcodes = 9924;

// GoogleTest finds this by argument-dependent lookup and prints the group's name for a parameter
// instead of its raw bytes.
void PrintTo(const group_expect& g, std::ostream* os) { *os << g.name; }

struct dispatch_counts {
    // A group without rows has no entry here, so readers must test with count before calling at.
    std::map<m68ec020_group, std::size_t> rows;
    std::map<m68ec020_group, std::size_t> opcodes;
    std::size_t unassigned = 0;
};

// Counts rows from the descriptor list but opcodes from the finished lookup, so an opcode that
// several rows could match is counted once, for the row that won it.
dispatch_counts count_dispatch() {
    m68ec020_bench b;  // builds the tables
    dispatch_counts d;
    for (const m68ec020_row& r : m68ec020_descriptors()) ++d.rows[r.group];
    // The counter is 32 bits wide because a 16-bit one would wrap to 0 and never reach 0x10000.
    for (std::uint32_t op = 0; op < 0x10000; ++op) {
        const m68ec020_row& r = m68ec020_row_of(static_cast<std::uint16_t>(op));
        // 0x4AFC is the real ILLEGAL instruction and counts for its group; other opcodes that land
        // on the same row are unassigned.
        if (r.name == "op_illegal" && op != 0x4AFC) ++d.unassigned;
        else ++d.opcodes[r.group];
    }
    return d;
}

class m68ec020_dispatch_groups : public testing::TestWithParam<group_expect> {};

// A group is checked once all its rows are registered; while its families are
// still being written the check is skipped (the rows counted are reported).
TEST_P(m68ec020_dispatch_groups, opcode_count_matches) {
    const group_expect& g = GetParam();
    const dispatch_counts d = count_dispatch();
    const std::size_t rows = d.rows.count(g.group) ? d.rows.at(g.group) : 0;
    // Too many rows is a failure even while the group is incomplete, so this comes before the
    // skip.
    ASSERT_LE(rows, g.handlers) << "more rows than the group has handlers";
    if (rows < g.handlers) GTEST_SKIP() << g.name << ": " << rows << " of " << g.handlers << " rows registered";
    // The unassigned opcodes run the ILLEGAL row, so they count apart from its group.
    const std::size_t expected = g.group == m68ec020_group::traps ? g.opcodes - unassigned_opcodes : g.opcodes;
    EXPECT_EQ(d.opcodes.count(g.group) ? d.opcodes.at(g.group) : 0, expected);
}

INSTANTIATE_TEST_SUITE_P(all, m68ec020_dispatch_groups, testing::ValuesIn(expected_groups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(m68ec020_dispatch, unassigned_count_once_every_group_exists) {
    const dispatch_counts d = count_dispatch();
    std::size_t total = 0;
    for (const auto& [g, n] : d.rows) total += n;
    ASSERT_LE(total, 1966u);
    // A missing row would leave its opcodes to other rows or unassigned, so the figure is compared
    // only once the set is complete.
    if (total < 1966) GTEST_SKIP() << total << " of 1966 rows registered";
    EXPECT_EQ(d.unassigned, unassigned_opcodes);
}

TEST(m68ec020_dispatch, row_names_are_unique) {
    // Constructed only so that the tables exist before the rows are read.
    m68ec020_bench b;
    std::set<std::string> names;
    for (const m68ec020_row& r : m68ec020_descriptors()) {
        EXPECT_TRUE(names.insert(r.name).second) << "duplicate handler name " << r.name;
        // A match bit outside the mask would make the row unreachable, since an opcode ANDed with
        // the mask could never equal it.
        EXPECT_EQ(r.match & ~r.mask, 0) << r.name;
    }
}

// Rows must come with the fewest fixed opcode bits first; equal counts may follow each other in
// any order.
TEST(m68ec020_dispatch, rows_are_sorted_by_specificity) {
    m68ec020_bench b;
    int last = 0;
    for (const m68ec020_row& r : m68ec020_descriptors()) {
        const int bits = std::popcount(static_cast<unsigned>(r.mask));
        EXPECT_GE(bits, last) << r.name;
        last = bits;
    }
}

struct precedence_case {
    std::uint16_t opcode;
    const char* handler;
    int cycles;
};

TEST(m68ec020_dispatch, precedence_between_overlapping_rows) {
    m68ec020_bench b;
    // Neighbouring opcodes probe the borders between rows. In 0x66xx a low byte of 0x00 selects
    // the word branch, 0xFF the long one and 0x12 the byte one; 0x57DF uses A7 and gets its own
    // row, while 0x57DB uses the general one.
    const precedence_case cases[] = {
        {0x4AFC, "op_illegal", 4},     {0x4AFA, "op_illegal", 0},       {0x4E7C, "op_illegal", 0},
        {0x7100, "op_illegal", 0},     {0xF010, "op_pmmu", 8},          {0xF040, "op_pmmu", 8},
        {0xF048, "op_cpdbcc", 4},      {0xF078, "op_cptrapcc", 4},      {0xF080, "op_pmmu", 8},
        {0xF200, "op_fpu_general", 0}, {0xF248, "op_cpdbcc", 4},        {0xF27A, "op_ftrapcc", 4},
        {0xF300, "op_fpu_save_restore", 0}, {0xF400, "op_cpgen", 4},    {0xF440, "op_cpscc", 4},
        {0xF480, "op_cpbcc", 4},       {0xF500, "op_line_f", 4},        {0xA123, "op_line_a", 4},
        {0x6600, "op_bne_w", 6},       {0x66FF, "op_bne_l", 6},         {0x6612, "op_bne_b", 6},
        {0x6000, "op_bra_w", 10},      {0x61FF, "op_bsr_l", 7},         {0x4E57, "op_link_w_a7", 5},
        {0x4E53, "op_link_w", 5},      {0x4E5F, "op_unlk_a7", 6},       {0x57DF, "op_seq_b_inc7", 10},
        {0x57DB, "op_seq_b_inc", 10},  {0x57E7, "op_seq_b_dec7", 11},   {0x57C8, "op_dbeq_w", 6},
        {0x57FA, "op_trapeq_w", 6},    {0x57FD, "op_illegal", 0},       {0x4EC0, "op_illegal", 0},
        {0x4EFA, "op_jmp_pcdisp", 5},  {0x06C3, "op_rtm", 19},          {0x06D0, "op_callm_ind", 64},
        {0x0E1F, "op_moves_b_inc7", 9}, {0x0E5F, "op_moves_w_inc", 9},  {0x46FC, "op_move_w_imm_sr", 10},
    };
    for (const precedence_case& t : cases) {
        const m68ec020_row& r = m68ec020_row_of(t.opcode);
        EXPECT_EQ(r.name, t.handler) << std::hex << t.opcode;
        // The name alone cannot tell all cases apart: 0x4AFC and 0x4AFA share op_illegal but
        // expect 4 and 0 cycles.
        EXPECT_EQ(m68ec020_cpu::insn_cycle_tables[t.opcode], t.cycles) << std::hex << t.opcode;
    }
}

TEST(m68ec020_dispatch, tables_are_built_once_per_process) {
    m68ec020_bench first;
    // Taken before the second bench exists; a rebuild that allocated new tables would show up as
    // changed pointers.
    const std::uint16_t* index = first.cpu.handler_index;
    const auto* handlers = m68ec020_cpu::opcode_handlers;
    m68ec020_bench second;
    EXPECT_TRUE(m68ec020_cpu::tables_built);
    EXPECT_EQ(second.cpu.handler_index, index);
    EXPECT_EQ(m68ec020_cpu::opcode_handlers, handlers);
}

}  // namespace
