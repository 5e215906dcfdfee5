// The execute loop: prefetch, instruction cache, interrupts, trace, address
// errors, STOP and the exceptions that replace an instruction.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t NOP = 0x4E71;
constexpr std::uint32_t handler_addr = 0x6000;

// Every vector points at a STOP so that an exception is easy to see.
void install_handlers(m68ec020_bench& b) {
    for (std::uint32_t v = 2; v < 256; ++v) b.set_vector(v, handler_addr);
    b.place(handler_addr, {0x4E72, 0x2700});
}

std::size_t count(const m68ec020_bench& b, char kind) {
    std::size_t n = 0;
    for (const bench_access& a : b.log) n += a.kind == kind;
    return n;
}

TEST(m68ec020_execute, prefetched_word_is_not_read_again) {
    m68ec020_bench b;
    b.place(0x1000, {NOP, NOP, NOP});
    b.start_at(0x1000);
    b.logging = true;
    EXPECT_EQ(b.step(), 2);
    b.clear_log();
    EXPECT_EQ(b.step(), 2);
    // Only the prefetch of the word after the second NOP.
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_EQ(b.log[0].kind, 'f');
    EXPECT_EQ(b.log[0].address, 0x1004u);
}

// Two words that one fetch step needs (an opcode after a jump and its prefetch,
// a long operand's second word and the prefetch after it) come from one program
// read when they share an aligned long; words of different steps never do.
TEST(m68ec020_execute, one_fetch_step_reads_a_shared_long_once) {
    struct fetch_case {
        std::uint32_t at;
        std::vector<std::uint32_t> longs_read;
    };
    const fetch_case cases[] = {
        // opcode + first immediate word; second immediate word + next opcode
        {0x1000, {0x1000, 0x1004}},
        // opcode; first word (prefetch); second word, then the next opcode
        {0x1002, {0x1000, 0x1004, 0x1004, 0x1008}},
    };
    for (const fetch_case& t : cases) {
        SCOPED_TRACE(t.at);
        m68ec020_bench b;
        b.place(t.at, {0x203C, 0x1234, 0x5678, NOP});  // MOVE.L #$12345678, D0
        b.start_at(t.at);
        b.logging = true;
        EXPECT_EQ(b.step(), 6);
        EXPECT_EQ(b.cpu.regs[0], 0x12345678u);
        EXPECT_EQ(b.cpu.pc, t.at + 6);
        EXPECT_EQ(b.cpu.prefetch_addr, t.at + 6);
        EXPECT_EQ(b.cpu.prefetch_data, NOP);
        std::vector<std::uint32_t> read;
        for (const bench_access& a : b.log) {
            EXPECT_EQ(a.kind, 'f');
            read.push_back(a.address);
        }
        EXPECT_EQ(read, t.longs_read);
    }
}

TEST(m68ec020_execute, cache_holds_a_loop_and_tags_by_supervisor_state) {
    m68ec020_bench b;
    // loop: NOP; NOP; BRA.s loop
    b.place(0x1000, {NOP, NOP, 0x60FA});
    b.start_at(0x1000);
    b.cpu.cacr = 1;
    b.logging = true;
    b.run(200);
    EXPECT_EQ(count(b, 'f'), 0u) << "the enabled cache reads through the data callback";
    EXPECT_EQ(count(b, 'r'), 2u) << "each long of the loop is read once";
    b.clear_log();
    b.run(200);
    EXPECT_TRUE(b.log.empty());
    // The same code in user mode has other tags.
    b.cpu.set_sr(0x0000);
    b.clear_log();
    b.run(200);
    EXPECT_EQ(count(b, 'r'), 2u);
}

TEST(m68ec020_execute, frozen_cache_misses_go_to_program_space) {
    m68ec020_bench b;
    b.place(0x1000, {NOP, NOP, 0x60FA});
    b.start_at(0x1000);
    b.cpu.cacr = 3;
    b.logging = true;
    b.run(100);
    EXPECT_EQ(count(b, 'r'), 0u);
    EXPECT_GT(count(b, 'f'), 10u);
    for (bool v : b.cpu.icache_valid) EXPECT_FALSE(v);
}

TEST(m68ec020_execute, interrupt_above_the_mask_is_taken_at_slice_start) {
    m68ec020_bench b;
    install_handlers(b);
    b.place(0x1000, {NOP, NOP});
    b.start_at(0x1000, 0x2200);
    b.cpu.set_input_line(2, 1);
    b.release_on_ack = false;
    EXPECT_EQ(b.run(1), 2);
    EXPECT_EQ(b.cpu.pc, 0x1002u) << "mask 2 holds level 2 off";
    EXPECT_TRUE(b.acknowledged.empty());

    b.start_at(0x1000, 0x2100);
    const std::uint32_t sp = b.cpu.regs[15];
    EXPECT_EQ(b.run(1), 30);
    EXPECT_EQ(b.acknowledged, std::vector<int>{2});
    EXPECT_EQ(b.cpu.int_mask, 0x200u);
    EXPECT_EQ(b.cpu.pc, handler_addr);
    EXPECT_EQ(b.cpu.regs[15], sp - 8);
    EXPECT_EQ(b.peek16(sp - 8), 0x2100u);
    EXPECT_EQ(b.peek32(sp - 6), 0x1000u);
    EXPECT_EQ(b.peek16(sp - 2), (24u + 2) * 4);
}

TEST(m68ec020_execute, level_seven_is_an_edge) {
    m68ec020_bench b;
    install_handlers(b);
    b.place(0x1000, {NOP, NOP, NOP, NOP});
    b.start_at(0x1000, 0x2700);
    b.release_on_ack = false;
    b.cpu.set_input_line(7, 1);
    b.run(1);
    EXPECT_EQ(b.cpu.pc, handler_addr);
    b.start_at(0x1000, 0x2700);
    b.run(1);
    EXPECT_EQ(b.cpu.pc, 0x1002u) << "a level that stays at 7 is not taken again";
    b.cpu.set_input_line(7, 0);
    b.cpu.set_input_line(7, 1);
    b.run(1);
    EXPECT_EQ(b.cpu.pc, handler_addr);
}

TEST(m68ec020_execute, interrupt_on_the_master_stack_leaves_a_throwaway_frame) {
    m68ec020_bench b;
    install_handlers(b);
    b.place(0x1000, {NOP});
    b.start_at(0x1000, 0x3000);  // S and M: A7 is the MSP
    b.cpu.regs[15] = 0x9000;
    b.cpu.sp_bank[4] = 0x8000;
    b.cpu.set_input_line(3, 1);
    b.run(1);
    EXPECT_EQ(b.cpu.flag_m, 0u);
    EXPECT_EQ(b.cpu.regs[15], 0x8000u - 8);
    EXPECT_EQ(b.cpu.sp_bank[6], 0x9000u - 8);
    EXPECT_EQ(b.peek16(0x9000 - 8), 0x3000u);
    EXPECT_EQ(b.peek16(0x9000 - 2), 27u * 4);
    EXPECT_EQ(b.peek16(0x8000 - 8), 0x3000u | 0x2000u);
    EXPECT_EQ(b.peek32(0x8000 - 6), 0x1000u);
    EXPECT_EQ(b.peek16(0x8000 - 2), 0x1000u | 27u * 4);
}

TEST(m68ec020_execute, empty_autovector_uses_the_uninitialised_vector) {
    m68ec020_bench b;
    install_handlers(b);
    b.set_vector(26, 0);
    b.set_vector(15, 0x6100);
    b.place(0x6100, {0x4E72, 0x2700});
    b.place(0x1000, {NOP});
    b.start_at(0x1000, 0x2000);
    b.cpu.set_input_line(2, 1);
    b.run(1);
    EXPECT_EQ(b.cpu.pc, 0x6100u);
    EXPECT_EQ(b.peek16(b.cpu.regs[15] + 6), 26u * 4);
}

// The vectors are read through VBR, the uninitialised vector's too; the long at the
// same offset from 0 is a decoy that only a read without VBR would reach.
TEST(m68ec020_execute, autovector_and_its_uninitialised_fallback_are_read_through_vbr) {
    struct vbr_row {
        const char* what;
        std::uint32_t vbr;
        std::uint32_t autovector;  // the level-2 entry under VBR (0: empty)
        std::uint32_t pc;          // where the interrupt goes
    };
    const vbr_row rows[] = {
        {"VBR 0, empty autovector", 0, 0, 0x6100},
        {"VBR 0x20000, empty autovector", 0x20000, 0, 0x6100},
        {"VBR 0x20000, autovector set", 0x20000, 0x6300, 0x6300},
        {"VBR 0x20004, empty autovector", 0x20004, 0, 0x6100},
    };
    for (const vbr_row& row : rows) {
        SCOPED_TRACE(row.what);
        m68ec020_bench b;
        b.poke32(26 * 4, 0x6200);  // decoys below a VBR that is not 0
        b.poke32(15 * 4, 0x6200);
        b.poke32(row.vbr + 26 * 4, row.autovector);
        b.poke32(row.vbr + 15 * 4, 0x6100);
        for (std::uint32_t at : {0x6100u, 0x6200u, 0x6300u}) b.place(at, {0x4E72, 0x2700});
        b.place(0x1000, {NOP});
        b.start_at(0x1000, 0x2000);
        b.cpu.vbr = row.vbr;
        b.cpu.set_input_line(2, 1);
        EXPECT_EQ(b.run(1), 30);
        EXPECT_EQ(b.cpu.pc, row.pc);
        EXPECT_EQ(b.peek16(b.cpu.regs[15] + 6), 26u * 4) << "the frame names the autovector";
    }
}

// An interrupt taken while M is set leaves a format-0 frame on the master stack and a
// throwaway frame on the interrupt stack whose SR has S set, also from user mode.
TEST(m68ec020_execute, throwaway_frame_stacks_the_status_register_with_s_set) {
    struct master_row {
        const char* what;
        std::uint32_t sr;        // SR before the interrupt
        std::uint32_t frame_sr;  // the SR of the format-0 frame on the master stack
        std::uint32_t throwaway_sr;
    };
    const master_row rows[] = {
        {"supervisor, M set", 0x3000, 0x3000, 0x3000},
        {"user mode, M set", 0x1000, 0x1000, 0x3000},
        {"user mode, M set, flags", 0x101F, 0x101F, 0x301F},
    };
    for (const master_row& row : rows) {
        SCOPED_TRACE(row.what);
        m68ec020_bench b;
        install_handlers(b);
        b.place(0x1000, {NOP});
        b.start_at(0x1000, row.sr, 0x8000, 0x7000);
        b.cpu.sp_bank[6] = 0x9000;
        if (row.sr & 0x2000) b.cpu.regs[15] = 0x9000;
        b.cpu.sp_bank[4] = 0x8000;
        b.cpu.set_input_line(3, 1);
        b.run(1);
        EXPECT_EQ(b.cpu.regs[15], 0x8000u - 8);
        EXPECT_EQ(b.cpu.sp_bank[6], 0x9000u - 8);
        EXPECT_EQ(b.peek16(0x9000 - 8), row.frame_sr);
        EXPECT_EQ(b.peek16(0x9000 - 2), 27u * 4);
        EXPECT_EQ(b.peek16(0x8000 - 8), row.throwaway_sr);
        EXPECT_EQ(b.peek32(0x8000 - 6), 0x1000u);
        EXPECT_EQ(b.peek16(0x8000 - 2), 0x1000u | 27u * 4);
        if (!(row.sr & 0x2000)) {
            EXPECT_EQ(b.cpu.sp_bank[0], 0x7000u) << "the user stack pointer is banked";
        }
    }
}

TEST(m68ec020_execute, branch_to_odd_address_raises_address_error_at_the_fetch) {
    m68ec020_bench b;
    install_handlers(b);
    // BRA.w +0x0FFF (to 0x2001)
    b.place(0x1000, {0x6000, 0x0FFF});
    b.start_at(0x1000);
    const std::uint32_t sp = b.cpu.regs[15];
    EXPECT_EQ(b.run(1), 10);
    EXPECT_EQ(b.cpu.pc, 0x2001u);
    EXPECT_EQ(b.run(1), 50 - 10);
    EXPECT_EQ(b.cpu.pc, handler_addr);
    EXPECT_EQ(b.cpu.regs[15], sp - 92);
    EXPECT_EQ(b.peek16(sp - 92), 0x2700u);
    EXPECT_EQ(b.peek32(sp - 90), 0x2001u);
    EXPECT_EQ(b.peek16(sp - 86), 0xB00Cu);
    EXPECT_EQ(b.peek16(sp - 82), 0x0100u);
    EXPECT_EQ(b.cpu.fault_address, 0x2001u);
    EXPECT_EQ(b.cpu.run_mode, 2u);
    // Every other word of the 92-byte frame is zero (fault address included).
    for (std::uint32_t off = 8; off < 92; off += 2)
        if (off != 10) {
            EXPECT_EQ(b.peek16(sp - 92 + off), 0u) << "offset " << off;
        }
}

TEST(m68ec020_execute, a_line_raised_inside_a_slice_waits_for_the_next_one) {
    m68ec020_bench b;
    install_handlers(b);
    // ST $5000.l, then NOPs; the store raises level 3 as a device would.
    b.place(0x1000, {0x50F9, 0x0000, 0x5000, NOP, NOP, NOP, NOP, NOP, NOP, NOP});
    b.write_hook = [](m68ec020_bench& bench, std::uint32_t address, std::uint32_t, std::uint32_t) {
        if (address == 0x5000) bench.cpu.set_input_line(3, 1);
    };
    b.start_at(0x1000, 0x2000);
    b.run(10 + 3 * 2);
    EXPECT_EQ(b.cpu.pc, 0x100Cu) << "the slice ran on past the store";
    EXPECT_EQ(b.run(1), 30);
    EXPECT_EQ(b.cpu.pc, handler_addr);
}

TEST(m68ec020_execute, odd_address_error_vector_ends_every_slice) {
    m68ec020_bench b;
    install_handlers(b);
    b.set_vector(3, 0x7001);
    b.place(0x1000, {0x4EF9, 0x0000, 0x2001});  // JMP 0x2001 (base 4)
    b.start_at(0x1000, 0x2700, 0x80000);
    EXPECT_EQ(b.run(1), 4);
    // The first fault gives back the JMP's base cycles; each repetition costs
    // a full exception, so the slice always ends.
    EXPECT_EQ(b.run(1), 50 - 4);
    EXPECT_EQ(b.cpu.pc, 0x7001u);
    EXPECT_EQ(b.run(1), 50);
    EXPECT_EQ(b.run(500), 500);
}

TEST(m68ec020_execute, trace_on_every_instruction_with_t1) {
    m68ec020_bench b;
    install_handlers(b);
    b.place(0x1000, {NOP, NOP});
    b.start_at(0x1000, 0xA700);
    const std::uint32_t sp = b.cpu.regs[15];
    EXPECT_EQ(b.step(), 2 + 25);
    EXPECT_EQ(b.cpu.pc, handler_addr);
    EXPECT_EQ(b.cpu.regs[15], sp - 12);
    EXPECT_EQ(b.peek16(sp - 12), 0xA700u);
    EXPECT_EQ(b.peek32(sp - 10), 0x1002u);
    EXPECT_EQ(b.peek16(sp - 6), 0x2024u);
    EXPECT_EQ(b.peek32(sp - 4), 0x1000u);
    EXPECT_EQ(b.cpu.flag_t1, 0u);
}

TEST(m68ec020_execute, t0_traces_only_marked_instructions) {
    m68ec020_bench b;
    install_handlers(b);
    b.place(0x1000, {0x4E56, 0xFFF0, NOP});  // LINK A6,#-16; NOP
    b.start_at(0x1000, 0x6700);
    EXPECT_EQ(b.step(), 5);
    EXPECT_EQ(b.cpu.pc, 0x1004u);
    EXPECT_EQ(b.step(), 2 + 25);
    EXPECT_EQ(b.cpu.pc, handler_addr);
}

struct replaced_case {
    const char* what;
    std::uint32_t opcode;
    std::uint32_t vector;
};

TEST(m68ec020_execute, exceptions_that_replace_their_instruction_cost_twenty) {
    const replaced_case cases[] = {
        {"ILLEGAL", 0x4AFC, 4}, {"unassigned", 0x4AFA, 4}, {"MOVEQ-like", 0x7100, 4},
        {"BKPT #3", 0x484B, 4}, {"line 1010", 0xA000, 10}, {"line 1111", 0xF800, 11},
        {"FPU", 0xF200, 11},    {"PMMU", 0xF010, 11},
    };
    for (const replaced_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        install_handlers(b);
        b.place(0x1000, {t.opcode, NOP});
        b.start_at(0x1000);
        const std::uint32_t sp = b.cpu.regs[15];
        EXPECT_EQ(b.step(), 20);
        EXPECT_EQ(b.cpu.pc, handler_addr);
        EXPECT_EQ(b.cpu.regs[15], sp - 8);
        EXPECT_EQ(b.peek32(sp - 6), 0x1000u);
        EXPECT_EQ(b.peek16(sp - 2), t.vector * 4);
    }
}

TEST(m68ec020_execute, stop_ends_the_slice_until_an_interrupt) {
    m68ec020_bench b;
    install_handlers(b);
    b.place(0x1000, {0x4E72, 0x2000, NOP});
    b.start_at(0x1000);
    EXPECT_EQ(b.run(100), 108);
    EXPECT_EQ(b.cpu.stop_state, 1u);
    EXPECT_EQ(b.cpu.cycles, -8);
    EXPECT_EQ(b.run(100), 100);
    EXPECT_EQ(b.cpu.cycles, 0);
    EXPECT_EQ(b.cpu.pc, 0x1004u);
    b.cpu.set_input_line(3, 1);
    b.run(100);
    EXPECT_EQ(b.cpu.stop_state, 1u) << "stopped again at the handler's STOP";
    EXPECT_EQ(b.peek32(b.cpu.regs[15] + 2), 0x1004u) << "returns after the STOP";
}

TEST(m68ec020_execute, reset_from_inside_a_slice_ends_it) {
    m68ec020_bench b;
    b.place(0x1000, {NOP, NOP});
    b.start_at(0x1000);
    b.cpu.cycles = 50;
    b.cpu.reset();
    EXPECT_EQ(b.cpu.cycles, 0);
    EXPECT_EQ(b.cpu.reset_cycles, 4);
}

}  // namespace
