// Effective addresses of the control addressing modes, and the brief extension
// word of the two indexed modes: the one address rule that LEA, PEA, JMP, JSR,
// MOVEM and CHK all form their addresses by.
//
// A control mode designates an address without moving the register: (An),
// (d16,An), (d8,An,Xi), (xxx).W, (xxx).L, (d16,PC) and (d8,PC,Xi). The mode's
// extension words come from the instruction stream; where they start differs
// (right behind the opcode for LEA, PEA, JMP, JSR and CHK, behind the register
// mask for MOVEM), and so does the PC-relative base: the address of the mode's
// own first extension word.
//
// All sums are 32-bit and wrap; only the access step masks an address to 24 bits,
// so a register or a stack frame receives the whole 32-bit value.
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000.h"
#include "cpu/m68000/m68000_address_modes.h"
#include "cpu/m68000/m68000_alu.h"

// The brief extension word step of (d8,An,Xi) and (d8,PC,Xi): the index register
// (bits 12-15 naming entry 0-15, A7 the active stack pointer; bit 11 the whole
// register, else its low word sign-extended) plus the signed d8 of bits 0-7, added
// to `base`. Bits 8-10 are not looked at. The step passes d8 through the ALU
// (alu_result the sign-extended d8; alu_flags Z when d8 is 0, N when negative),
// keeps the index size (bit 11) in micro_cond, which chooses the split label of the
// program read that follows, and costs 2 cycles.
inline uint32_t brief_extension_step(m68000_device& c, uint32_t base, uint16_t e) {
    c.alu_result = uint16_t(m68k_alu::sign_extend_byte(e));
    c.alu_flags = uint16_t((e & 0xFF) == 0 ? flag_z : (e & 0x80) ? flag_n : 0);
    c.cycles -= 2;
    c.micro_cond = e & 0x0800u;
    return indexed_address(c, base, e, e);
}

// The address a control mode designates. `pc_base` is the address of the mode's
// first extension word (used by the PC-relative modes); `first` and `second` are
// the extension words in stream order (for (xxx).L the high word, then the low
// word). The base register is An of opcode bits 0-2. The indexed modes run the
// brief extension word step.
template <ea_mode M>
inline uint32_t control_address(m68000_device& c, uint32_t pc_base, uint16_t first, uint16_t second = 0) {
    static_assert(is_control_mode(M), "not a control mode");
    switch (M) {
    case ea_mode::ind: return c.areg(c.opcode);
    case ea_mode::disp: return c.areg(c.opcode) + m68k_alu::sign_extend_word(first);
    case ea_mode::index: return brief_extension_step(c, c.areg(c.opcode), first);
    case ea_mode::absw: return m68k_alu::sign_extend_word(first);
    case ea_mode::absl: return (uint32_t(first) << 16) | second;
    case ea_mode::pcdisp: return pc_base + m68k_alu::sign_extend_word(first);
    default: return brief_extension_step(c, pc_base, first);
    }
}
