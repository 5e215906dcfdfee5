// Steps shared by the flow-control and register-list instructions: the target
// fetch that every taken branch, jump and return refills the prefetch with, a word
// read through a space chosen by the state, and the register walks of MOVEM (one of
// which UNLK also runs).
#pragma once
#include <bit>

#include "cpu/m68000/m68000_control_modes.h"
#include "cpu/m68000/m68000_steps.h"

// The target fetch of an address T: the word at T becomes the next opcode (in irc;
// the instruction ending moves it into ir and ird and reads the word at T + 2).
// Split label L.
#define M68K_TARGET_FETCH(T, L)                                                                    \
    c.bus_addr = (T);                                                                              \
    c.prefetch_addr = c.bus_addr + 2;                                                              \
    M68K_PROGRAM_READ(L)                                                                           \
    c.irc = c.bus_value;

// A word read through `space_expr` (a bus_space of the device) with its status,
// for states whose operand space depends on the mode (PC-relative operands are
// program reads).
#define M68K_READ_WORD_FROM(space_expr, status, L)                                                 \
    c.bus_status = (status);                                                                       \
    if (__builtin_expect(!m68k_paged_read_word(c, (space_expr)), 0))                               \
        M68K_MISS_EXIT(m68k_read_miss((space_expr), false), L)                                     \
    M68K_CHARGE_SPLIT(L)                                                                           \
    M68K_ODD_TEST

// The register walk: the lowest set bit k of alu_aux is cleared and names the
// register to move, entry k of regs (bit 15, A7, the active stack pointer). With
// no bit left, reg_index is 0 and alu_aux stays 0.
inline void register_walk(m68000_device& c) {
    if (c.alu_aux == 0) {
        c.reg_index = 0;
        return;
    }
    const uint32_t k = uint32_t(std::countr_zero(c.alu_aux));
    c.alu_aux = uint16_t(c.alu_aux & (c.alu_aux - 1));
    c.reg_index = k == 15 ? c.sp_index : k;
}

// The walk of MOVEM to -(An), whose mask runs the other way: bit k names register
// 15 - k (bit 0 A7, the active stack pointer; bit 15 D0).
inline void register_walk_descending(m68000_device& c) {
    if (c.alu_aux == 0) {
        c.reg_index = 0;
        return;
    }
    const uint32_t k = uint32_t(std::countr_zero(c.alu_aux));
    c.alu_aux = uint16_t(c.alu_aux & (c.alu_aux - 1));
    c.reg_index = k == 0 ? c.sp_index : 15 - k;
}
