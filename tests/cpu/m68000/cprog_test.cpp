// The compiled C programs run on the sound CPU to their end marker and leave exactly
// the text and exit code of their host build.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cprog_machine.h"

namespace {

using m68k_bench::cprog_machine;

class M68000CompiledPrograms : public testing::TestWithParam<const char*> {};

TEST_P(M68000CompiledPrograms, OutputMatchesTheHostBuild) {
    const std::string name = GetParam();
    std::string image, expected;
    ASSERT_TRUE(cprog_machine::read_file(cprog_machine::binary_path(CPROG_68000_DIR, name), image)) << name;
    ASSERT_TRUE(cprog_machine::read_file(cprog_machine::expected_path(CPROG_68000_DIR, name), expected)) << name;
    auto m = std::make_unique<cprog_machine>();
    ASSERT_TRUE(m->load(image));
    constexpr int64_t limit = 400000000;
    const int64_t used = m->run(limit);
    ASSERT_NE(m->marker(), cprog_machine::error_marker)
        << name << ": unexpected exception, pc 0x" << std::hex << m->cpu.pc << ", state " << m->cpu.state;
    ASSERT_EQ(m->marker(), cprog_machine::end_marker) << name << " did not end within " << limit << " cycles";
    EXPECT_GT(used, 0);
    EXPECT_EQ(m->output(), expected);
}

INSTANTIATE_TEST_SUITE_P(all, M68000CompiledPrograms,
                         testing::Values("arith", "bitfield", "switch", "recurse", "structs", "strings", "crc",
                                         "sort", "format", "softfloat", "mix"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
