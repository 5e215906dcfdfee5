// The cache control register written by MOVEC with each of its bits alone, in pairs
// and with bits it does not have: what it keeps, whether the cache is cleared, and
// what the instruction fetches of a loop that was cached before the write then do.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t NOP = 0x4E71;
constexpr std::uint32_t loop_at = 0x1000;  // NOP; NOP; BRA.s loop: cache entries 0 and 1
constexpr std::uint32_t write_at = 0x2080;  // MOVEC D0,CACR; MOVEC CACR,D1; BRA.w loop: entries 32-34

struct cacr_case {
    std::uint32_t value;  // written from D0
    std::uint32_t kept;   // CACR afterwards (bit 0 enable, bit 1 freeze)
    bool clears;          // bit 2 (clear entry) or bit 3 (clear cache): the whole cache
};

const cacr_case cases[] = {
    // nothing, each bit alone
    {0x0, 0x0, false}, {0x1, 0x1, false}, {0x2, 0x2, false}, {0x4, 0x0, true}, {0x8, 0x0, true},
    // each pair
    {0x3, 0x3, false}, {0x5, 0x1, true}, {0x6, 0x2, true}, {0x9, 0x1, true}, {0xA, 0x2, true}, {0xC, 0x0, true},
    // three and four bits
    {0x7, 0x3, true}, {0xB, 0x3, true}, {0xD, 0x1, true}, {0xE, 0x2, true}, {0xF, 0x3, true},
    // bits the register does not have
    {0x10, 0x0, false}, {0xF0, 0x0, false}, {0x80000001, 0x1, false}, {0xFFFFFFF2, 0x2, false}, {0xFFFFFFFD, 0x1, true},
};

std::size_t accesses(const m68ec020_bench& b, char kind, std::uint32_t from, std::uint32_t to) {
    std::size_t n = 0;
    for (const bench_access& a : b.log) n += a.kind == kind && a.address >= from && a.address < to;
    return n;
}

TEST(m68ec020_cache_control, each_bit_alone_and_in_pairs) {
    for (const cacr_case& c : cases) {
        char what[40];
        std::snprintf(what, sizeof(what), "CACR written with 0x%X", c.value);
        SCOPED_TRACE(what);
        m68ec020_bench b;
        b.place(loop_at, {NOP, NOP, 0x60FA});
        b.place(write_at, {0x4E7B, 0x0002, 0x4E7A, 0x1002, 0x6000, (loop_at - (write_at + 10)) & 0xFFFF});
        // The loop cached (enabled, supervisor state), then the cache switched off
        // without a clear, so that the write below finds the loop's two entries.
        b.start_at(loop_at);
        b.cpu.cacr = 1;
        b.run(200);
        const std::uint32_t loop_tag = (1u << 24) | (loop_at >> 8);
        ASSERT_EQ(b.cpu.icache_tag[0], loop_tag);
        ASSERT_EQ(b.cpu.icache_tag[1], loop_tag);
        b.cpu.cacr = 0;
        b.cpu.pc = write_at;
        b.cpu.prefetch_addr = 1;
        b.cpu.regs[0] = c.value;

        EXPECT_EQ(b.step(), 12) << "MOVEC to CACR";
        EXPECT_EQ(b.cpu.cacr, c.kept);
        std::size_t invalid = 0;
        for (std::uint32_t t : b.cpu.icache_tag) invalid += t == 0xFFFFFFFFu;
        EXPECT_EQ(invalid, c.clears ? 128u : 126u) << "tags invalidated";
        EXPECT_TRUE(b.cpu.icache_valid[0] && b.cpu.icache_valid[1]) << "a clear leaves the valid bytes";
        b.step();
        EXPECT_EQ(b.cpu.regs[1], c.kept) << "MOVEC from CACR";

        // The loop's instruction words after the write.
        const bool enabled = c.kept & 1, frozen = c.kept & 2;
        b.logging = true;
        b.run(400);
        const std::size_t data_reads = accesses(b, 'r', loop_at, loop_at + 8);
        const std::size_t program_reads = accesses(b, 'f', loop_at, loop_at + 8);
        if (!enabled) {
            EXPECT_EQ(data_reads, 0u) << "a disabled cache is not filled";
            EXPECT_GT(program_reads, 20u) << "a disabled cache is not looked at";
        } else if (!c.clears) {
            EXPECT_EQ(data_reads + program_reads, 0u) << "the loop still cached is served from the cache";
        } else if (frozen) {
            EXPECT_EQ(data_reads, 0u) << "a frozen cache is not filled";
            EXPECT_GT(program_reads, 20u) << "misses of a frozen cache are read through program space";
        } else {
            EXPECT_EQ(data_reads, 2u) << "each long of the cleared loop is read once";
            EXPECT_EQ(program_reads, 0u);
        }
        const bool refilled = enabled && !frozen;
        EXPECT_EQ(b.cpu.icache_tag[0] == loop_tag, refilled || !c.clears) << "the loop's entry";
    }
}

}  // namespace
