// The fixture the single-instruction tests share: an instruction placed at 0x1000 on
// the test bench, run whole through the run loop (optionally in slices with a save
// and a load into another device at every split), or through its full and partial
// handlers one call at a time with a chosen budget. The family fixtures derive from
// it and add their own helpers.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "bench_bus.h"

namespace m68k_bench {

// Where place() puts the instruction.
constexpr uint32_t instruction_address = 0x1000;

class instruction_fixture : public ::testing::Test {
protected:
    bench b;

    m68000_device& cpu() { return *b.cpu; }

    // The words at 0x1000 (the opcode first), the status register given (supervisor
    // mode by default), the stack pointers at 0x4000 (user) and 0x5000 (supervisor),
    // every other register zero, and the core at the boundary before the opcode.
    void place(std::initializer_list<uint16_t> words, uint16_t sr = 0x2700) {
        b.reset();
        uint32_t a = instruction_address;
        for (uint16_t w : words) {
            b.poke_word(a, w);
            a += 2;
        }
        m68000_device& c = cpu();
        c.regs[15] = 0x4000;
        c.regs[16] = 0x5000;
        c.sr = sr;
        c.alu_flags = sr & 0x1F;
        b.boundary_at(instruction_address);
    }
    // Re-decode after registers or memory changed behind place().
    void boundary() { b.boundary_at(instruction_address); }

    // The whole instruction (and any exception it raises) in one budget, or in slices
    // of `budget` with a save and a load into the spare device at every split.
    bench::outcome run(int32_t budget = 1 << 20, bool save_load = false) {
        bench::slicing how;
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

    // The writes in the bus log.
    int writes() const {
        int n = 0;
        for (const bus_access& a : b.log) n += a.write;
        return n;
    }
};

}  // namespace m68k_bench
