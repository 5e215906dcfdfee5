#pragma once
// Arithmetic and logic as pure functions over values, with the condition codes
// in the CPU's split-word encoding: N and V in bit 7, C and X in bit 8, Z set
// when nz is 0. Handlers store the words with apply_* (no bus, no side effects
// here, so these are tested on their own).

#include "cpu/m68ec020/m68ec020.h"
#include "cpu/m68ec020/m68ec020_ea.h"

#include <cstdint>

struct alu_result {
    std::uint32_t value;  // cut to the operation's size
    std::uint32_t n;
    std::uint32_t nz;
    std::uint32_t v;
    std::uint32_t c;      // also the X word for the instructions that set X
};

// dst + src + x_in (x_in 0 or 1).
template <unsigned Size>
M68EC020_INLINE constexpr alu_result alu_add(std::uint32_t src, std::uint32_t dst, std::uint32_t x_in = 0) {
    using sz = op_size<Size>;
    src &= sz::mask;
    dst &= sz::mask;
    const std::uint64_t wide = std::uint64_t{src} + dst + (x_in & 1);
    const std::uint32_t r = static_cast<std::uint32_t>(wide) & sz::mask;
    const std::uint32_t c = static_cast<std::uint32_t>(wide >> sz::flag_shift) & 0x100;
    const std::uint32_t v = (((src ^ r) & (dst ^ r)) >> sz::flag_shift) & 0x80;
    return {r, (r >> sz::flag_shift) & 0x80, r, v, c};
}

// dst - src - x_in.
template <unsigned Size>
M68EC020_INLINE constexpr alu_result alu_sub(std::uint32_t src, std::uint32_t dst, std::uint32_t x_in = 0) {
    using sz = op_size<Size>;
    src &= sz::mask;
    dst &= sz::mask;
    const std::uint64_t wide = std::uint64_t{dst} - src - (x_in & 1);
    const std::uint32_t r = static_cast<std::uint32_t>(wide) & sz::mask;
    const std::uint32_t c = static_cast<std::uint32_t>(wide >> sz::flag_shift) & 0x100;
    const std::uint32_t v = (((src ^ dst) & (r ^ dst)) >> sz::flag_shift) & 0x80;
    return {r, (r >> sz::flag_shift) & 0x80, r, v, c};
}

// A logical result or a move: N and Z from the value, V and C cleared.
template <unsigned Size>
M68EC020_INLINE constexpr alu_result alu_logic(std::uint32_t value) {
    using sz = op_size<Size>;
    const std::uint32_t r = value & sz::mask;
    return {r, (r >> sz::flag_shift) & 0x80, r, 0, 0};
}

// Stores N, Z, V and C; X unchanged (compares, logic, moves).
M68EC020_INLINE void apply_nzvc(m68ec020_cpu& c, const alu_result& r) {
    c.flag_n = r.n;
    c.flag_nz = r.nz;
    c.flag_v = r.v;
    c.flag_c = r.c;
}
// Stores X, N, Z, V and C (add, subtract, negate).
M68EC020_INLINE void apply_xnzvc(m68ec020_cpu& c, const alu_result& r) {
    apply_nzvc(c, r);
    c.flag_x = r.c;
}
// The extended forms (ADDX, SUBX, NEGX) only ever clear Z.
M68EC020_INLINE void apply_xnzvc_extended(m68ec020_cpu& c, const alu_result& r) {
    c.flag_n = r.n;
    c.flag_nz |= r.nz;
    c.flag_v = r.v;
    c.flag_c = r.c;
    c.flag_x = r.c;
}
// X as 0 or 1 for the extended forms.
inline std::uint32_t x_bit(const m68ec020_cpu& c) { return (c.flag_x >> 8) & 1; }
