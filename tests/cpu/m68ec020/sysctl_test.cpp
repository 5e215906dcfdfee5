// System control and traps: SR/CCR/USP moves, MOVEC, MOVES, RTE frames, STOP,
// RESET, privilege violations, TRAP, TRAPV, TRAPcc and CALLM/RTM.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs hand-encoded instructions on the bench and checks the cycles, registers and stack frames
// they leave. Most tests follow one path: opcode words go to 0x1000, start_at sets the program
// counter, SR and sometimes the stack pointers, step runs one instruction, and the expectations
// read registers, banked stack pointers and memory. Where an exception is expected,
// install_handlers has pointed the vectors at one shared handler, so the program counter shows
// that something was taken and the vector offset in the stacked frame tells which. The last test
// runs an assembled program to its end instead.
constexpr std::uint32_t NOP = 0x4E71;
constexpr std::uint32_t handler_addr = 0x6000;

void install_handlers(m68ec020_bench& b) {
    // Vectors 0 and 1 supply the stack pointer and program counter at reset, so filling starts at
    // 2.
    for (std::uint32_t v = 2; v < 256; ++v) b.set_vector(v, handler_addr);
    // STOP #0x2700: a test that runs on past the exception rests here with the mask at 7 instead
    // of executing whatever follows in memory.
    b.place(handler_addr, {0x4E72, 0x2700});
}

struct privileged_case {
    const char* what;
    std::vector<std::uint32_t> words;
};

TEST(m68ec020_sysctl, privileged_instructions_in_user_state_change_nothing) {
    const privileged_case cases[] = {
        {"move sr,d0", {0x40C0}},          {"move sr,(a0)", {0x40D0}},   {"move #,sr", {0x46FC, 0x2000}},
        {"move d0,sr", {0x46C0}},          {"move a0,usp", {0x4E60}},   {"move usp,a0", {0x4E68}},
        {"movec vbr,d0", {0x4E7A, 0x0801}}, {"movec d0,vbr", {0x4E7B, 0x0801}},
        {"moves.l (a0),d0", {0x0E90, 0x0000}}, {"rte", {0x4E73}},        {"stop", {0x4E72, 0x2000}},
        {"reset", {0x4E70}},
    };
    for (const privileged_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        install_handlers(b);
        std::uint32_t a = 0x1000;
        for (std::uint32_t w : t.words) {
            b.poke16(a, w);
            a += 2;
        }
        // SR 0 selects user state. 0x8000 is the supervisor stack, where the frame must land, and
        // 0x7000 is the user stack, which must stay as it is.
        b.start_at(0x1000, 0x0000, 0x8000, 0x7000);
        // D0, A0, USP and the longword at 0x3000 all differ, so a partly executed instruction
        // would show: MOVE A0,USP would leave 0x3000 in USP, and MOVES would load 0xAAAAAAAA into
        // D0.
        b.cpu.regs[0] = 0x11111111;
        b.cpu.regs[8] = 0x3000;
        b.poke32(0x3000, 0xAAAAAAAA);
        b.logging = true;
        EXPECT_EQ(b.step(), 34);
        EXPECT_EQ(b.cpu.pc, handler_addr);
        EXPECT_EQ(b.cpu.regs[15], 0x8000u - 8);
        // The 8-byte frame holds SR at 0x7FF8, the PC at 0x7FFA and the format and vector word at
        // 0x7FFE. The stacked PC is the refused instruction itself, not the one after it, and
        // vector 8 gives the offset 0x20.
        EXPECT_EQ(b.peek16(0x8000 - 8), 0x0000u);
        EXPECT_EQ(b.peek32(0x8000 - 6), 0x1000u);
        EXPECT_EQ(b.peek16(0x8000 - 2), 8u * 4);
        EXPECT_EQ(b.cpu.regs[0], 0x11111111u);
        EXPECT_EQ(b.cpu.regs[8], 0x3000u);
        EXPECT_EQ(b.cpu.sp_bank[0], 0x7000u);
        EXPECT_EQ(b.cpu.vbr, 0u);
        EXPECT_EQ(b.peek32(0x3000), 0xAAAAAAAAu);
        for (const bench_access& x : b.log)
            EXPECT_FALSE(x.kind == 'f' && x.address == 0x1004) << "an extension word was fetched";
    }
}

TEST(m68ec020_sysctl, move_to_sr_banks_stacks_and_takes_interrupts_at_once) {
    m68ec020_bench b;
    install_handlers(b);
    // MOVE #0x2000,SR from the master stack.
    b.place(0x1000, {0x46FC, 0x2000, NOP});
    // SR 0x3700 has S and M set, so A7 is the master stack pointer. Clearing M must save 0x9000 to
    // bank entry 6 and load the interrupt stack pointer from entry 4.
    b.start_at(0x1000, 0x3700);
    b.cpu.regs[15] = 0x9000;
    b.cpu.sp_bank[4] = 0x8000;
    EXPECT_EQ(b.step(), 10);
    EXPECT_EQ(b.cpu.regs[15], 0x8000u);
    EXPECT_EQ(b.cpu.sp_bank[6], 0x9000u);
    EXPECT_EQ(b.cpu.get_sr(), 0x2000u);

    // Lowering the mask below a pending level takes it inside the same step.
    b.start_at(0x1000, 0x2700);
    b.cpu.set_input_line(3, 1);
    // 10 cycles for the MOVE and 30 for entering the interrupt.
    EXPECT_EQ(b.step(), 10 + 30);
    EXPECT_EQ(b.cpu.pc, handler_addr);
    // The return address is past the two-word MOVE, at the NOP, because the MOVE has completed
    // before the interrupt is taken.
    EXPECT_EQ(b.peek32(b.cpu.regs[15] + 2), 0x1004u);
    EXPECT_EQ(b.peek16(b.cpu.regs[15]), 0x2000u) << "the stacked SR is the one just written";
}

TEST(m68ec020_sysctl, sr_and_ccr_moves) {
    m68ec020_bench b;
    // MOVE #0xFF00,CCR clears X N Z V C.
    b.place(0x1000, {0x44FC, 0xFF00});
    // 0x271F starts with all five flags set. The source's high byte, 0xFF, must not reach the
    // system byte, which stays 0x27.
    b.start_at(0x1000, 0x271F);
    EXPECT_EQ(b.step(), 6);
    EXPECT_EQ(b.cpu.get_sr(), 0x2700u);
    // MOVE SR,D2 keeps the upper word; MOVE CCR,(A1).
    b.place(0x1000, {0x40C2, 0x42D1});
    b.start_at(0x1000, 0x2715);
    b.cpu.regs[2] = 0xABCD0000;
    b.cpu.regs[9] = 0x3000;
    EXPECT_EQ(b.step(), 8);
    EXPECT_EQ(b.cpu.regs[2], 0xABCD2715u);
    EXPECT_EQ(b.step(), 8);
    // The flags are stored as a whole word with a zero upper byte, so the system byte 0x27 does
    // not appear in it.
    EXPECT_EQ(b.peek16(0x3000), 0x0015u);
    // MOVE (d16,PC),CCR reads program space.
    b.place(0x1000, {0x44FA, 0x0010});
    // The displacement counts from the extension word's own address: 0x1002 + 0x10 = 0x1012.
    b.poke16(0x1012, 0x0004);
    b.start_at(0x1000, 0x2700);
    b.logging = true;
    EXPECT_EQ(b.step(), 9);
    EXPECT_EQ(b.cpu.get_ccr(), 0x04u);
    for (const bench_access& x : b.log) EXPECT_NE(x.kind, 'r');
    // MOVE A3,USP and MOVE USP,A4.
    b.place(0x1000, {0x4E63, 0x4E6C});
    b.start_at(0x1000);
    // Address registers follow the eight data registers in regs, so A3 is entry 11. The CPU is in
    // supervisor state, so USP is found in bank entry 0, not in A7.
    b.cpu.regs[8 + 3] = 0x5550;
    EXPECT_EQ(b.step(), 2);
    EXPECT_EQ(b.cpu.sp_bank[0], 0x5550u);
    EXPECT_EQ(b.step(), 2);
    EXPECT_EQ(b.cpu.regs[8 + 4], 0x5550u);
}

TEST(m68ec020_sysctl, trace_mark_of_move_to_sr_depends_on_the_source) {
    m68ec020_bench b;
    install_handlers(b);
    b.place(0x1000, {0x46C0});  // MOVE D0,SR: no mark
    // 0x6700 is T0, S and mask 7. Both halves of the test start with it and write it back, so T0
    // is set before and after and the source operand is what differs.
    b.start_at(0x1000, 0x6700);
    b.cpu.regs[0] = 0x6700;
    EXPECT_EQ(b.step(), 8);
    EXPECT_EQ(b.cpu.pc, 0x1002u);
    b.place(0x1000, {0x46FC, 0x6700});  // MOVE #,SR: marked, traced
    b.start_at(0x1000, 0x6700);
    // 10 cycles for the MOVE and 25 for the trace exception, both inside one step.
    EXPECT_EQ(b.step(), 10 + 25);
    EXPECT_EQ(b.cpu.pc, handler_addr);
}

TEST(m68ec020_sysctl, movec_registers) {
    m68ec020_bench b;
    install_handlers(b);
    b.start_at(0x1000);
    // MOVEC VBR,D0 after a reset.
    b.place(0x1000, {0x4E7A, 0x0801});
    // All ones beforehand, so the zero read from VBR proves that D0 was written.
    b.cpu.regs[0] = 0xFFFFFFFF;
    EXPECT_EQ(b.step(), 6);
    EXPECT_EQ(b.cpu.regs[0], 0u);
    // MOVEC D0,CACR with 9: invalidates, keeps the enable bit.
    b.start_at(0x1000);
    b.place(0x1000, {0x4E7B, 0x0002});
    // Zero tags first, so that the 0xFFFFFFFF expected below can come from nothing but the
    // invalidation.
    for (std::uint32_t& t : b.cpu.icache_tag) t = 0;
    // 9 is bit 3, which clears the cache and is not kept, plus bit 0, the enable bit that remains
    // as 1.
    b.cpu.regs[0] = 9;
    EXPECT_EQ(b.step(), 12);
    EXPECT_EQ(b.cpu.cacr, 1u);
    EXPECT_EQ(b.cpu.icache_tag[5], 0xFFFFFFFFu);
    // SFC and DFC keep 3 bits; VBR, CAAR, USP whole.
    struct write_case {
        std::uint32_t code;
        std::uint32_t value;
        // A pointer to member lets one loop check a different CPU field for each row.
        std::uint32_t m68ec020_cpu::*reg;
        std::uint32_t stored;
    };
    // Masking to 3 bits turns 0xFF into 7 and 0x0D into 5.
    const write_case writes[] = {
        {0x000, 0xFF, &m68ec020_cpu::sfc, 7},
        {0x001, 0x0D, &m68ec020_cpu::dfc, 5},
        {0x801, 0x12345678, &m68ec020_cpu::vbr, 0x12345678},
        {0x802, 0x87654321, &m68ec020_cpu::caar, 0x87654321},
    };
    for (const write_case& w : writes) {
        b.start_at(0x1000);
        b.place(0x1000, {0x4E7B, 0x1000 | w.code});  // from D1
        b.cpu.regs[1] = w.value;
        b.step();
        EXPECT_EQ(b.cpu.*w.reg, w.stored) << std::hex << w.code;
    }
    // MOVEC A0,ISP with M clear is the active A7; MSP goes to the bank.
    b.start_at(0x1000);
    // The top digit 8 of the extension word selects A0, and the rest is the control register's
    // code. The three MOVECs run in sequence, with A0 reloaded between steps so that a value
    // landing in the wrong place would be noticed.
    b.place(0x1000, {0x4E7B, 0x8804, 0x4E7B, 0x8803, 0x4E7B, 0x8800});
    b.cpu.regs[8] = 0x4440;
    b.step();
    EXPECT_EQ(b.cpu.regs[15], 0x4440u);
    b.cpu.regs[8] = 0x6660;
    b.step();
    EXPECT_EQ(b.cpu.sp_bank[6], 0x6660u);
    b.cpu.regs[8] = 0x1110;
    b.step();
    EXPECT_EQ(b.cpu.sp_bank[0], 0x1110u);
    // An unknown control register is an illegal instruction at the MOVEC.
    b.place(0x1000, {0x4E7A, 0x0805});
    b.start_at(0x1000);
    EXPECT_EQ(b.step(), 20);
    EXPECT_EQ(b.cpu.pc, handler_addr);
    // The stacked PC points at the MOVEC itself, and the word at offset 6 carries vector 4, offset
    // 0x10.
    EXPECT_EQ(b.peek32(b.cpu.regs[15] + 2), 0x1000u);
    EXPECT_EQ(b.peek16(b.cpu.regs[15] + 6), 4u * 4);
}

TEST(m68ec020_sysctl, moves_both_directions) {
    m68ec020_bench b;
    // MOVES.W (A0)+,A1: sign-extended into an address register, +2 cycles.
    b.place(0x1000, {0x0E58, 0x9000});
    b.start_at(0x1000);
    b.cpu.regs[8] = 0x3000;
    b.poke16(0x3000, 0x8001);
    EXPECT_EQ(b.step(), 9 + 2);
    EXPECT_EQ(b.cpu.regs[9], 0xFFFF8001u);
    EXPECT_EQ(b.cpu.regs[8], 0x3002u);
    // MOVES.B (A0),D2 replaces the low byte only.
    b.place(0x1000, {0x0E10, 0x2000});
    b.start_at(0x1000);
    b.cpu.regs[8] = 0x3000;
    // Memory at 0x3000 still holds 0x8001 from the case above, so the byte read is 0x80 and D2
    // goes from 0x12345678 to 0x12345680.
    b.cpu.regs[2] = 0x12345678;
    // Reads through MOVES use the function code in SFC and writes use the one in DFC, so access_fc
    // must show 5 here and 1 for the store below.
    b.cpu.sfc = 5;
    EXPECT_EQ(b.step(), 9 + 2);
    EXPECT_EQ(b.cpu.regs[2], 0x12345680u);
    EXPECT_EQ(b.cpu.access_fc, 5u);
    // MOVES.L A0,-(A0) stores the stepped address, +2 cycles.
    b.place(0x1000, {0x0EA0, 0x8800});
    b.start_at(0x1000);
    // The long predecrement takes A0 to 0x300C before the value is stored, so address and data are
    // the same number.
    b.cpu.regs[8] = 0x3010;
    b.cpu.dfc = 1;
    EXPECT_EQ(b.step(), 10 + 2);
    EXPECT_EQ(b.peek32(0x300C), 0x300Cu);
    EXPECT_EQ(b.cpu.access_fc, 1u);
    // MOVES.W D3,(A0): no extra cycles when writing a word.
    b.place(0x1000, {0x0E50, 0x3800});
    b.start_at(0x1000);
    b.cpu.regs[8] = 0x3000;
    b.cpu.regs[3] = 0xABCD1234;
    EXPECT_EQ(b.step(), 9);
    EXPECT_EQ(b.peek16(0x3000), 0x1234u);
    // MOVES.B D3,-(A7) steps A7 by 2.
    b.place(0x1000, {0x0E27, 0x3800});
    // D3 is not set again: its low byte 0x34 comes from the case above. A byte push moves A7 by 2
    // to keep it even, so 0x4000 becomes 0x3FFE.
    b.start_at(0x1000, 0x2700, 0x4000);
    EXPECT_EQ(b.step(), 10);
    EXPECT_EQ(b.cpu.regs[15], 0x3FFEu);
    EXPECT_EQ(b.peek8(0x3FFE), 0x34u);
}

// The top digit of format_word is the frame format and the low 12 bits are the vector offset.
// frame_bytes is the whole frame, including the 8 bytes that hold SR, PC and this word.
struct rte_case {
    const char* what;
    std::uint32_t format_word;
    std::uint32_t frame_bytes;
};

TEST(m68ec020_sysctl, rte_removes_each_frame_format) {
    const rte_case cases[] = {
        {"format 0", 0x0000, 8},    {"format 2", 0x2018, 12}, {"format 7", 0x7008, 60},
        {"format A", 0xA008, 32},   {"format B", 0xB00C, 92},
    };
    for (const rte_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        b.place(0x1000, {0x4E73});
        b.start_at(0x1000, 0x2700, 0x3000);
        // SR 0x2015 keeps S set and M clear, so A7 stays on the same stack after the return and
        // shows how much was removed: format 2 ends at 0x300C.
        b.poke16(0x3000, 0x2015);
        b.poke32(0x3002, 0x00004000);
        b.poke16(0x3006, t.format_word);
        EXPECT_EQ(b.step(), 20);
        EXPECT_EQ(b.cpu.pc, 0x4000u);
        EXPECT_EQ(b.cpu.get_sr(), 0x2015u);
        EXPECT_EQ(b.cpu.regs[15], 0x3000u + t.frame_bytes);
    }
}

TEST(m68ec020_sysctl, rte_throwaway_frame_continues_on_the_master_stack) {
    m68ec020_bench b;
    b.place(0x1000, {0x4E73});
    b.start_at(0x1000, 0x2700, 0x3000);
    b.cpu.sp_bank[6] = 0x5000;
    b.poke16(0x3000, 0x3700);  // format 1: SR with M set
    // This PC belongs to the throwaway frame and is dropped; execution continues at the 0x4000
    // from the second frame.
    b.poke32(0x3002, 0x00001234);
    b.poke16(0x3006, 0x1064);
    b.poke16(0x5000, 0x0004);  // format 0 on the master stack: to user state
    b.poke32(0x5002, 0x00004000);
    b.poke16(0x5006, 0x0064);
    b.cpu.sp_bank[0] = 0x7000;
    b.step();
    EXPECT_EQ(b.cpu.pc, 0x4000u);
    EXPECT_EQ(b.cpu.get_sr(), 0x0004u);
    EXPECT_EQ(b.cpu.regs[15], 0x7000u);
    // Both stacks have lost one 8-byte frame and are back in their bank entries, while A7 is now
    // the user stack pointer because the final SR has S clear.
    EXPECT_EQ(b.cpu.sp_bank[4], 0x3008u);
    EXPECT_EQ(b.cpu.sp_bank[6], 0x5008u);
}

TEST(m68ec020_sysctl, rte_refuses_unknown_formats) {
    for (std::uint32_t format : {3u, 4u, 5u, 6u, 8u, 9u, 0xCu, 0xFu}) {
        SCOPED_TRACE(format);
        m68ec020_bench b;
        install_handlers(b);
        b.place(0x1000, {0x4E73});
        b.start_at(0x1000, 0x2700, 0x3000);
        b.poke16(0x3006, format << 12);
        EXPECT_EQ(b.step(), 4);
        EXPECT_EQ(b.cpu.pc, handler_addr);
        EXPECT_EQ(b.cpu.regs[15], 0x3000u - 8) << "the new frame sits on the refused one";
        // Unlike a privilege violation, the format error stacks the address after the RTE, 0x1002.
        // Its vector is 14, offset 0x38.
        EXPECT_EQ(b.peek32(0x3000 - 6), 0x1002u);
        EXPECT_EQ(b.peek16(0x3000 - 2), 14u * 4);
    }
}

TEST(m68ec020_sysctl, rte_stops_following_an_endless_chain_of_throwaway_frames) {
    m68ec020_bench b;
    install_handlers(b);
    // Every 8 bytes of the stack hold a throwaway frame that keeps S and M clear:
    // the chain would run through the whole address space.
    for (std::uint32_t a = 0x10000; a < 0x20000; a += 8) {
        // SR 0x2700 leaves A7 on the same stack, so removing one frame uncovers the next; the loop
        // lays 8192 of them.
        b.poke16(a, 0x2700);
        b.poke16(a + 6, 0x1000);
    }
    b.place(0x1000, {0x4E73});
    b.start_at(0x1000, 0x2700, 0x10000);
    // The step has to return by itself, ending in a format error (vector 14).
    b.step();
    EXPECT_EQ(b.cpu.pc, handler_addr);
    EXPECT_EQ(b.peek16(b.cpu.regs[15] + 6), 14u * 4);
}

TEST(m68ec020_sysctl, stop_and_reset) {
    m68ec020_bench b;
    install_handlers(b);
    b.place(0x1000, {0x4E72, 0x2700, NOP});
    b.start_at(0x1000);
    // STOP overruns the 50-cycle slice by its own 8 cycles; the next slice, spent stopped, uses
    // exactly 50.
    EXPECT_EQ(b.run(50), 58);
    EXPECT_EQ(b.run(50), 50);
    b.cpu.set_input_line(6, 1);
    EXPECT_EQ(b.run(50), 50) << "level 6 does not pass mask 7";
    EXPECT_EQ(b.cpu.stop_state, 1u);
    // Level 7 cannot be masked, so it wakes the CPU even with the mask at 7 and returns to the NOP
    // after STOP.
    b.cpu.set_input_line(7, 1);
    b.run(50);
    EXPECT_EQ(b.peek32(b.cpu.regs[15] + 2), 0x1004u);

    // STOP with a level already above the new mask takes it inside STOP; the slice ends.
    b.place(0x1000, {0x4E72, 0x2000, NOP});
    b.start_at(0x1000);
    b.cpu.set_input_line(7, 0);
    b.cpu.set_input_line(6, 0);
    b.cpu.set_input_line(2, 1);
    EXPECT_EQ(b.run(100), 108);
    EXPECT_EQ(b.cpu.pc, handler_addr);
    EXPECT_EQ(b.cpu.stop_state, 0u);
    EXPECT_EQ(b.peek32(b.cpu.regs[15] + 2), 0x1004u);
    b.cpu.set_input_line(2, 0);

    // RESET costs 518 cycles whatever is left.
    b.place(0x1000, {0x4E70});
    b.start_at(0x1000);
    // The budget is set directly and execute called, so the overrun can be read back: 100 - 518 =
    // -418.
    b.cpu.cycles = 100;
    b.cpu.execute();
    EXPECT_EQ(b.cpu.cycles, -418);
    EXPECT_EQ(b.cpu.pc, 0x1002u);
}

TEST(m68ec020_sysctl, callm_and_rtm_only_consume_their_words) {
    struct callm_case {
        const char* what;
        std::vector<std::uint32_t> words;
        // Address after all the instruction's words: opcode, argument count and any address
        // extension. CALLM abs.l has four words, so 0x1000 + 8.
        std::uint32_t pc;
    };
    const callm_case cases[] = {
        {"callm (a0)", {0x06D0, 0x0004}, 0x1004},
        {"callm d16(a0)", {0x06E8, 0x0004, 0x0010}, 0x1006},
        {"callm abs.l", {0x06F9, 0x0004, 0x0001, 0x0000}, 0x1008},
        {"callm d8(a0,d0)", {0x06F0, 0x0004, 0x0002}, 0x1006},
        {"rtm d3", {0x06C3}, 0x1002},
    };
    for (const callm_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        std::uint32_t a = 0x1000;
        for (std::uint32_t w : t.words) {
            b.poke16(a, w);
            a += 2;
        }
        b.start_at(0x1000);
        // Kept to show that no module frame is pushed or removed.
        const std::uint32_t sp = b.cpu.regs[15];
        b.step();
        EXPECT_EQ(b.cpu.pc, t.pc);
        EXPECT_EQ(b.cpu.regs[15], sp);
    }
}

struct trap_case {
    const char* what;
    std::vector<std::uint32_t> words;
    unsigned ccr;
    bool taken;
    std::uint32_t vector;
    // Address after the instruction and its operand words. It is where execution continues when
    // nothing is trapped, and the stacked return address when something is.
    std::uint32_t next_pc;
    int cycles;
};

TEST(m68ec020_traps, trap_forms) {
    const trap_case cases[] = {
        {"trap #15", {0x4E4F}, 0, true, 47, 0x1002, 24},
        {"trapv set", {0x4E76}, 2, true, 7, 0x1002, 24},
        {"trapv clear", {0x4E76}, 0, false, 0, 0x1002, 4},
        {"trapeq.w taken", {0x57FA, 0x1234}, 4, true, 7, 0x1004, 26},
        {"trapeq.w not", {0x57FA, 0x1234}, 0, false, 0, 0x1004, 6},
        {"trapf.l", {0x51FB, 0x1234, 0x5678}, 0, false, 0, 0x1006, 8},
        {"trapt", {0x50FC}, 0, true, 7, 0x1002, 24},
        {"traplt.l taken", {0x5DFB, 0, 0}, 8, true, 7, 0x1006, 28},
        {"cpbcc coprocessor 2", {0xF480}, 0, false, 0, 0x1002, 4},
    };
    for (const trap_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        install_handlers(b);
        std::uint32_t a = 0x1000;
        for (std::uint32_t w : t.words) {
            b.poke16(a, w);
            a += 2;
        }
        b.start_at(0x1000, 0x2700, 0x8000);
        // Set after start_at, which loads the whole SR and with it the condition codes.
        b.cpu.set_ccr(t.ccr);
        EXPECT_EQ(b.step(), t.cycles);
        if (!t.taken) {
            EXPECT_EQ(b.cpu.pc, t.next_pc);
            EXPECT_EQ(b.cpu.regs[15], 0x8000u);
            continue;
        }
        EXPECT_EQ(b.cpu.pc, handler_addr);
        // Vector 7 pushes a 12-byte frame and TRAP #n an 8-byte one; in both the PC lies 2 bytes
        // above the frame's base.
        EXPECT_EQ(b.peek32(0x8000 - (t.vector == 7 ? 12 : 8) + 2), t.next_pc);
        if (t.vector == 7) {
            EXPECT_EQ(b.cpu.regs[15], 0x8000u - 12);
            EXPECT_EQ(b.peek16(0x8000 - 6), 0x2000u | 7 * 4);
            // The extra longword of the format 2 frame holds the trapping instruction's own
            // address, while the PC field holds the next one.
            EXPECT_EQ(b.peek32(0x8000 - 4), 0x1000u);
        } else {
            EXPECT_EQ(b.cpu.regs[15], 0x8000u - 8);
            // TRAP #15 uses vector 32 + 15 = 47, so the offset is 0xBC.
            EXPECT_EQ(b.peek16(0x8000 - 2), t.vector * 4);
        }
    }
}

TEST(m68ec020_traps, assembled_traps_and_privilege) {
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("sysctl_traps"));
    b.cpu.regs[8] = 0x2000;
    b.boot();
    ASSERT_TRUE(b.run_to_end());
    EXPECT_EQ(b.peek8(0x2200), 0xFFu) << "ended in the privilege handler";
    EXPECT_EQ(b.peek8(0x2300), 0u);
    EXPECT_EQ(b.cpu.regs[8], 0x2003u) << "TRAP #3, TRAPV and TRAPVS.W trapped, the others not";
    EXPECT_EQ(b.cpu.regs[0], 0u);
    EXPECT_EQ(b.cpu.regs[5] & 0xFFFF, 0x2702u);
    EXPECT_EQ(b.cpu.regs[6] & 0xFFFF, 0x0002u);
    // S is clear in 0x0702, which shows that the program was in user state when the violation
    // came.
    EXPECT_EQ(b.peek16(0x8000 - 8), 0x0702u) << "SR stacked by the privilege violation";
    EXPECT_EQ(b.peek16(0x8000 - 2), 8u * 4);
}

}  // namespace
