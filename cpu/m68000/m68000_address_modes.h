// The effective-address modes as every instruction family names them, what a mode
// implies for a state (its extension words, its highest label), and the address
// arithmetic the modes share: the step of (An)+ and -(An) and the sum of a brief
// extension word.
//
// All sums are 32-bit and wrap; only the access step masks an address to 24 bits.
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000.h"
#include "cpu/m68000/m68000_alu.h"

// The modes in the order of the states of one operation and size: Dn, An, (An),
// (An)+, -(An), (d16,An), (d8,An,Xi), (xxx).W, (xxx).L, (d16,PC), (d8,PC,Xi), #imm.
enum class ea_mode : uint8_t { dn, an, ind, postinc, predec, disp, index, absw, absl, pcdisp, pcindex, imm };

// An operand in memory: every mode but the registers and the immediate.
constexpr bool in_memory(ea_mode m) { return m >= ea_mode::ind && m <= ea_mode::pcindex; }
// A control mode designates an address without moving a register.
constexpr bool is_control_mode(ea_mode m) {
    return in_memory(m) && m != ea_mode::postinc && m != ea_mode::predec;
}
constexpr bool is_indexed(ea_mode m) { return m == ea_mode::index || m == ea_mode::pcindex; }
constexpr bool is_pc_relative(ea_mode m) { return m == ea_mode::pcdisp || m == ea_mode::pcindex; }

// The extension words a mode takes from the instruction stream (#imm: one word, two
// for a long).
constexpr int extension_words(ea_mode m, int size = 2) {
    switch (m) {
    case ea_mode::disp:
    case ea_mode::index:
    case ea_mode::absw:
    case ea_mode::pcdisp:
    case ea_mode::pcindex: return 1;
    case ea_mode::absl: return 2;
    case ea_mode::imm: return size == 4 ? 2 : 1;
    default: return 0;
    }
}

// The highest label of a state of `accesses` accesses whose indexed mode is `m`: 2 per
// access, and 2 more in the indexed modes, whose read behind the extension word stores
// one label above all others when the index register is long.
constexpr uint8_t highest_label(ea_mode m, int accesses) {
    return uint8_t(is_indexed(m) ? 2 * accesses + 2 : 2 * accesses);
}

// The step of (An)+ and -(An) on register field n: the operand size, but 2 for a
// byte on A7, which keeps the stack pointer even.
template <int Size>
constexpr uint32_t operand_step(uint32_t n) {
    return Size == 1 && (n & 7) == 7 ? 2u : uint32_t(Size);
}

// base + d8 + the index register that bits 12-15 of `ext` name (15 the active stack
// pointer): all 32 bits of it when bit 11 is set, else its low word sign-extended.
// Bits 8-10 are not looked at.
inline uint32_t indexed_address(m68000_device& c, uint32_t base, uint16_t d8, uint16_t ext) {
    const uint32_t x = c.reg16(uint32_t(ext) >> 12);
    return base + m68k_alu::sign_extend_byte(d8) + ((ext & 0x0800) ? x : m68k_alu::sign_extend_word(x));
}
// The same with the brief extension word as a state finds it when its steps begin:
// d8 in the low byte of data_in, the index fields in irc.
inline uint32_t index_address(m68000_device& c, uint32_t base) { return indexed_address(c, base, c.data_in, c.irc); }

// The first step of (xxx).L: the high address word (in data_in) into the high half of
// addr_temp while the low word behind it is read.
inline void absolute_long_high(m68000_device& c) {
    c.bus_addr = c.prefetch_addr;
    store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(c.data_in) << 16));
    c.prefetch_addr += 2;
}
