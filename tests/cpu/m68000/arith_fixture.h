// The fixture of the arithmetic tests (OR, SBCD, DIVU, DIVS, ADD, SUB, ADDA, SUBA,
// ADDX, SUBX): the shared single-instruction fixture, and a sweep that runs an
// instruction in slices of every budget, with and without a save and a load into
// another device at every split, against its whole run.
#pragma once
#include <string>

#include "instruction_fixture.h"
#include "reference_cases.h"

namespace m68k_arith_test {

constexpr uint32_t code = m68k_bench::instruction_address;

class arith_fixture : public m68k_bench::instruction_fixture {
protected:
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
