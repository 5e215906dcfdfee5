// Assembled programs through the core's own run loop: the reset vectors, TRAP into a
// handler and back with RTE, and the illegal instruction.
#include <gtest/gtest.h>

#include "bench_bus.h"

using m68k_bench::bench;

TEST(CorePrograms, ResetTrapAndReturn) {
    bench b;
    ASSERT_TRUE(b.load_program("trap_roundtrip"));
    b.cpu->start();
    b.run_cycles(34 + 4 + 34 + 4 + 20 + 4 + 34 + 4 + 20 + 4 + 34 + 40);
    const m68000_device& c = *b.cpu;
    // Two round trips left the stack where the reset put it; the ILLEGAL then stacked
    // its own address.
    EXPECT_EQ(c.regs[16], 0x8000u - 6);
    EXPECT_EQ(b.peek_word(0x8000 - 2), 0x040Au);
    int traps = 0;
    for (const auto& a : b.log)
        if (!a.write && a.address == 0x84) traps++;
    EXPECT_EQ(traps, 2);
}
