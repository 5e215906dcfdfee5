// With T0 set, exactly the instructions that change the flow of control (and
// the system-control ones that say so) are followed by a trace exception.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Steps one instruction per table row with T0 set and tells from the program counter whether an
// exception followed it. A row gives the instruction's words, the condition codes it starts with
// and the expected outcome. The loop builds a fresh bench for each row, points vectors 2 to 63 at
// one handler and fills the registers and stack that the rows draw on. Since those vectors share a
// handler, a traced row also checks the stacked format word.
struct trace_case {
    const char* what;
    std::vector<std::uint32_t> words;
    unsigned ccr;
    bool traced;
};

TEST(m68ec020_trace, t0_marks_by_instruction) {
    // Condition code 4 sets Z, so BEQ branches, while DBEQ finds its condition true and falls
    // through without looping.
    const trace_case cases[] = {
        {"bra.b", {0x6002}, 0, true},
        {"beq.b taken", {0x6702}, 4, true},
        {"beq.b not taken", {0x6702}, 0, false},
        {"beq.w not taken", {0x6700, 0x0002}, 0, false},
        {"bsr.b", {0x6102}, 0, true},
        {"dbf loops", {0x51C8, 0x0002}, 0, true},
        {"dbeq true", {0x57C8, 0x0002}, 4, false},
        {"jmp (a0)", {0x4ED0}, 0, true},
        {"jsr (a0)", {0x4E90}, 0, true},
        {"rts", {0x4E75}, 0, true},
        {"rtr", {0x4E77}, 0, true},
        {"rtd", {0x4E74, 0x0000}, 0, true},
        {"nop", {0x4E71}, 0, true},
        {"link a6", {0x4E56, 0x0000}, 0, false},
        {"unlk a6", {0x4E5E}, 0, false},
        {"seq d0", {0x57C0}, 0, false},
        {"move #,ccr", {0x44FC, 0x0000}, 0, false},
        {"move #,sr", {0x46FC, 0x6700}, 0, true},
        {"move d0,sr", {0x46C0}, 0, false},
        {"move a0,usp", {0x4E60}, 0, true},
        {"move usp,a0", {0x4E68}, 0, false},
        {"movec vbr,d1", {0x4E7A, 0x1801}, 0, true},
        {"moves.l (a0),d1", {0x0E90, 0x1000}, 0, true},
        {"callm (a0)", {0x06D0, 0x0000}, 0, true},
        {"rtm d0", {0x06C0}, 0, true},
        {"trapne not taken", {0x56FC}, 4, false},
        {"reset", {0x4E70}, 0, false},
    };
    for (const trace_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        for (std::uint32_t v = 2; v < 64; ++v) b.set_vector(v, 0x6000);
        b.place(0x6000, {0x4E72, 0x2700});
        std::uint32_t a = 0x1000;
        for (std::uint32_t w : t.words) {
            b.poke16(a, w);
            a += 2;
        }
        b.start_at(0x1000, 0x6700, 0x8000);
        // Must follow start_at, whose SR value would otherwise overwrite the flags.
        b.cpu.set_ccr(t.ccr);
        b.cpu.regs[0] = 0x6700;               // MOVE D0,SR keeps T0
        b.cpu.regs[8] = 0x1010;               // jump targets, MOVES source
        b.poke32(0x8000, 0x00001010);         // RTS / RTD return address
        b.poke16(0x8000, 0x0000);             // RTR: CCR word, then the address
        b.poke32(0x8002, 0x00001010);
        b.poke32(0x8006, 0x00001010);
        b.step();
        // One step covers the instruction and the trace entry after it, so a traced row is already
        // at the handler here.
        EXPECT_EQ(b.cpu.pc == 0x6000, t.traced) << "pc " << std::hex << b.cpu.pc;
        if (t.traced) {
            // 0x2024 is format 2 with offset 0x24, vector 9, the trace exception; another
            // exception reaching the same handler would fail here.
            EXPECT_EQ(b.peek16(b.cpu.regs[15] + 6), 0x2024u);
        }
    }
}

}  // namespace
