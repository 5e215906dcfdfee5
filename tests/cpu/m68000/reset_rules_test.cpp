// reset() and start() wherever the board may call them: with a state split behind
// each kind of access (word and byte reads and writes, both halves of a long, the
// prefetch, the acknowledge, the stack writes of a trap, of an exception and of an
// address error, the reset exception's own reads), with a debt from the slice before,
// with a trace or an interrupt pending, in STOP's loop and halted. Either way the
// split state is abandoned: the next slice runs the reset exception from its first
// step (six reads, 34 cycles, the stack pointer and pc from the vectors), reset keeps
// the registers, sr (but for the exception's own change), next_state and the input
// lines, and start clears them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interface_rules.h"

using namespace m68k_bench;

namespace {

constexpr uint32_t at = 0x1000;
constexpr uint32_t reset_ssp = 0x00012000;
constexpr uint32_t reset_pc = 0x400;

struct split_row {
    const char* name;
    std::vector<uint16_t> words;  // at `at`
    size_t accesses;              // the split comes behind this many accesses (0: none)
    std::function<void(bench&)> setup = nullptr;
    int64_t before = 0;           // without a split: cycles run first
};

void lay_out(bench& b, const split_row& row) {
    b.reset();
    b.poke_long(0, reset_ssp);
    b.poke_long(4, reset_pc);
    nops(b, reset_pc, 0x20);
    nops(b, at, 0x40);
    for (size_t i = 0; i < row.words.size(); i++) b.poke_word(at + 2 * uint32_t(i), row.words[i]);
    for (uint32_t v = 8; v < 0x100; v += 4) b.poke_long(v, 0x5000);
    b.poke_long(0x100, 0x5000);
    b.poke_word(0xFFFFFC, 0x0040);
    nops(b, 0x5000, 0x20);
    b.poke_word(0x8000, 0x2000);  // an RTE's frame
    b.poke_long(0x8002, 0x2000);
    m68000_device& c = *b.cpu;
    c.sr = 0x2015;
    c.alu_flags = 0x15;
    for (int i = 0; i < 8; i++) c.regs[i] = 0x11111111u * uint32_t(i + 1);
    c.regs[8] = 0x3000;
    c.regs[9] = 0x3101;
    c.regs[15] = 0x4000;
    c.regs[16] = 0x8000;
    b.boundary_at(at);
    if (row.setup) row.setup(b);
}

std::vector<split_row> rows() {
    auto state = [](uint16_t s) { return [s](bench& b) { b.cpu->state = s; }; };
    return {
        {"MOVE.W (A0),D0 behind its word read", {0x3010}, 1},
        {"MOVE.B (A0)+,D0 behind its byte read", {0x1018}, 1},
        {"MOVE.L (A0),D0 behind its first half", {0x2010}, 1},
        {"MOVE.W D0,(A0) behind its word write", {0x3080}, 1},
        {"MOVE.B D0,(A1) behind its byte write", {0x1280}, 1},
        {"MOVE.L D0,-(A0) behind the first of its writes", {0x2100}, 1},
        {"MOVEM.L D0-D7,-(A7) halfway through its stores", {0x48E7, 0xFF00}, 9},
        {"NOP behind its prefetch", {0x4E71}, 1},
        {"RTE behind the read of the new pc's low word", {0x4E73}, 3},
        {"RESET behind its prefetch", {0x4E70}, 1},
        {"TRAP #0 behind its first stack write", {0x4E40}, 1},
        {"ILLEGAL behind its first stack write", {0x4AFC}, 1},
        {"an address error behind its first stack write", {0x3010}, 2,
         [](bench& b) { b.cpu->regs[8] = 0x3001; }},
        {"the interrupt behind its acknowledge", {0x4E71}, 3,
         [](bench& b) {
             b.cpu->sr = 0x2015;
             b.cpu->set_input_line(6, 1);
         }},
        {"NOP with a trace pending, behind its prefetch", {0x4E71}, 1,
         [](bench& b) {
             b.cpu->sr = 0xA715;
             b.cpu->next_state = 5;
         }},
        {"NOP with level 7 latched, behind its prefetch", {0x4E71}, 1,
         [](bench& b) {
             b.cpu->sr = 0x2715;
             b.cpu->set_input_line(7, 1);
             b.cpu->set_input_line(7, 0);
             b.cpu->next_state = 0;
         }},
        {"the reset exception behind its second read", {0x4E71}, 2, state(state_reset_exception)},
        {"an instruction boundary", {0x4E71}, 0},
        {"STOP in its loop", {0x4E72, 0x2015}, 0, nullptr, 12},
        {"halted", {0x4E71}, 0, state(state_halted), 40},
    };
}

// Runs a row up to its split (or its first cycles): in one slice that ends right
// behind the access, or in slices of one cycle, which leave the split's debt owed.
void run_to_split(bench& b, const split_row& row, bool with_debt) {
    m68000_device& c = *b.cpu;
    if (row.accesses == 0) {
        b.run_cycles(row.before, 4);
        return;
    }
    // The cycle at which the access ends, from a run in slices of one.
    int64_t given = 0;
    while (b.log.size() < row.accesses && given < 2000) {
        c.cycles = 1;
        c.run();
        given++;
    }
    ASSERT_EQ(b.log.size(), row.accesses);
    if (with_debt) {
        // The slice of one cycle ended inside the access: the rest of it is owed.
        EXPECT_GT(c.cycles_owed, 0) << "no debt at the split";
        return;
    }
    const int64_t ends = given + c.cycles_owed;
    lay_out(b, row);
    c.cycles = int32_t(ends);
    c.run();
    ASSERT_EQ(b.log.size(), row.accesses);
    EXPECT_EQ(c.cycles_owed, 0);
}

// The registers reset keeps: D0-D7, A0-A6 and the user stack pointer.
std::vector<uint32_t> kept_registers(const m68000_device& c) { return std::vector<uint32_t>(c.regs, c.regs + 16); }

}  // namespace

TEST(ResetRules, ResetAndStartAbandonWhateverTheCoreWasInForTheResetException) {
    bench b;
    for (const split_row& row : rows())
        for (bool with_debt : {false, true})
            for (bool full_start : {false, true}) {
                if (with_debt && row.accesses == 0) continue;
                SCOPED_TRACE(std::string(row.name) + (with_debt ? ", with a debt" : "") +
                             (full_start ? ", start" : ", reset"));
                lay_out(b, row);
                run_to_split(b, row, with_debt);
                if (::testing::Test::HasFatalFailure()) return;
                m68000_device& c = *b.cpu;
                if (row.accesses) {
                    ASSERT_NE(c.substate, 0) << "split";
                }
                const std::vector<uint32_t> regs = kept_registers(c);
                const uint16_t sr = c.sr;
                const uint32_t next = c.next_state, lines = c.input_lines, latch = c.level7_latch, pc = c.pc;
                const int32_t cycles = c.cycles;
                c.reserved_bytes[3] = 0x5A;
                if (full_start) {
                    c.start();
                } else {
                    c.reset();
                    // What reset itself changes, and what it keeps.
                    EXPECT_EQ(c.state, state_reset_exception);
                    EXPECT_EQ(c.substate, 0);
                    EXPECT_EQ(c.cycles_owed, 0);
                    EXPECT_EQ(c.slice_end_request, 0u);
                    EXPECT_EQ(c.slice_end_cycles, 0);
                    EXPECT_EQ(c.sp_index, (sr & 0x2000) ? 16u : 15u);
                    EXPECT_EQ(kept_registers(c), regs);
                    EXPECT_EQ(c.sr, sr);
                    EXPECT_EQ(c.next_state, next);
                    EXPECT_EQ(c.input_lines, lines);
                    EXPECT_EQ(c.pc, pc);
                    EXPECT_EQ(c.cycles, cycles);
                }
                for (uint8_t r : c.reserved_bytes) EXPECT_EQ(r, 0);
                // The next slice: the reset exception from its first step, 34 cycles.
                const size_t from = b.log.size();
                c.cycles = 34;
                c.run();
                EXPECT_EQ(c.cycles, 0);
                EXPECT_EQ(c.cycles_owed, 0) << "34 cycles exactly";
                const uint32_t want_address[] = {0, 2, 4, 6, reset_pc, reset_pc + 2};
                const uint16_t want_status[] = {0x3A, 0x3A, 0x3A, 0x3A, 0x3A, 0x1A};
                ASSERT_EQ(b.log.size() - from, 6u);
                for (size_t i = 0; i < 6; i++) {
                    EXPECT_FALSE(b.log[from + i].write) << i;
                    EXPECT_EQ(b.log[from + i].address, want_address[i]) << i;
                    EXPECT_EQ(b.log[from + i].status, want_status[i]) << i;
                }
                EXPECT_EQ(c.regs[16], reset_ssp);
                EXPECT_EQ(c.sp_index, 16u);
                EXPECT_EQ(c.pc, reset_pc + 2);
                EXPECT_EQ(c.prefetch_addr, reset_pc + 4);
                EXPECT_EQ(c.ird, 0x4E71);
                // The last read left the slice at exactly 0: the exception is split behind
                // it, and the next slice resumes it with the state choice and goes on.
                EXPECT_EQ(c.state, state_reset_exception);
                EXPECT_EQ(c.substate, 12);
                c.cycles = 1;
                c.run();
                if (full_start) {
                    EXPECT_EQ(kept_registers(c), std::vector<uint32_t>(16, 0));
                    EXPECT_EQ(c.sr, 0x2700);
                    EXPECT_EQ(c.input_lines, 0u);
                    EXPECT_EQ(c.state, state_nop);
                } else {
                    EXPECT_EQ(kept_registers(c), regs);
                    EXPECT_EQ(c.sr, (sr & 0x5FFF) | 0x2700);
                    EXPECT_EQ(c.input_lines, lines);
                    // No trace follows a reset; only the level-7 latch gets through mask 7.
                    EXPECT_EQ(c.state, latch ? state_interrupt : state_nop);
                }
            }
}

// A bus error asked for and not yet served, then a reset or a start: the request goes.
TEST(ResetRules, AnUnservedSliceEndRequestDoesNotOutliveAResetOrAStart) {
    for (bool full_start : {false, true}) {
        SCOPED_TRACE(full_start ? "start" : "reset");
        bench b;
        b.poke_long(0, reset_ssp);
        b.poke_long(4, reset_pc);
        nops(b, reset_pc, 0x20);
        m68000_device& c = *b.cpu;
        c.cycles = 20;
        EXPECT_EQ(c.request_at_slice_end(1), 20);
        EXPECT_EQ(c.cycles, 0);
        EXPECT_EQ(c.slice_end_cycles, 20);
        if (full_start) c.start();
        else c.reset();
        EXPECT_EQ(c.slice_end_request, 0u);
        EXPECT_EQ(c.slice_end_cycles, 0);
        c.cycles = 35;
        c.run();
        ASSERT_EQ(b.log.size(), 7u);
        EXPECT_EQ(b.log[0].status, 0x3A) << "the reset exception, not the bus error";
        EXPECT_EQ(c.state, state_nop);
    }
}
