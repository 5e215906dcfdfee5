// The operand accesses of the instruction states, whose width and space are template
// constants of the state, and the program read behind the brief extension word of
// the indexed modes, which stores one of two labels.
#pragma once
#include "cpu/m68000/m68000_steps.h"

// An operand read of SIZE bytes (label L) through the program space (PROGRAM: a
// PC-relative operand) or the data space: a byte has no odd-address test, a word has
// one. The value is left in c.bus_value.
#define M68K_OPERAND_READ(SIZE, PROGRAM, L)                                                        \
    c.bus_status = (PROGRAM) ? 0x12 : 0x11;                                                        \
    if (__builtin_expect(!((SIZE) == 1 ? m68k_paged_read_byte(c, (PROGRAM) ? c.program_space : c.data_space)   \
                                     : m68k_paged_read_word(c, (PROGRAM) ? c.program_space : c.data_space)), 0)) \
        M68K_MISS_EXIT(m68k_read_miss(c.data_space, (SIZE) == 1), L)                               \
    M68K_CHARGE_SPLIT(L)                                                                           \
    if ((SIZE) != 1) {                                                                             \
        M68K_ODD_TEST                                                                              \
    }

// A data write of SIZE bytes of c.data_out (label L; a byte in both halves).
#define M68K_OPERAND_WRITE(SIZE, L)                                                                \
    c.bus_status = 0x01;                                                                           \
    if (__builtin_expect(!((SIZE) == 1 ? m68k_paged_write_byte(c) : m68k_paged_write_word(c)), 0))  \
        M68K_MISS_EXIT(bus_miss_pending | bus_miss_write | ((SIZE) == 1 ? bus_miss_byte : 0), L)    \
    M68K_CHARGE_SPLIT(L)                                                                           \
    if ((SIZE) != 1) {                                                                             \
        M68K_ODD_TEST                                                                              \
    }

// The program read behind the brief extension word of (d8,An,Xi) and (d8,PC,Xi): its
// split stores L with a word index and LI with a long one (LONG_INDEX, bit 11 of the
// extension word as the state keeps it until the read is made); a resume at either
// goes on from the same point.
#define M68K_INDEXED_PROGRAM_READ(LONG_INDEX, L, LI)                                               \
    c.bus_status = 0x12;                                                                           \
    if (__builtin_expect(!m68k_paged_read_word(c, c.program_space), 0))                            \
        M68K_MISS_EXIT(m68k_read_miss(c.program_space, false), (LONG_INDEX) ? (LI) : (L))         \
    if (__builtin_expect(charge_access(c.cycles), 0)) {                                            \
        c.substate = (LONG_INDEX) ? (LI) : (L);                                                    \
        return false;                                                                              \
    }                                                                                              \
    [[fallthrough]];                                                                               \
    case (L):                                                                                      \
    case (LI):                                                                                     \
        if (Resume) c.substate = 0;                                                                \
        M68K_ODD_TEST
// The same where the extension word's bit 11 is still in irc.
#define M68K_INDEXED_EXTENSION_READ(L, LI) M68K_INDEXED_PROGRAM_READ(c.irc & 0x0800, L, LI)

// The data word of a write: a byte goes out in both halves.
template <int Size>
constexpr uint16_t out_word(uint16_t v) {
    return Size == 1 ? uint16_t((v & 0xFF) * 0x0101u) : v;
}
