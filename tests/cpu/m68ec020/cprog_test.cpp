// The compiled C programs (cprog.cmake): each runs on the bench and must leave
// exactly the text and exit code of its host build. While an instruction family
// is still missing, a program that stops on an opcode with no handler yet is
// skipped and names the opcode.
#include "cpu/m68ec020/m68ec020_rows.h"
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#ifndef CPROG_DIR
#define CPROG_DIR "."
#endif
#ifndef CPROG_NAMES
#define CPROG_NAMES ""
#endif

namespace {

constexpr std::uint32_t end_marker = 0x454E4421;    // "END!"
constexpr std::uint32_t error_marker = 0x45525221;  // "ERR!"
constexpr std::uint32_t output_base = 0x300000;
constexpr std::uint32_t exit_code = 0xFFFFF4;
constexpr long long cycle_limit = 400000000;

std::string read_file(const std::string& path, bool& ok) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ok = f != nullptr;
    std::string s;
    if (!f) return s;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

bool load_binary(m68ec020_bench& b, const std::string& path) {
    bool ok = false;
    const std::string bytes = read_file(path, ok);
    if (!ok || bytes.empty() || bytes.size() > 0x200000) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) b.poke8(static_cast<std::uint32_t>(i), static_cast<unsigned char>(bytes[i]));
    return true;
}

class m68ec020_cprog : public testing::TestWithParam<std::string> {};

TEST_P(m68ec020_cprog, output_matches_the_host_build) {
    const std::string name = GetParam();
    m68ec020_bench b;
    ASSERT_TRUE(load_binary(b, std::string(CPROG_DIR) + "/" + name + ".bin")) << name;
    bool ok = false;
    const std::string expected = read_file(std::string(CPROG_DIR) + "/" + name + ".expected", ok);
    ASSERT_TRUE(ok);
    // Illegal instructions stop at a STOP of the bench's own, so that a missing
    // handler is found even before the program's own error path can run.
    constexpr std::uint32_t illegal_stop = 0xFFFF00;
    b.place(illegal_stop, {0x4E72, 0x2700});
    b.set_vector(4, illegal_stop);
    b.boot();
    const bool ended = b.run_to_end(cycle_limit);
    if (ended && b.cpu.pc == illegal_stop + 4) {
        const std::uint32_t sp = b.cpu.regs[15];
        const std::uint32_t at = b.peek32(sp + 2);
        const std::uint16_t opcode = static_cast<std::uint16_t>(b.peek16(at));
        std::size_t rows = 0;
        for (const auto& r : m68ec020_descriptors()) rows += r.name != "op_illegal";
        if (m68ec020_row_of(opcode).name == "op_illegal" && rows + 1 < 1966)
            GTEST_SKIP() << name << ": opcode 0x" << std::hex << opcode << " at 0x" << at << " has no handler yet";
        FAIL() << name << ": illegal instruction 0x" << std::hex << opcode << " at 0x" << at;
    }
    if (ended && b.marker_value == error_marker) {
        const std::uint32_t sp = b.cpu.regs[15];
        const std::uint32_t at = b.peek32(sp + 2);
        const std::uint32_t opcode = b.peek16(at);
        // The 68EC020 has no floating-point unit: a program whose support library
        // was built for one (the cross libgcc returns doubles in FP0) cannot run.
        if ((b.peek16(sp + 6) & 0xFFF) == 11 * 4 && (opcode & 0xFE00) == 0xF200)
            GTEST_SKIP() << name << ": uses floating-point instruction 0x" << std::hex << opcode << " at 0x" << at
                         << ", which the 68EC020 answers with the line 1111 exception";
        FAIL() << name << ": unexpected exception, vector " << std::dec << (b.peek16(sp + 6) & 0xFFF) / 4
               << " at 0x" << std::hex << b.peek32(sp + 2);
    }
    ASSERT_TRUE(ended) << name << " did not end within " << cycle_limit << " cycles";
    ASSERT_EQ(b.marker_value, end_marker);
    std::string text;
    for (std::uint32_t a = output_base; a < output_base + 0x100000 && b.peek8(a) != 0; ++a)
        text += static_cast<char>(b.peek8(a));
    char exit_line[32];
    std::snprintf(exit_line, sizeof exit_line, "exit %08x\n", b.peek32(exit_code));
    EXPECT_EQ(text + exit_line, expected);
}

// Every program at every optimisation level, as cprog.cmake lists them.
std::vector<std::string> program_names() {
    std::vector<std::string> names;
    std::istringstream list(CPROG_NAMES);
    std::string name;
    while (std::getline(list, name, ',')) names.push_back(name);
    return names;
}

TEST(m68ec020_cprog_list, every_program_at_every_level_is_run) {
    const std::vector<std::string> names = program_names();
    EXPECT_EQ(names.size(), 72u) << "twelve programs at six levels";
    for (const char* level : {"", "_O0", "_O1", "_O3", "_Os", "_Og"})
        for (const char* program : {"frames", "softfloat", "switch"})
            EXPECT_NE(std::find(names.begin(), names.end(), std::string(program) + level), names.end())
                << program << level;
}

INSTANTIATE_TEST_SUITE_P(all, m68ec020_cprog, testing::ValuesIn(program_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
