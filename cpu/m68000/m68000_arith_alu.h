// Pure ALU rules of OR, ADD, SUB, ADDX, SUBX and SBCD: how their condition codes
// reach the status register, and the packed-decimal subtraction. No bus and no
// device state; flags use the alu_flags layout (C 0x01, V 0x02, Z 0x04, N 0x08,
// X 0x10), status-register values are the whole 16-bit word.
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000_word_alu.h"

namespace m68k_arith_alu {

// OR (and every logical result) replaces N, Z, V and C (transfer_nzvc); ADD and SUB
// all five flags (transfer_xnzvc); ADDX, SUBX and SBCD, and the high half of a 32-bit
// ADD or SUB (whose low half's Z is then in sr), X, N, V and C with Z only ever
// cleared (transfer_xnvc_keep_z).
using m68k_word_alu::transfer_nzvc;
using m68k_word_alu::transfer_xnvc_keep_z;
using m68k_word_alu::transfer_xnzvc;

// The high half of a 32-bit logical result: N from the high half, Z kept only when
// the high half is zero too (the low half's Z is in sr), V and C cleared.
constexpr uint16_t logic_high_sr(uint16_t sr, uint16_t high_flags) {
    return uint16_t((sr & 0xFFF0) | (high_flags & 0x08) | (sr & high_flags & 0x04));
}

// SBCD: d - s - x on two packed-decimal bytes. Digits above 9 are not rejected; they
// go through the same arithmetic. `value` is the corrected difference as 16 bits
// (its low byte the result), `flags` its five flags (Z when the result byte is 0).
struct bcd_result {
    uint16_t value;
    uint16_t flags;
};
constexpr bcd_result sbcd(uint32_t d, uint32_t s, uint32_t x) {
    d &= 0xFF;
    s &= 0xFF;
    x &= 1;
    // Two's-complement arithmetic modulo 2^32: the bits looked at (4, 7, 8, 9) are
    // those of the signed difference.
    const uint32_t diff = d - s - x;
    const uint32_t low = (d & 0x0F) - (s & 0x0F) - x;
    const uint32_t low_correction = (low & 0x10) ? 6u : 0u;
    const uint32_t high_correction = (diff & 0x100) ? 0x60u : 0u;  // decided before the low digit's correction
    const uint32_t res = diff - low_correction - high_correction;
    const uint32_t byte = res & 0xFF;
    uint16_t flags = 0;
    if (res & 0x300) flags |= 0x11;
    if (byte & 0x80) flags |= 0x08;
    if (byte == 0) flags |= 0x04;
    if ((diff & 0x80) && !(byte & 0x80)) flags |= 0x02;
    return {uint16_t(res & 0xFFFF), flags};
}

}  // namespace m68k_arith_alu
