// A small fixture for the arithmetic tests (OR, SBCD, DIVU, DIVS, ADD, SUB, ADDA,
// SUBA, ADDX, SUBX): an instruction placed at 0x1000 on the test bench, run whole
// through the run loop, or in slices of a chosen budget with a save and a load into
// another device at every split.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "bench_bus.h"
#include "reference_cases.h"

namespace m68k_arith_test {

constexpr uint32_t code = 0x1000;

class arith_fixture : public ::testing::Test {
protected:
    m68k_bench::bench b;

    m68000_device& cpu() { return *b.cpu; }

    // The words at 0x1000 (the opcode first), supervisor mode with the given status
    // register, the stack pointers at 0x4000 (user) and 0x5000 (supervisor), the
    // other registers zero, and the core at the boundary before the opcode.
    void place(std::initializer_list<uint16_t> words, uint16_t sr = 0x2700) {
        b.reset();
        uint32_t a = code;
        for (uint16_t w : words) {
            b.poke_word(a, w);
            a += 2;
        }
        m68000_device& c = cpu();
        c.regs[15] = 0x4000;
        c.regs[16] = 0x5000;
        c.sr = sr;
        c.alu_flags = sr & 0x1F;
        b.boundary_at(code);
    }
    // Re-decode after registers or memory changed behind place().
    void boundary() { b.boundary_at(code); }

    // The whole instruction (and any exception it raises) in one budget.
    m68k_bench::bench::outcome run(int32_t budget = 1 << 20, bool save_load = false) {
        m68k_bench::bench::slicing how;
        how.budget = budget;
        how.save_load = save_load;
        return b.run_instruction(how);
    }

    // One call of the current state's full handler (substate 0) or partial handler,
    // with `budget` cycles; returns the cycles left.
    int32_t call(int32_t budget) {
        m68000_device& c = cpu();
        c.cycles = budget;
        if (c.substate == 0) {
            if (c.state > state_trace) c.opcode = c.ird;  // as the run loop does
            c.full_handlers[c.state](c);
        } else {
            c.partial_handlers[c.state](c);
        }
        return c.cycles;
    }

    // Everything a run leaves: registers, pc, accesses, memory, cycles, state block.
    m68k_bench::case_run snapshot(const m68k_bench::bench::outcome& o) const {
        m68k_bench::case_run r;
        r.outcome = o;
        const m68000_device& c = *b.cpu;
        for (int i = 0; i < 17; i++) r.final[i] = c.regs[i];
        r.final[17] = c.sr;
        r.final[18] = c.pc;
        r.log = b.log;
        r.memory = b.memory;
        r.state_block = b.state_block();
        return r;
    }

    // Runs the instruction that `setup` places whole, then in slices of every budget
    // from 1 cycle to its length, with and without a save and a load into another
    // device at each split. Empty when every sliced run equals the whole one (bus
    // traffic and timing, registers, memory, cycles and the state block); otherwise
    // the first difference.
    template <class Setup>
    std::string split_sweep(Setup setup) {
        setup();
        const m68k_bench::case_run whole = snapshot(run());
        for (int32_t budget = 1; budget <= whole.outcome.cycles; budget++)
            for (bool save_load : {false, true}) {
                setup();
                const std::string why = m68k_bench::compare_runs(whole, snapshot(run(budget, save_load)));
                if (!why.empty())
                    return "slices of " + std::to_string(budget) + (save_load ? " with save and load" : "") + ":" + why;
            }
        return {};
    }
};

}  // namespace m68k_arith_test
