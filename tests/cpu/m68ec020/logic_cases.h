#pragma once
// Step-by-step cases over an assembled program: the program is a list of
// single instructions and the table gives, for each in order, the state before,
// the state expected after, its length and its cycles. Every case starts from
// the table's state, so one wrong case does not spoil the next ones.
//
// The operand window is the 8 bytes at 0x3000 (m0 the long at 0x3000, m1 at
// 0x3004). D2 = 4 and A1 = 0x2F00 are fixed index and base registers; the
// other registers the table does not name hold patterns that must survive.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

namespace logic_cases {

using u32 = std::uint32_t;

inline constexpr u32 window = 0x3000;

struct cpu_state {
    u32 d0 = 0;
    u32 d1 = 0;
    u32 a0 = window;
    u32 a7 = 0x3800;  // the supervisor stack pointer (every case runs in supervisor state)
    u32 m0 = 0;
    u32 m1 = 0;
    u32 sr = 0x2700;
};

struct step_case {
    const char* insn;  // as written in the program
    int words;         // opcode and extension words
    int cycles;
    cpu_state in;
    cpu_state out;
};

// Value of each register the table does not set (D3..D7, A2..A6).
inline u32 filler(unsigned r) { return 0x01010101u * (r + 1); }

inline void set_up(m68ec020_bench& b, const cpu_state& s) {
    b.cpu.set_sr(s.sr);
    for (unsigned r = 0; r < 16; ++r) b.cpu.regs[r] = filler(r);
    b.cpu.regs[0] = s.d0;
    b.cpu.regs[1] = s.d1;
    b.cpu.regs[2] = 4;
    b.cpu.regs[8] = s.a0;
    b.cpu.regs[9] = 0x2F00;
    b.cpu.regs[15] = s.a7;
    b.poke32(window, s.m0);
    b.poke32(window + 4, s.m1);
}

inline void expect_state(m68ec020_bench& b, const cpu_state& s) {
    EXPECT_EQ(b.cpu.regs[0], s.d0) << "D0";
    EXPECT_EQ(b.cpu.regs[1], s.d1) << "D1";
    EXPECT_EQ(b.cpu.regs[8], s.a0) << "A0";
    EXPECT_EQ(b.cpu.regs[15], s.a7) << "A7";
    EXPECT_EQ(b.peek32(window), s.m0) << "long at 0x3000";
    EXPECT_EQ(b.peek32(window + 4), s.m1) << "long at 0x3004";
    EXPECT_EQ(b.cpu.get_sr(), s.sr) << "SR";
    EXPECT_EQ(b.cpu.regs[2], 4u) << "D2";
    EXPECT_EQ(b.cpu.regs[9], 0x2F00u) << "A1";
    for (unsigned r : {3u, 4u, 5u, 6u, 7u, 10u, 11u, 12u, 13u, 14u})
        EXPECT_EQ(b.cpu.regs[r], filler(r)) << "register " << r;
}

// Runs the program's instructions one by one against the table; the table must
// cover the program up to its closing STOP.
inline void run_cases(const char* program, std::span<const step_case> cases) {
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program(program)) << program;
    b.start_at(b.peek32(4));
    for (const step_case& t : cases) {
        SCOPED_TRACE(t.insn);
        const u32 at = b.cpu.pc;
        set_up(b, t.in);
        b.logging = true;
        b.clear_log();
        EXPECT_EQ(b.step(), t.cycles);
        b.logging = false;
        EXPECT_EQ(b.cpu.pc, at + 2u * static_cast<u32>(t.words)) << "instruction length";
        expect_state(b, t.out);
        for (const bench_access& x : b.log)
            EXPECT_FALSE(x.kind == 'w' && (x.address & ~7u) != window) << "write outside the window at " << x.address;
        // Stay in step with the program even when a case failed.
        b.cpu.pc = at + 2u * static_cast<u32>(t.words);
        b.cpu.prefetch_addr = 1;
    }
    b.step();
    EXPECT_TRUE(b.cpu.stop_state & 1) << "the table does not reach the end of " << program;
}

}  // namespace logic_cases
