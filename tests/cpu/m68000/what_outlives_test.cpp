// Two-instruction sequences whose second instruction shows what the first left
// behind where none of the first one's own accesses shows it: the upper bits of pc
// (which only the bus masks to 24 bits, so a later push or frame stacks them), a
// register stored by the next instruction, the prefetch queue after a write over
// the next instruction, and next_state and alu_flags as the next instruction finds
// them. A single-instruction reference case ends before any of this is visible.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "bench_bus.h"

using m68k_bench::bench;

namespace {

constexpr uint32_t at = 0x1000;
constexpr uint32_t ssp = 0x8000;
constexpr uint32_t handler = 0x5000;

struct outlives_row {
    const char* name;
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> program;  // words at addresses
    int64_t cycles;                                                   // how long to run
    std::function<void(m68000_device&)> setup;
    // Long words the run must leave in memory, and data registers.
    std::vector<std::pair<uint32_t, uint32_t>> longs = {};
    std::vector<std::pair<int, uint32_t>> regs = {};
};

std::vector<outlives_row> rows() {
    auto none = [](m68000_device&) {};
    // MOVE.W D0,(A0) writes MOVEQ #5,D0 over the word at `offset` from it, where
    // MOVEQ #1,D0 stands among NOPs; D0 then shows which of the two ran.
    auto write_over = [](const char* name, uint32_t offset, int64_t cycles, uint32_t d0) {
        std::vector<uint16_t> words = {0x3080, 0x4E71, 0x4E71, 0x4E71};
        words[offset / 2] = 0x7001;
        return outlives_row{name, {{at, words}}, cycles,
                            [offset](m68000_device& c) {
                                c.regs[0] = 0x7005;
                                c.regs[8] = at + offset;
                            },
                            {}, {{0, d0}}};
    };
    return {
        // JMP (xxx).L keeps all 32 bits of its target in pc; BSR at the target pushes
        // them: the return address 0xFF001082.
        {"JMP (xxx).L to 0xFF001080, then BSR.B",
         {{at, {0x4EF9, 0xFF00, 0x1080}}, {0x1080, {0x6110}}},
         12 + 18,
         none,
         {{ssp - 4, 0xFF001082}}},
        // JMP (An) with bits 24-31 set, then an illegal opcode: the frame stacks them.
        {"JMP (A0) to 0x80001080, then ILLEGAL",
         {{at, {0x4ED0}}, {0x1080, {0x4AFC}}},
         8 + 34,
         [](m68000_device& c) { c.regs[8] = 0x80001080; },
         {{ssp - 4, 0x80001080}}},
        // A branch whose target wraps below 0: BRA.W at 0x200 by -0x210 reaches
        // 0xFFFFFFF2 (the bus sees 0xFFFFF2); BSR.B there pushes 0xFFFFFFF4.
        {"BRA.W below address 0, then BSR.B",
         {{0x200, {0x6000, 0xFDF0}}, {0xFFFFF2, {0x6110}}},
         10 + 18,
         none,
         {{ssp - 4, 0xFFFFFFF4}}},
        // LEA (xxx).W sign-extends the word into all 32 bits of A0; MOVE.L stores them.
        {"LEA (0x8000).W,A0, then MOVE.L A0,(A1)",
         {{at, {0x41F8, 0x8000, 0x2288}}},
         8 + 12,
         [](m68000_device& c) { c.regs[9] = 0x3000; },
         {{0x3000, 0xFFFF8000}}},
        // MOVE.W D0,(A0) over the next opcode: that opcode was prefetched before the
        // write, so the old one (MOVEQ #1,D0) runs.
        write_over("a write over the next opcode: the prefetched opcode runs", 2, 8 + 4, 1),
        // The same write over the word after the next opcode: the closing prefetch
        // reads it after the write, so the new opcode (MOVEQ #5,D0) runs third.
        write_over("a write over the word after the next opcode: the new word runs", 4, 8 + 4 + 4, 5),
        // ORI #0x8000,SR sets T: the NOP after it runs, then the trace exception,
        // which stacks the address after the NOP.
        {"ORI #0x8000,SR, then NOP: the trace after the NOP",
         {{at, {0x007C, 0x8000, 0x4E71, 0x4E71}}},
         20 + 4 + 34,
         none,
         {{ssp - 4, at + 6}}},
        // ANDI #0x7FFF,SR clears T while a trace is pending from the instruction before
        // it: the trace follows the ANDI and stacks the address after it.
        {"ANDI #0x7FFF,SR with a trace pending: the trace after the ANDI",
         {{at, {0x027C, 0x7FFF, 0x4E71, 0x4E71}}},
         20 + 34,
         [](m68000_device& c) {
             c.sr = 0xA700;
             c.next_state = 5;
         },
         {{ssp - 4, at + 4}}},
        // A TRAP's frame leaves V clear in alu_flags (its words pass through the ALU)
        // while sr keeps V: TRAPV at the handler's start traps on the sr it finds.
        {"TRAP with V set in sr, then TRAPV in the handler",
         {{at, {0x4E40}}, {handler, {0x4E76, 0x4E71}}, {0x6000, {0x4E71, 0x4E71}}},
         34 + 34,
         [](m68000_device& c) { c.sr = 0x2702; },
         {{ssp - 10, handler + 2}}},
    };
}

}  // namespace

TEST(WhatOutlives, TheSecondInstructionShowsWhatTheFirstLeft) {
    bench b;
    for (const outlives_row& row : rows()) {
        SCOPED_TRACE(row.name);
        b.reset();
        for (const auto& [a, words] : row.program)
            for (size_t i = 0; i < words.size(); i++) b.poke_word(a + 2 * uint32_t(i), words[i]);
        b.poke_long(0x10, 0x6000);     // illegal
        b.poke_long(0x1C, 0x6000);     // TRAPV
        b.poke_long(0x24, 0x6000);     // trace
        b.poke_long(0x80, handler);    // TRAP #0
        for (uint32_t a = 0x6000; a < 0x6010; a += 2) b.poke_word(a, 0x4E71);
        m68000_device& c = *b.cpu;
        c.sr = 0x2700;
        c.regs[16] = ssp;
        const uint32_t start = row.program.front().first;
        row.setup(c);
        const uint16_t sr = c.sr;
        const uint32_t pending = c.next_state;
        b.boundary_at(start);
        c.sr = sr;
        c.alu_flags = sr & 0x1F;
        c.next_state = pending;
        b.run_cycles(row.cycles, int32_t(row.cycles));
        for (const auto& [a, v] : row.longs) EXPECT_EQ(uint32_t(b.peek_word(a)) << 16 | b.peek_word(a + 2), v) << a;
        for (const auto& [r, v] : row.regs) EXPECT_EQ(c.regs[r], v) << "d" << r;
    }
}
