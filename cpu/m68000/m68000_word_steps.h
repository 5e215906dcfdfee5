// The word ALU steps that long immediates and the divides run one half at a time,
// defined here so that every state inlines them. They rebuild alu_flags whole and
// never touch sr.
#pragma once
#include "cpu/m68000/m68000.h"
#include "cpu/m68000/m68000_alu.h"

inline void m68000_device::alu_and_word(uint16_t a, uint16_t b) {
    const m68k_alu::result r = m68k_alu::logic<2>(uint32_t(a & b), sr);
    alu_result = uint16_t(r.value);
    alu_flags = r.flags;
}

inline void m68000_device::alu_sub_word(uint16_t source, uint16_t destination) {
    const m68k_alu::result r = m68k_alu::sub<2>(source, destination);
    alu_result = uint16_t(r.value);
    alu_flags = r.flags;
}

inline void m68000_device::alu_add_word_carry(uint16_t a, uint16_t b) {
    const m68k_alu::result r = m68k_alu::add<2>(a, b, alu_flags & flag_c);
    alu_result = uint16_t(r.value);
    alu_flags = r.flags;
}

inline void m68000_device::alu_sub_word_borrow(uint16_t source, uint16_t destination) {
    const m68k_alu::result r = m68k_alu::sub<2>(source, destination, alu_flags & flag_c);
    alu_result = uint16_t(r.value);
    alu_flags = r.flags;
}

// The pair (input : alu_temp) shifted left by one with `in` shifted in.
inline void m68000_shift_pair(m68000_device& c, uint16_t input, uint32_t in) {
    const uint32_t p = (((uint32_t(input) << 16) | c.alu_temp) << 1) | in;
    c.alu_result = uint16_t(p >> 16);
    c.alu_temp = uint16_t(p);
    c.alu_flags = uint16_t((c.sr & flag_x) | (p == 0 ? flag_z : (p & 0x80000000u ? flag_n : 0)) |
                           (input & 0x8000 ? flag_c : 0));
}

inline void m68000_device::alu_shift_pair_in0(uint16_t input) { m68000_shift_pair(*this, input, 0); }
inline void m68000_device::alu_shift_pair_in1(uint16_t input) { m68000_shift_pair(*this, input, 1); }
