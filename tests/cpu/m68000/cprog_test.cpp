// The compiled C programs run on the sound CPU to their end marker and leave exactly
// the text and exit code of their host build.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cprog_machine.h"

namespace {

using m68k_bench::cprog_machine;

class M68000CompiledPrograms : public testing::TestWithParam<const char*> {};

// Runs the program in slices of `slice_cycles` to its end marker and compares its text.
void run_to_the_end(const std::string& name, int32_t slice_cycles) {
    std::string image, expected;
    ASSERT_TRUE(cprog_machine::read_file(cprog_machine::binary_path(CPROG_68000_DIR, name), image)) << name;
    ASSERT_TRUE(cprog_machine::read_file(cprog_machine::expected_path(CPROG_68000_DIR, name), expected)) << name;
    auto m = std::make_unique<cprog_machine>();
    ASSERT_TRUE(m->load(image));
    constexpr int64_t limit = 400000000;
    const int64_t used = m->run(limit, slice_cycles);
    ASSERT_NE(m->marker(), cprog_machine::error_marker)
        << name << ": unexpected exception, pc 0x" << std::hex << m->cpu.pc << ", state " << m->cpu.state;
    ASSERT_EQ(m->marker(), cprog_machine::end_marker) << name << " did not end within " << limit << " cycles";
    EXPECT_GT(used, 0);
    EXPECT_EQ(m->output(), expected);
}

TEST_P(M68000CompiledPrograms, OutputMatchesTheHostBuild) { run_to_the_end(GetParam(), cprog_machine::slice); }

INSTANTIATE_TEST_SUITE_P(all, M68000CompiledPrograms,
                         testing::Values("arith", "bitfield", "switch", "recurse", "structs", "strings", "crc",
                                         "sort", "format", "softfloat", "mix"),
                         [](const auto& info) { return std::string(info.param); });

// Within a slice every instruction starts the next by a call in tail position; where a
// build keeps such a call a call (no sibling-call optimisation, the sanitizers), the
// stack floor hands the slice back to the run loop before the nesting grows deep.
// Without it a slice of millions of instructions would overflow the stack. These
// programs run most of the core's states.
class M68000CompiledProgramsInLongSlices : public testing::TestWithParam<const char*> {};

TEST_P(M68000CompiledProgramsInLongSlices, OutputMatchesTheHostBuild) { run_to_the_end(GetParam(), 8000000); }

INSTANTIATE_TEST_SUITE_P(all, M68000CompiledProgramsInLongSlices,
                         testing::Values("mix", "recurse", "format", "softfloat", "sort"),
                         [](const auto& info) { return std::string(info.param); });

// The bus owner's pages change nothing but the way to the memory: a machine whose core
// accesses it through them and one that calls the bus functions for every access stay
// in step, slice by slice (an odd slice length moves the splits through every kind of
// access), in the core's whole state block and, at the end, in every word of memory.
class M68000CompiledProgramsThroughPages : public testing::TestWithParam<const char*> {};

std::vector<uint8_t> state_block(const m68000_device& d) {
    mv::state_writer w;
    d.save_state(w);
    return w.data;
}

TEST_P(M68000CompiledProgramsThroughPages, RunAsThroughTheBusFunctions) {
    std::string image;
    ASSERT_TRUE(cprog_machine::read_file(cprog_machine::binary_path(CPROG_68000_DIR, GetParam()), image));
    auto paged = std::make_unique<cprog_machine>(true);
    auto called = std::make_unique<cprog_machine>(false);
    ASSERT_TRUE(paged->load(image));
    ASSERT_TRUE(called->load(image));
    constexpr int32_t slice = 509;
    int64_t slices = 0;
    for (; paged->marker() == 0 && slices < 2000000; slices++) {
        paged->run(slice, slice);
        called->run(slice, slice);
        ASSERT_EQ(state_block(paged->cpu), state_block(called->cpu)) << "after slice " << slices;
    }
    ASSERT_EQ(paged->marker(), cprog_machine::end_marker);
    EXPECT_EQ(called->marker(), cprog_machine::end_marker);
    EXPECT_TRUE(paged->words() == called->words());
}

INSTANTIATE_TEST_SUITE_P(all, M68000CompiledProgramsThroughPages, testing::Values("mix", "strings", "structs", "bitfield"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
