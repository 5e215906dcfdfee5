// The ALU of the single-operand instructions and of Scc/DBcc as pure functions:
// negation with a borrow in, complement, decimal negation, the operand tests, the
// three ways flags reach the status register, and the value that a condition test
// leaves in the micro-branch latch. No bus and no device state.
//
// Operations work in steps of at most 16 bits (a long is a low and a high step);
// a step's result is the 16-bit word the ALU leaves, its flags use the alu_flags
// layout (C 0x01, V 0x02, Z 0x04, N 0x08, X 0x10).
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000_word_alu.h"

namespace m68k_unary_alu {

using m68k_word_alu::step;

// 0 - op - borrow on a byte or word (op taken at the size): the word the ALU leaves
// is the 16-bit difference of the zero-extended operand; X and C are the borrow out,
// V is set when op and the result are both negative.
template <int Size>
constexpr step negate(uint32_t op, uint32_t borrow) {
    op &= m68k_alu::mask<Size>();
    const m68k_alu::result r = m68k_alu::sub<Size>(op, 0, borrow & 1);
    return {uint16_t(0u - op - (borrow & 1)), r.flags};
}

// Ones' complement of a byte or word: N and Z of the result, nothing else; a byte
// result stands in bits 0-7 with bits 8-15 clear.
template <int Size>
constexpr step complement(uint32_t op) {
    const uint32_t r = (op ^ m68k_alu::mask<Size>()) & m68k_alu::mask<Size>();
    return {uint16_t(r), m68k_alu::nz<Size>(r)};
}

// Decimal negate with extend of the byte s: 0 - s - x with both digits corrected.
// Digits above 9 are not rejected; they pass through the same correction.
constexpr step negate_decimal(uint32_t s, uint32_t x) {
    s &= 0xFF;
    x &= 1;
    const uint32_t d = 0u - s - x;
    uint32_t r = d;
    if (((s & 0x0F) + x) != 0) r -= 6;
    if (d & 0x100) r -= 0x60;
    const uint32_t byte = r & 0xFF;
    uint16_t flags;
    if (s + x == 0) flags = 0x04;
    else if (byte == 0) flags = 0x15;
    else if (byte & 0x80) flags = 0x19;
    else flags = uint16_t((d & 0x80) ? 0x13 : 0x11);
    return {uint16_t(r), flags};
}

// The flags of an operand test: X from the status register, Z or N of the value at
// the size (a byte's low 8 bits, a word's 16).
template <int Size>
constexpr uint16_t test(uint32_t v, uint16_t sr) {
    return m68k_word_alu::logic_flags<Size>(v, sr);
}

// The transfers into the status register: all five flags; the four without X; and
// the high-half form, which takes the flags of F from alu_flags and keeps Z only
// when it was set and the step's Z is set (so a long is zero only when both halves
// are, and NEGX and NBCD only ever clear Z).
using m68k_word_alu::transfer_keep_z;
using m68k_word_alu::transfer_nzvc;
using m68k_word_alu::transfer_xnzvc;

// What a condition test leaves in micro_cond: 0 when the condition does not hold;
// when it holds, the flag's own bit for CS, EQ, VS and MI (1, 4, 2, 8) and 1 for
// every other condition. The truth of the condition is the one test shared with the
// branches.
constexpr uint32_t condition_value(uint32_t cc, uint16_t sr) {
    if (!m68k_alu::condition(cc, sr)) return 0;
    switch (cc & 15) {
    case 5: return sr & 0x01;
    case 7: return sr & 0x04;
    case 9: return sr & 0x02;
    case 11: return sr & 0x08;
    default: return 1;
    }
}

}  // namespace m68k_unary_alu
