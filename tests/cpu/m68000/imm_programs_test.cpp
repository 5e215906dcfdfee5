// ORI, ANDI, SUBI, ADDI, EORI and CMPI run as an assembled program through the core's
// own run loop: every operation in every size and destination mode over boundary
// values, each from a set of flags, then the CCR and SR forms; the results and status
// registers the program stores are compared with values computed here from the
// operations' definitions.
#include <gtest/gtest.h>

#include <set>

#include "imm_fixture.h"

using m68k_bench::bench;
using namespace m68k_imm_test;

namespace {

// Where imm_boundaries.s finds its entries and leaves its records.
constexpr uint32_t entries_at = 0x18000, count_at = 0x17FFE, records_at = 0x30000, done_flag = 0x1FF00;
constexpr uint32_t scratch = 0x20000, pattern = 0x5AA55AA5;

struct entry {
    uint32_t value;
    uint16_t ccr;
};
const entry entries[] = {
    {0x00000000, 0x00}, {0x00000001, 0x1F}, {0x0000007F, 0x14}, {0x00000080, 0x0B}, {0x000000FF, 0x00},
    {0x00007FFF, 0x1F}, {0x00008000, 0x14}, {0x0000FFFF, 0x0B}, {0x7FFFFFFF, 0x00}, {0x80000000, 0x1F},
    {0xFFFFFFFF, 0x14}, {0x00010000, 0x0B}, {0x12345678, 0x10}, {0xFFFF0000, 0x04},
};

const uint32_t byte_imms[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
const uint32_t word_imms[] = {0x0000, 0x0001, 0x7FFF, 0x8000, 0xFFFF, 0x00FF};
const uint32_t long_imms[] = {0x00000000, 0x00000001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x0000FFFF, 0x00010000};
// Dn, (An), (An)+, -(An), (d16,An), (d8,An,Xi) word and long index, (xxx).W, (xxx).L.
constexpr int mode_count = 9, dn = 0, postinc = 2;

std::set<uint16_t>* executed = nullptr;
void record_state(m68000_device& c) {
    if (executed) executed->insert(c.state);
}

// Runs the program from the reset exception in slices of `slice` cycles until its
// done flag (bounded); records the states it executed.
bool run_program(bench& b, int32_t slice, std::set<uint16_t>& states) {
    b.reset();
    if (!b.load_program("imm_boundaries")) return false;
    for (size_t i = 0; i < std::size(entries); i++) {
        b.poke_long(entries_at + 8 * uint32_t(i), entries[i].value);
        b.poke_word(entries_at + 8 * uint32_t(i) + 4, entries[i].ccr);
    }
    b.poke_word(count_at, uint16_t(std::size(entries) - 1));
    executed = &states;
    m68000_instruction_hook = record_state;
    for (int64_t used = 0; used < 8000000 && b.peek(done_flag) != 0xFF; used += 100000) b.run_cycles(100000, slice);
    m68000_instruction_hook = nullptr;
    executed = nullptr;
    return b.peek(done_flag) == 0xFF;
}

class ImmPrograms : public ::testing::TestWithParam<int32_t> {};

TEST_P(ImmPrograms, EveryOperationSizeAndModeOverBoundaryValues) {
    bench b;
    std::set<uint16_t> states;
    ASSERT_TRUE(run_program(b, GetParam(), states)) << "the program did not finish (or is not built)";
    uint32_t at = records_at;
    int checked = 0, failed = 0;
    for (const entry& e : entries) {
        for (op o : all_ops) {
            for (int size : {1, 2, 4}) {
                const uint32_t* imms = size == 1 ? byte_imms : size == 2 ? word_imms : long_imms;
                const size_t n = size == 1 ? std::size(byte_imms) : size == 2 ? std::size(word_imms) : std::size(long_imms);
                const uint32_t m = size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF;
                for (size_t k = 0; k < n; k++) {
                    const outcome x = expect_operation(o, size, e.value, imms[k], e.ccr);
                    const uint32_t written = x.result;
                    for (int mode = 0; mode < mode_count; mode++) {
                        // In Dn the operand is the low bits of the pattern; in memory
                        // the bytes at the address, the pattern's rest behind them.
                        const int shift = mode == dn ? 0 : 8 * (4 - size);
                        const uint32_t keep = size == 4 ? 0 : ~(m << shift);
                        const uint32_t want_long = (pattern & keep) | (written << shift);
                        const uint16_t want_a1 = uint16_t(scratch + (mode == postinc ? uint32_t(size) : 0));
                        const uint16_t sr = b.peek_word(at), a1 = b.peek_word(at + 2);
                        const uint32_t got = uint32_t(b.peek_word(at + 4)) << 16 | b.peek_word(at + 6);
                        at += 8;
                        checked++;
                        if (sr == (0x2700 | x.ccr) && a1 == want_a1 && got == want_long) continue;
                        if (++failed <= 20)
                            ADD_FAILURE() << op_name(o) << " size " << size << " mode " << mode << std::hex
                                          << " value " << e.value << " imm " << imms[k] << " flags " << e.ccr
                                          << ": sr " << sr << " want " << (0x2700 | x.ccr) << ", a1 " << a1
                                          << " want " << want_a1 << ", operand " << got << " want " << want_long;
                    }
                }
            }
        }
        // The CCR forms, then the SR forms (which keep S and the mask).
        const uint16_t ccr_imms[] = {0x00, 0x1F, 0x15, 0x0A};
        const uint16_t sr = uint16_t(0x2700 | e.ccr);
        for (int f = 0; f < 3; f++)
            for (uint16_t i : ccr_imms) {
                const uint16_t v = f == 0 ? (e.ccr | i) : f == 1 ? (e.ccr & i) : (e.ccr ^ i);
                EXPECT_EQ(b.peek_word(at), 0x2700 | (v & 0x1F)) << "CCR form " << f << " imm " << i;
                at += 2;
            }
        const uint16_t or_eor_imms[] = {0x0000, 0x001F, 0x0015, 0x000A}, and_imms[] = {0xFFE0, 0xFFFF, 0xFFF5, 0xFFEA};
        for (int f = 0; f < 3; f++)
            for (int k = 0; k < 4; k++) {
                const uint16_t want = f == 0 ? (sr | or_eor_imms[k]) : f == 1 ? (sr & and_imms[k]) : (sr ^ or_eor_imms[k]);
                EXPECT_EQ(b.peek_word(at), want) << "SR form " << f << " immediate " << k;
                at += 2;
            }
    }
    EXPECT_EQ(failed, 0) << "of " << checked;
    // Every one of the 150 immediate states ran.
    std::string missing;
    int immediate_states = 0;
    for (uint16_t s = 0; s < m68000_device::state_count; s++) {
        const std::string stem = m68000_device::state_stem(s);
        bool immediate = false;
        for (const char* name : {"ori_", "andi_", "subi_", "addi_", "eori_", "cmpi_"}) immediate |= stem.rfind(name, 0) == 0;
        if (!immediate) continue;
        immediate_states++;
        if (!states.count(s)) missing += " " + stem;
    }
    EXPECT_EQ(immediate_states, 150);
    EXPECT_EQ(missing, "");
}

INSTANTIATE_TEST_SUITE_P(Slices, ImmPrograms, ::testing::Values(3, 1000));

}  // namespace
