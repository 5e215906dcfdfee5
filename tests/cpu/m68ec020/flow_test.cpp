// Program flow: conditions, branch sizes and costs, DBcc, calls, returns, frames.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

namespace {

// Hand-assembled opcode words go into a bench's memory, an instruction is stepped, and the
// resulting PC, stack pointer, memory and cycle count are compared with literal expectations. The
// stepped tests place the code first, then call start_at, then set flags, registers or stack
// contents, and step last. The table-driven tests name the current row through SCOPED_TRACE. The
// last test instead loads an assembled program, runs it to its end and judges it by the marks it
// leaves in memory and registers.
constexpr std::uint32_t NOP = 0x4E71;

// The sixteen conditions written out from the condition codes.
bool reference_condition(unsigned cc, unsigned ccr) {
    // Storing the masked bits as bool is what lets the later n == v and n != v compare truth
    // values; unreduced, a set N (8) and a set V (2) would count as different.
    const bool c = ccr & 1, v = ccr & 2, z = ccr & 4, n = ccr & 8;
    switch (cc) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return n == v && !z;
    default: return z || n != v;
    }
}

TEST(m68ec020_flow, every_condition_over_every_flag_combination) {
    m68ec020_bench b;
    // Starts at 2 because 0x60xx and 0x61xx encode BRA and BSR, not conditions 0 and 1. The flag
    // loop runs to 31 so that the X bit (16), which no condition reads, is covered too.
    for (unsigned cc = 2; cc < 16; ++cc) {
        for (unsigned ccr = 0; ccr < 32; ++ccr) {
            SCOPED_TRACE(testing::Message() << "cc " << cc << " ccr " << ccr);
            b.place(0x1000, {0x6010u | (cc << 8)});
            b.start_at(0x1000);
            b.cpu.set_ccr(ccr);
            const bool taken = reference_condition(cc, ccr);
            EXPECT_EQ(b.cpu.test_condition(cc), taken);
            EXPECT_EQ(b.step(), taken ? 6 : 4);
            EXPECT_EQ(b.cpu.pc, taken ? 0x1012u : 0x1002u);
            EXPECT_EQ(b.cpu.get_ccr(), ccr) << "a branch changes no flag";
        }
    }
}

struct branch_case {
    const char* what;
    std::vector<std::uint32_t> words;
    unsigned ccr;
    // 0 stands for 0x4000, the target that is read through memory.
    std::uint32_t pc;
    int cycles;
    std::uint32_t pushed;  // 0: nothing pushed
};

TEST(m68ec020_flow, branch_forms_targets_and_costs) {
    // Branch displacements count from 0x1002, the word after the opcode, whatever their size:
    // 0x66FE holds -2 and lands on 0x1000. A low opcode byte of 0x00 means a word displacement
    // follows, 0xFF a long one. An untaken branch still skips those words, and BSR pushes the
    // address after them, so BSR.L pushes 0x1006.
    const branch_case cases[] = {
        {"bne.b taken", {0x6610}, 0, 0x1012, 6, 0},
        {"bne.b back", {0x66FE}, 0, 0x1000, 6, 0},
        {"bne.w taken", {0x6600, 0x0100}, 0, 0x1102, 6, 0},
        {"bne.w not taken", {0x6600, 0x0100}, 4, 0x1004, 6, 0},
        {"bne.l taken", {0x66FF, 0x0001, 0x0000}, 0, 0x11002, 6, 0},
        {"bne.l not taken", {0x66FF, 0x0001, 0x0000}, 4, 0x1006, 6, 0},
        {"beq.b not taken", {0x6710}, 0, 0x1002, 4, 0},
        {"bra.b", {0x6020}, 4, 0x1022, 10, 0},
        {"bra.w", {0x6000, 0xFFFE}, 0, 0x1000, 10, 0},
        {"bra.l", {0x60FF, 0xFFFF, 0xFFFE}, 0, 0x1000, 10, 0},
        {"bsr.b", {0x6108}, 0, 0x100A, 7, 0x1002},
        {"bsr.w", {0x6100, 0x0008}, 0, 0x100A, 7, 0x1004},
        {"bsr.l", {0x61FF, 0x0000, 0x0008}, 0, 0x100A, 7, 0x1006},
        {"jmp (d16,pc)", {0x4EFA, 0x1234}, 0, 0x2236, 5, 0},
        {"jmp abs.w", {0x4EF8, 0x8000}, 0, 0xFFFF8000, 4, 0},
        {"jsr abs.l", {0x4EB9, 0x0001, 0x2340}, 0, 0x12340, 4, 0x1006},
        // JSR ([bd.l,pc]) with a full-format word: pushes the address past every word.
        {"jsr pc memory indirect", {0x4EBB, 0x0171, 0x0000, 0x0100}, 0, 0, 7 + 11, 0x1008},
        {"nop", {NOP}, 0, 0x1002, 2, 0},
    };
    for (const branch_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        std::uint32_t a = 0x1000;
        for (std::uint32_t w : t.words) {
            b.poke16(a, w);
            a += 2;
        }
        // The indirect JSR adds its long displacement 0x100 to the extension word's address 0x1002
        // and finds its target here.
        b.poke32(0x1102, 0x00004000);  // memory-indirect pointer
        b.start_at(0x1000);
        b.cpu.set_ccr(t.ccr);
        const std::uint32_t sp = b.cpu.regs[15];
        b.logging = true;
        EXPECT_EQ(b.step(), t.cycles);
        EXPECT_EQ(b.cpu.pc, t.pc ? t.pc : 0x4000u);
        if (t.pushed) {
            EXPECT_EQ(b.cpu.regs[15], sp - 4);
            EXPECT_EQ(b.peek32(sp - 4), t.pushed);
        } else {
            EXPECT_EQ(b.cpu.regs[15], sp);
        }
    }
}

TEST(m68ec020_flow, branch_not_taken_reads_nothing_but_the_prefetch) {
    m68ec020_bench b;
    b.place(0x1000, {0x6700, 0x0100, NOP});
    b.start_at(0x1000);
    b.cpu.set_ccr(0);
    b.step();
    b.logging = true;
    b.place(0x2000, {0x6700, 0x0100, NOP});
    b.start_at(0x2000);
    // The opcode is put in the prefetch by hand and the log is cleared last, so the log holds just
    // what the step itself reads. Skipping the displacement word must not fetch the NOP at 0x2004.
    b.cpu.prefetch_addr = 0x2000;
    b.cpu.prefetch_data = 0x6700;
    b.clear_log();
    b.step();
    EXPECT_EQ(b.cpu.pc, 0x2004u);
    ASSERT_EQ(b.log.size(), 1u) << "only the prefetch after the opcode";
    EXPECT_EQ(b.log[0].address, 0x2000u);
}

struct dbcc_case {
    const char* what;
    std::uint32_t opcode;
    unsigned ccr;
    std::uint32_t d3_before, d3_after;
    std::uint32_t pc;
    int cycles;
};

TEST(m68ec020_flow, dbcc_counts_the_low_word) {
    // A true condition ends the loop with D3 untouched. Otherwise the low word alone is
    // decremented, and the branch is taken unless it becomes 0xFFFF: 0x12340000 turns into
    // 0x1234FFFF with no borrow from the upper half, and execution falls through to 0x1004.
    const dbcc_case cases[] = {
        {"dbf expires", 0x51CB, 0, 0x12340000, 0x1234FFFF, 0x1004, 10},
        {"dbf loops", 0x51CB, 0, 0x12340005, 0x12340004, 0x0F00 + 2, 6},
        {"dbeq true", 0x57CB, 4, 0x12340005, 0x12340005, 0x1004, 6},
        {"dbeq false", 0x57CB, 0, 0x12340005, 0x12340004, 0x0F00 + 2, 6},
        {"dbt", 0x50CB, 0, 0x00000000, 0x00000000, 0x1004, 6},
    };
    for (const dbcc_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        b.place(0x1000, {t.opcode, 0xFF00});  // displacement -256 from 0x1002
        b.start_at(0x1000);
        b.cpu.set_ccr(t.ccr);
        b.cpu.regs[3] = t.d3_before;
        EXPECT_EQ(b.step(), t.cycles);
        EXPECT_EQ(b.cpu.regs[3], t.d3_after);
        EXPECT_EQ(b.cpu.pc, t.pc);
    }
}

TEST(m68ec020_flow, returns_and_frames) {
    m68ec020_bench b;
    // RTR: condition codes from the popped word, system byte untouched.
    b.place(0x1000, {0x4E77});
    // The starting system byte 0x23 differs from the 0xFF in the popped word, so loading the whole
    // word would show in get_sr.
    b.start_at(0x1000, 0x2300, 0x3000);
    b.poke16(0x3000, 0xFF1F);
    b.poke32(0x3002, 0x00005000);
    EXPECT_EQ(b.step(), 14);
    EXPECT_EQ(b.cpu.get_sr(), 0x231Fu);
    EXPECT_EQ(b.cpu.pc, 0x5000u);
    EXPECT_EQ(b.cpu.regs[15], 0x3006u);

    // RTD #-16.
    b.place(0x1000, {0x4E74, 0xFFF0});
    b.start_at(0x1000, 0x2700, 0x3000);
    b.poke32(0x3000, 0x00006000);
    EXPECT_EQ(b.step(), 10);
    EXPECT_EQ(b.cpu.pc, 0x6000u);
    // The return address is popped before the signed displacement is added: 0x3000 + 4 - 16.
    EXPECT_EQ(b.cpu.regs[15], 0x2FF4u);

    // LINK.W A7,#-16 writes the decremented A7.
    b.place(0x1000, {0x4E57, 0xFFF0});
    b.start_at(0x1000, 0x2700, 0x3000);
    EXPECT_EQ(b.step(), 5);
    EXPECT_EQ(b.peek32(0x2FFC), 0x2FFCu);
    EXPECT_EQ(b.cpu.regs[15], 0x2FECu);

    // LINK.L A3,#0x12345678.
    b.place(0x1000, {0x480B, 0x1234, 0x5678});
    b.start_at(0x1000, 0x2700, 0x3000);
    b.cpu.regs[8 + 3] = 0xCAFEF00D;
    EXPECT_EQ(b.step(), 6);
    EXPECT_EQ(b.peek32(0x2FFC), 0xCAFEF00Du);
    EXPECT_EQ(b.cpu.regs[8 + 3], 0x2FFCu);
    // The displacement is added to the new frame pointer, so a positive one moves the stack up:
    // 0x2FFC + 0x12345678.
    EXPECT_EQ(b.cpu.regs[15], 0x12348674u);

    // UNLK A3 and UNLK A7.
    b.place(0x1000, {0x4E5B});
    b.start_at(0x1000, 0x2700, 0x3000);
    b.cpu.regs[8 + 3] = 0x4000;
    b.poke32(0x4000, 0x11223344);
    EXPECT_EQ(b.step(), 6);
    EXPECT_EQ(b.cpu.regs[8 + 3], 0x11223344u);
    // A7 takes 0x4000 from A3, then popping the old A3 adds 4.
    EXPECT_EQ(b.cpu.regs[15], 0x4004u);
    b.place(0x1000, {0x4E5F});
    b.start_at(0x1000, 0x2700, 0x3000);
    b.poke32(0x3000, 0x00002468);
    b.step();
    EXPECT_EQ(b.cpu.regs[15], 0x2468u) << "UNLK A7 adds no 4";
}

TEST(m68ec020_flow, return_to_an_odd_address_faults_at_the_next_fetch) {
    m68ec020_bench b;
    // Vectors 0 and 1 hold the reset stack pointer and PC. The others share one handler, so the PC
    // cannot tell which exception was taken; the frame word checked at the end does.
    for (std::uint32_t v = 2; v < 64; ++v) b.set_vector(v, 0x6000);
    b.place(0x6000, {0x4E72, 0x2700});
    b.place(0x1000, {0x4E75});  // RTS
    b.start_at(0x1000, 0x2700, 0x3000);
    b.poke32(0x3000, 0x00004001);
    EXPECT_EQ(b.step(), 10);
    EXPECT_EQ(b.cpu.pc, 0x4001u);
    b.step();
    EXPECT_EQ(b.cpu.pc, 0x6000u);
    // Frame format 0xB in the top four bits, then vector offset 0x00C, which is vector 3, the
    // address error.
    EXPECT_EQ(b.peek16(b.cpu.regs[15] + 6), 0xB00Cu);
}

TEST(m68ec020_flow, assembled_calls_loops_and_frames) {
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("flow_calls"));
    b.cpu.regs[8 + 0] = 0x2000;
    b.cpu.regs[8 + 2] = 0x2100;
    b.cpu.regs[1] = 4;
    b.cpu.regs[2] = 0;
    b.boot();
    ASSERT_TRUE(b.run_to_end());
    EXPECT_EQ(b.peek8(0x2200), 0xFFu) << "the program did not reach its end";
    EXPECT_EQ(b.cpu.regs[8 + 0], 0x2000u + 8) << "eight calls";
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(b.peek8(0x2000 + i), 0xFFu);
    EXPECT_EQ(b.cpu.regs[8 + 2], 0x2100u + 5) << "five loop passes";
    // A counter of 4 gives five passes, since the loop ends only when the low word goes from 0 to
    // 0xFFFF.
    EXPECT_EQ(b.cpu.regs[1] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(b.peek8(0x8000 - 4 - 1), 0xFFu) << "byte written inside the LINK frame";
    EXPECT_EQ(b.cpu.regs[15], 0x8000u + 4 - 8) << "RTD dropped 4 bytes of the second frame";
}

}  // namespace
