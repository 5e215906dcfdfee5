// A small fixture for the flow-control family's tests: one instruction placed at
// 0x1000 on the bench, with the registers of the state tables (D0-D7 0, A0-A6
// 0x3000 + 0x100 n, USP 0x4000, SSP 0x5000, sr 0x2700) unless a test sets others.
#pragma once
#include <cstdint>
#include <vector>

#include "bench_bus.h"

namespace m68k_bench {

struct flow_bench {
    bench b;
    m68000_device& cpu() { return *b.cpu; }

    // Memory cleared, the default registers, `words` at `pc`; the caller then
    // changes what it needs and calls run().
    void place(const std::vector<uint16_t>& words, uint32_t pc = 0x1000) {
        b.reset();
        m68000_device& c = cpu();
        for (int i = 0; i < 8; i++) c.regs[i] = 0;
        for (int i = 0; i < 7; i++) c.regs[8 + i] = 0x3000 + 0x100 * uint32_t(i);
        c.regs[15] = 0x4000;
        c.regs[16] = 0x5000;
        c.sr = 0x2700;
        for (size_t i = 0; i < words.size(); i++) b.poke_word(pc + 2 * uint32_t(i), words[i]);
        at = pc;
    }
    // Runs the placed instruction (and the exceptions it raises) to the next boundary.
    bench::outcome run(int32_t budget = 1 << 20) {
        m68000_device& c = cpu();
        c.alu_flags = c.sr & 0x1F;
        b.boundary_at(at);
        bench::slicing how;
        how.budget = budget;
        return b.run_instruction(how);
    }
    // An address register as the instruction will see it: A7 is the stack pointer
    // that sr selects.
    uint32_t& a(int n) {
        m68000_device& c = cpu();
        return n == 7 ? c.regs[(c.sr & 0x2000) ? 16 : 15] : c.regs[8 + n];
    }
    uint32_t& d(int n) { return cpu().regs[n]; }
    uint32_t peek_long(uint32_t addr) const { return uint32_t(b.peek_word(addr)) << 16 | b.peek_word(addr + 2); }
    // The accesses of the run other than program reads.
    std::vector<bus_access> data_accesses() const {
        std::vector<bus_access> v;
        for (const bus_access& x : b.log)
            if ((x.status & 3) != 2) v.push_back(x);
        return v;
    }
    // The address of the next instruction to run (pc is its opcode's address + 2).
    uint32_t next_pc() { return cpu().pc - 2; }

    uint32_t at = 0x1000;
};

}  // namespace m68k_bench
