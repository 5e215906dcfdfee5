// The sound CPU's ALU as pure functions: results and condition flags, no bus and
// no device state. Flags use the alu_flags layout (C 0x01, V 0x02, Z 0x04, N 0x08,
// X 0x10); `x_in` is the X flag carried through by operations that keep it.
// Sizes are 1, 2 or 4 bytes; operands and results are the low bits of u32 values.
#pragma once
#include <cstdint>

namespace m68k_alu {

struct result {
    uint32_t value;
    uint16_t flags;
};

template <int Size>
constexpr uint32_t mask() {
    return Size == 1 ? 0xFFu : Size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}
template <int Size>
constexpr uint32_t sign_bit() {
    return Size == 1 ? 0x80u : Size == 2 ? 0x8000u : 0x80000000u;
}

// The number of 1 bits of a word, by halving sums (the host may lack a population
// count instruction, and the cycle rules of the divide and multiply count bits).
constexpr uint32_t bit_count16(uint32_t v) {
    v &= 0xFFFF;
    v = v - ((v >> 1) & 0x5555);
    v = (v & 0x3333) + ((v >> 2) & 0x3333);
    v = (v + (v >> 4)) & 0x0F0F;
    return (v + (v >> 8)) & 0x1F;
}

// N and Z of a value of the size.
template <int Size>
constexpr uint16_t nz(uint32_t v) {
    v &= mask<Size>();
    return uint16_t((v == 0 ? 0x04 : 0) | (v & sign_bit<Size>() ? 0x08 : 0));
}

// A move or logical result: N, Z; V and C clear; X as given.
template <int Size>
constexpr result logic(uint32_t v, uint16_t x_in) {
    return {v & mask<Size>(), uint16_t(nz<Size>(v) | (x_in & 0x10))};
}

// d + s (+ carry): X and C set together on a carry out.
template <int Size>
constexpr result add(uint32_t s, uint32_t d, uint32_t carry = 0) {
    const uint64_t sum = uint64_t(s & mask<Size>()) + (d & mask<Size>()) + (carry & 1);
    const uint32_t r = uint32_t(sum) & mask<Size>();
    const bool c = (sum >> (8 * Size)) & 1;
    const bool v = ((~(s ^ d) & (r ^ d)) & sign_bit<Size>()) != 0;
    return {r, uint16_t(nz<Size>(r) | (v ? 0x02 : 0) | (c ? 0x11 : 0))};
}

// d - s (- borrow): X and C set together on a borrow.
template <int Size>
constexpr result sub(uint32_t s, uint32_t d, uint32_t borrow = 0) {
    const uint64_t sm = uint64_t(s & mask<Size>()) + (borrow & 1);
    const uint32_t r = uint32_t(uint64_t(d & mask<Size>()) - sm) & mask<Size>();
    const bool c = sm > (d & mask<Size>());
    const bool v = (((s ^ d) & (r ^ d)) & sign_bit<Size>()) != 0;
    return {r, uint16_t(nz<Size>(r) | (v ? 0x02 : 0) | (c ? 0x11 : 0))};
}

// The flags a 32-bit result leaves in alu_flags when it is made as two 16-bit halves:
// those of the high half (N, V, C and X are the 32-bit ones; Z the high half's alone).
constexpr uint16_t high_half_flags(result r) {
    return uint16_t((r.flags & ~0x04) | ((r.value >> 16) == 0 ? 0x04 : 0));
}

// ADDX/SUBX/NEGX: Z is only ever cleared (a nonzero result clears it, a zero
// result keeps the incoming Z).
template <int Size>
constexpr result addx(uint32_t s, uint32_t d, uint16_t flags_in) {
    result r = add<Size>(s, d, (flags_in >> 4) & 1);
    r.flags = uint16_t((r.flags & ~0x04) | ((r.value == 0) ? (flags_in & 0x04) : 0));
    return r;
}
template <int Size>
constexpr result subx(uint32_t s, uint32_t d, uint16_t flags_in) {
    result r = sub<Size>(s, d, (flags_in >> 4) & 1);
    r.flags = uint16_t((r.flags & ~0x04) | ((r.value == 0) ? (flags_in & 0x04) : 0));
    return r;
}

// CMP: the flags of d - s with X kept.
template <int Size>
constexpr result cmp(uint32_t s, uint32_t d, uint16_t x_in) {
    result r = sub<Size>(s, d);
    r.flags = uint16_t((r.flags & 0x0F) | (x_in & 0x10));
    return r;
}

// The sixteen conditions of Bcc, DBcc and Scc on the flags in sr bits 0-4.
constexpr bool condition(uint32_t cc, uint16_t sr) {
    const bool c = sr & 0x01, v = sr & 0x02, z = sr & 0x04, n = sr & 0x08;
    switch (cc & 15) {
    case 0: return true;             // T
    case 1: return false;            // F
    case 2: return !c && !z;         // HI
    case 3: return c || z;           // LS
    case 4: return !c;               // CC
    case 5: return c;                // CS
    case 6: return !z;               // NE
    case 7: return z;                // EQ
    case 8: return !v;               // VC
    case 9: return v;                // VS
    case 10: return !n;              // PL
    case 11: return n;               // MI
    case 12: return n == v;          // GE
    case 13: return n != v;          // LT
    case 14: return !z && n == v;    // GT
    default: return z || n != v;     // LE
    }
}

constexpr uint32_t sign_extend_byte(uint32_t v) { return uint32_t(int32_t(int8_t(uint8_t(v)))); }
constexpr uint32_t sign_extend_word(uint32_t v) { return uint32_t(int32_t(int16_t(uint16_t(v)))); }

}  // namespace m68k_alu
