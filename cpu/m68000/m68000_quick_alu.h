// The arithmetic of ADDQ and SUBQ as pure functions: the byte and word add or
// subtract of the quick value, the high half of a long taken with the low half's
// carry or borrow, and the two ways the flags reach the status register. No bus and
// no device state.
//
// A step's result is the 16-bit word the ALU leaves and its flags in the alu_flags
// layout (C 0x01, V 0x02, Z 0x04, N 0x08, X 0x10; X always equal to C).
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000_word_alu.h"

namespace m68k_quick_alu {

using m68k_word_alu::step;

// d + q or d - q on the low Size bytes (1 or 2). The flags are those of the size; a
// byte step leaves the 16-bit sum or difference of the two zero-extended bytes, so
// its carry or borrow shows in bits 8-15 (0xFF + 8 leaves 0x0107, 0 - 1 leaves
// 0xFFFF).
template <bool Sub, int Size>
constexpr step low(uint32_t d, uint32_t q) {
    static_assert(Size == 1 || Size == 2, "a step is a byte or a word");
    const uint32_t m = m68k_alu::mask<Size>();
    const m68k_alu::result r = Sub ? m68k_alu::sub<Size>(q, d) : m68k_alu::add<Size>(q, d);
    const uint32_t wide = Sub ? (d & m) - (q & m) : (d & m) + (q & m);
    return {uint16_t(wide), r.flags};
}

// The high half of a long: h + k + c or h - k - c, c being bit 0 (C) of the low
// half's flags; word flags of the high half alone.
template <bool Sub>
constexpr step high(uint32_t h, uint32_t k, uint16_t low_flags) {
    const uint32_t c = low_flags & 0x01;
    const m68k_alu::result r = Sub ? m68k_alu::sub<2>(k, h, c) : m68k_alu::add<2>(k, h, c);
    return {uint16_t(r.value), r.flags};
}

// A byte, word or low half puts all five flags into the status register
// (transfer_xnzvc); the high half X, N, V and C, with Z set only when the low half
// (whose Z the status register holds) and the high half are both zero
// (transfer_xnvc_keep_z).
using m68k_word_alu::transfer_xnvc_keep_z;
using m68k_word_alu::transfer_xnzvc;

}  // namespace m68k_quick_alu
