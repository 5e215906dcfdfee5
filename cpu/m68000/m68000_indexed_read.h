// The program read behind the index word of (d8,An,Xi) and (d8,PC,Xi) in the quick and
// bit states: its split stores one label with a word index and another with a long
// index, and both resume at the same point.
#pragma once
#include "cpu/m68000/m68000_steps.h"

// A program read that stores L with a word index and LI with a long index (bit 11 of
// the index word, which irc holds until the read is made); a resume at either goes on
// from the same point.
#define M68K_INDEXED_EXTENSION_READ(L, LI)                                                         \
    c.bus_status = 0x12;                                                                           \
    c.bus_value = m68k_bus_read_word(c.program_space, c.bus_addr);                                 \
    c.cycles -= 4;                                                                                 \
    if (c.cycles <= 0) {                                                                           \
        c.substate = (c.irc & 0x0800) ? (LI) : (L);                                                \
        return false;                                                                              \
    }                                                                                              \
    [[fallthrough]];                                                                               \
    case (L):                                                                                      \
    case (LI):                                                                                     \
        if (Resume) c.substate = 0;                                                                \
        M68K_ODD_TEST
