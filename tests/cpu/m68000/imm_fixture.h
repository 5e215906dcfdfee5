// The fixture of the immediate-operand tests: the shared single-instruction fixture
// with a long read and a run of a state to its end in slices; and the opcodes of the
// family with the expected result of each operation.
#pragma once
#include "instruction_fixture.h"

namespace m68k_imm_test {

constexpr uint32_t code = m68k_bench::instruction_address;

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

class imm_fixture : public m68k_bench::instruction_fixture {
protected:
    uint32_t peek_long(uint32_t a) const { return uint32_t(b.peek_word(a)) << 16 | b.peek_word(a + 2); }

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
