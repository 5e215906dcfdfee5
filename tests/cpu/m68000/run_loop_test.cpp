// The run loop: the debt of an overrun, splits at the slice end, resumes, and
// requests served at the slice end.
#include <gtest/gtest.h>

#include "bench_bus.h"

using m68k_bench::bench;

namespace {

// A bench with NOPs at 0x1000 onwards, the core at the boundary before the first.
void nops(bench& b) {
    for (uint32_t a = 0x1000; a < 0x1100; a += 2) b.poke_word(a, 0x4E71);
    b.cpu->sr = 0x2700;
    b.boundary_at(0x1000);
}

}  // namespace

TEST(RunLoop, NothingRunsWithoutABudgetOrUnderADebt) {
    bench b;
    nops(b);
    b.cpu->cycles = 0;
    EXPECT_EQ(b.cpu->run(), 0);
    EXPECT_TRUE(b.log.empty());
    b.cpu->cycles_owed = 10;
    b.cpu->cycles = 6;
    b.cpu->run();
    EXPECT_TRUE(b.log.empty());
    EXPECT_EQ(b.cpu->cycles_owed, 4);
    EXPECT_EQ(b.cpu->cycles, 0);
    b.cpu->cycles = 4;
    b.cpu->run();
    EXPECT_TRUE(b.log.empty());
    EXPECT_EQ(b.cpu->cycles_owed, 0);
}

TEST(RunLoop, NopWithOneCycleSplitsAfterItsPrefetchAndFinishesWithoutAccess) {
    bench b;
    nops(b);
    b.cpu->cycles = 1;
    EXPECT_EQ(b.cpu->run(), 3);
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_EQ(b.log[0].address, 0x1004u);
    EXPECT_EQ(b.cpu->state, state_nop);
    EXPECT_EQ(b.cpu->substate, 2);
    EXPECT_EQ(b.cpu->cycles_owed, 3);
    // A slice of 3 only pays the debt.
    b.cpu->cycles = 3;
    b.cpu->run();
    EXPECT_EQ(b.cpu->substate, 2);
    EXPECT_EQ(b.cpu->cycles_owed, 0);
    // The next one finishes NOP with its dispatch and no access of its own; the cycle
    // left runs the next NOP up to its prefetch, which splits again.
    b.cpu->cycles = 1;
    b.cpu->run();
    ASSERT_EQ(b.log.size(), 2u);
    EXPECT_EQ(b.log[1].address, 0x1006u);
    EXPECT_EQ(b.cpu->pc, 0x1006u);
    EXPECT_EQ(b.cpu->substate, 2);
    EXPECT_EQ(b.cpu->cycles_owed, 3);
}

TEST(RunLoop, AnAccessThatLeavesExactlyZeroSplitsAndTheOddTestWaitsForTheResume) {
    // RTE popping an odd PC: its first prefetch at 0x2000 faults when resumed.
    bench b;
    b.poke_word(0x1000, 0x4E73);
    b.poke_word(0x5000, 0x2700);
    b.poke_word(0x5002, 0x0000);
    b.poke_word(0x5004, 0x2001);
    b.cpu->sr = 0x2700;
    b.cpu->regs[16] = 0x5000;
    b.boundary_at(0x1000);
    b.cpu->cycles = 16;  // three reads and the prefetch
    b.cpu->run();
    EXPECT_EQ(b.cpu->cycles, 0);
    EXPECT_EQ(b.cpu->cycles_owed, 0);
    EXPECT_EQ(b.cpu->substate, 8);
    EXPECT_EQ(b.cpu->state, state_rte);
    ASSERT_EQ(b.log.size(), 4u);
    EXPECT_EQ(b.log[3].address, 0x2000u);
    // The resume subtracts the other 4 cycles of the faulting access and enters the
    // address error, which then runs in the same slice.
    b.cpu->cycles = 4;
    b.cpu->run();
    EXPECT_EQ(b.cpu->state, state_address_error);
    EXPECT_EQ(b.cpu->substate, 0);
    EXPECT_EQ(b.cpu->cycles_owed, 0);
    EXPECT_EQ(b.log.size(), 4u);
    EXPECT_EQ(b.cpu->bus_addr, 0x2001u);
}

namespace {
bench* raising = nullptr;
int raise_at = -1;
uint16_t raise_read(void* user, uint32_t address, uint16_t lanes) {
    bench& b = *static_cast<bench*>(user);
    const uint16_t w = b.peek_word(address & 0xFFFFFE);
    if (int(b.log.size()) == raise_at) b.cpu->request_at_slice_end(1);
    b.log.push_back({false, b.cpu->bus_status, address, lanes, w, 0, false});
    return w;
}
uint16_t slice_ending_read(void* user, uint32_t address, uint16_t lanes) {
    bench& b = *static_cast<bench*>(user);
    b.log.push_back({false, b.cpu->bus_status, address, lanes, b.peek_word(address & 0xFFFFFE), 0, false});
    if (b.log.size() == 2) b.cpu->cycles = 0;  // as the scheduler ends a slice from inside a bus call
    return b.peek_word(address & 0xFFFFFE);
}
}  // namespace

TEST(RunLoop, ABusErrorRequestAbandonsTheStateForTheBusErrorSequence) {
    bench b;
    nops(b);
    raising = &b;
    raise_at = 1;
    b.cpu->callbacks.read = raise_read;
    b.cpu->regs[16] = 0x8000;
    b.cpu->cycles = 4 + 10 + 50;
    b.cpu->run();
    // NOP 1 ran; NOP 2's prefetch asked for the bus error: the state was abandoned (the
    // cycles of that access with it), 10 cycles charged, and the bus-error sequence
    // stacked its frame and fetched its vector from 8 and 10.
    ASSERT_GE(b.log.size(), 11u);
    EXPECT_EQ(b.log[2].status, 0x29);
    EXPECT_EQ(b.cpu->regs[16], 0x8000u - 14);
    EXPECT_EQ(b.log[9].address, 0x08u);
    EXPECT_EQ(b.log[10].address, 0x0Au);
    EXPECT_EQ(b.cpu->slice_end_request, 0u);
}

TEST(RunLoop, ASliceEndedInsideABusCallSplitsTheStateBehindThatAccess) {
    bench b;
    nops(b);
    b.cpu->callbacks.read = slice_ending_read;
    b.cpu->cycles = 100;
    b.cpu->run();
    EXPECT_EQ(b.log.size(), 2u);
    EXPECT_EQ(b.cpu->substate, 2);
    EXPECT_EQ(b.cpu->cycles_owed, 4);
}

namespace {
int hooked = 0;
void count_hook(m68000_device&) { hooked++; }
}  // namespace

TEST(RunLoop, TheInstructionHookSeesEveryInstructionStateButNotTheSpecialOnes) {
    bench b;
    b.poke_word(0x0000, 0x0000);
    b.poke_word(0x0002, 0x8000);
    b.poke_word(0x0004, 0x0000);
    b.poke_word(0x0006, 0x1000);
    nops(b);
    b.cpu->start();  // reset exception first
    hooked = 0;
    m68000_instruction_hook = count_hook;
    b.cpu->cycles = 34 + 5 * 4;
    b.cpu->run();
    m68000_instruction_hook = nullptr;
    EXPECT_EQ(hooked, 5);
    EXPECT_EQ(b.cpu->insn_start, 0x1008u);
    EXPECT_EQ(b.cpu->opcode, 0x4E71);
}
