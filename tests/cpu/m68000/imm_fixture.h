// A small fixture for the immediate-operand tests: an instruction placed at 0x1000 on
// the test bench, run whole through the run loop, or step by step through its full
// and partial handlers with a chosen budget; and the opcodes of the family.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "bench_bus.h"

namespace m68k_imm_test {

constexpr uint32_t code = 0x1000;

enum class op { ori, andi, subi, addi, eori, cmpi };
constexpr op all_ops[] = {op::ori, op::andi, op::subi, op::addi, op::eori, op::cmpi};
inline const char* op_name(op o) {
    static const char* const names[] = {"ORI", "ANDI", "SUBI", "ADDI", "EORI", "CMPI"};
    return names[int(o)];
}
// The opcode of an operation, size (1, 2, 4) and destination mode/register field.
constexpr uint16_t opcode(op o, int size, uint16_t mode_reg) {
    constexpr uint16_t base[] = {0x0000, 0x0200, 0x0400, 0x0600, 0x0A00, 0x0C00};
    return uint16_t(base[int(o)] | (size == 1 ? 0x00 : size == 2 ? 0x40 : 0x80) | mode_reg);
}
constexpr uint32_t size_mask(int size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

// The operation on destination d and immediate s of the size from the flags f, by
// the definitions: a carry is a sum beyond the size, a borrow an immediate above the
// destination, an overflow a signed result out of range; the logic operations and
// CMPI keep X. `result` is what the destination holds afterwards.
struct outcome {
    uint32_t result;
    uint16_t ccr;
    bool carry;  // the carry or borrow out of the top bit
};
inline int64_t signed_value(uint32_t v, int size) {
    return size == 1 ? int64_t(int8_t(v)) : size == 2 ? int64_t(int16_t(v)) : int64_t(int32_t(v));
}
inline outcome expect_operation(op o, int size, uint32_t d, uint32_t s, uint16_t f) {
    const uint64_t m = size_mask(size);
    d = uint32_t(d & m);
    s = uint32_t(s & m);
    const int64_t lo = -int64_t(m / 2) - 1, hi = int64_t(m / 2);
    uint64_t r = 0;
    bool carry = false, overflow = false;
    switch (o) {
    case op::ori: r = d | s; break;
    case op::andi: r = d & s; break;
    case op::eori: r = d ^ s; break;
    case op::addi: {
        r = (uint64_t(d) + s) & m;
        carry = uint64_t(d) + s > m;
        const int64_t v = signed_value(d, size) + signed_value(s, size);
        overflow = v < lo || v > hi;
        break;
    }
    default: {
        r = (uint64_t(d) - s) & m;
        carry = s > d;
        const int64_t v = signed_value(d, size) - signed_value(s, size);
        overflow = v < lo || v > hi;
        break;
    }
    }
    const bool sets_x = o == op::addi || o == op::subi;
    uint16_t ccr = uint16_t(sets_x ? (carry ? 0x10 : 0) : (f & 0x10));
    if (r == 0) ccr |= 0x04;
    if (r & ((m >> 1) + 1)) ccr |= 0x08;
    if (overflow) ccr |= 0x02;
    if (carry) ccr |= 0x01;
    return {o == op::cmpi ? d : uint32_t(r), ccr, carry};
}

class imm_fixture : public ::testing::Test {
protected:
    m68k_bench::bench b;

    m68000_device& cpu() { return *b.cpu; }

    // The words at 0x1000 (the opcode first), the status register given (supervisor by
    // default), the stack pointers at 0x4000 (user) and 0x5000 (supervisor), the other
    // registers zero, and the core at the boundary before the opcode.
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
    uint32_t peek_long(uint32_t a) const { return uint32_t(b.peek_word(a)) << 16 | b.peek_word(a + 2); }

    // Re-decode after the registers changed behind place().
    void boundary() { b.boundary_at(code); }

    // The whole instruction (and any exception it raises) in one budget.
    m68k_bench::bench::outcome run(int32_t budget = 1 << 20) {
        m68k_bench::bench::slicing how;
        how.budget = budget;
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
    // Calls the handlers in slices of `budget` until the state has ended (or entered
    // another state); returns the cycles used.
    int32_t finish(int32_t budget = 1000) {
        const uint16_t s = cpu().state;
        int32_t used = 0;
        for (int i = 0; i < 64; i++) {
            used += budget - call(budget);
            if (cpu().substate == 0 || cpu().state != s) break;
        }
        return used;
    }
};

}  // namespace m68k_imm_test
