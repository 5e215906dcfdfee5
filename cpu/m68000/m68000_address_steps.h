// The operand phases that several instruction families share step for step: the
// immediate fetch, the address steps of the memory modes and the operand reads.
// Families whose steps pin other latch values on the way (the single-operand frame,
// the logic sources, the bit, move, Scc and flow-control states) keep phases of their
// own; the arithmetic, quick, immediate and logic states use these where their steps
// are the same.
//
// They are the first phases of a state (the immediate fetch) or follow the immediate
// fetch or nothing, so a mode's k-th access stores 2k counted from the phase's `L0`.
// The read behind the extension word of (d8,An,Xi) and (d8,PC,Xi) stores `LI` instead
// when the extension word selects a long index register (bit 11).
//
// Where they leave things:
//   immediate fetch   the immediate in data_temp (a byte or word in bits 0-15), the
//                     next opcode in irc and data_in
//   address steps     bus_addr = EA; a byte or word also addr_temp = EA and
//                     prefetch_addr at the word behind the next opcode, a long
//                     prefetch_addr = EA + 2
//   operand read      a byte or word in data_in; a long's high word in alu_source and
//                     alu_temp, its low word in data_in, addr_temp at EA + 2 and
//                     prefetch_addr back at the word behind the next opcode
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000_address_modes.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_phase_chain.h"
#include "cpu/m68000/m68000_steps.h"

namespace m68k_ea {

using mode = ea_mode;

inline uint32_t& ea_register(m68000_device& c) { return c.areg(c.opcode); }

// ---- the immediate ------------------------------------------------------------------------
// #imm, the first phase of its state: a byte or word immediate (data_in) goes into
// the low half of data_temp while the word behind it is read (label 2); a long one
// goes in high word first, the low word read into data_in only (label 2), then the
// word behind it (label 4). pc follows the last read.
template <int Size>
struct immediate_fetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.pc = c.prefetch_addr;
        store_whole(c.data_temp, (c.data_temp & 0xFFFF0000u) | c.data_in);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};
template <>
struct immediate_fetch<4> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        store_whole(c.data_temp, (c.data_temp & 0xFFFF) | (uint32_t(c.data_in) << 16));
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        store_whole(c.data_temp, (c.data_temp & 0xFFFF0000u) | c.data_in);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// ---- the address steps ----------------------------------------------------------------------
// After the program read that leaves EA parked in prefetch_addr: bus_addr := EA, then
// addr_temp := EA and prefetch_addr := the word after irc (`next`), or for a long EA + 2.
template <int Size>
inline void operand_at_parked_address(m68000_device& c, uint32_t next) {
    c.bus_addr = c.prefetch_addr;
    if (Size == 4) {
        c.prefetch_addr = c.bus_addr + 2;
    } else {
        c.addr_temp = c.bus_addr;
        c.prefetch_addr = next;
    }
}

template <mode M, int Size, int L0, int LI>
struct address_steps;

template <int Size, int L0, int LI>
struct address_steps<mode::ind, Size, L0, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = ea_register(c);
        if (Size == 4) c.prefetch_addr = c.bus_addr + 2;
        else c.addr_temp = c.bus_addr;
        M68K_END
    }
};

// (An)+: a byte or word steps An before the read; a long steps it by 4 between its
// two reads (in the operand read).
template <int Size, int L0, int LI>
struct address_steps<mode::postinc, Size, L0, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = ea_register(c);
        if (Size == 4) {
            c.prefetch_addr = c.bus_addr + 2;
        } else {
            c.addr_temp = c.bus_addr;
            ea_register(c) += operand_step<Size>(c.opcode);
            c.prefetch_addr = c.pc + 2;
        }
        M68K_END
    }
};

// -(An): 2 internal cycles, then An stepped down; a byte or word moves pc to the
// prefetch address (what an address error of the read stacks).
template <int Size, int L0, int LI>
struct address_steps<mode::predec, Size, L0, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        if (Size == 4) {
            ea_register(c) -= 4;
            c.bus_addr = ea_register(c);
            c.prefetch_addr = c.bus_addr + 2;
        } else {
            ea_register(c) -= operand_step<Size>(c.opcode);
            c.bus_addr = c.addr_temp = ea_register(c);
            c.pc = c.prefetch_addr;
        }
        M68K_END
    }
};

// The extension word of (d16,An) and (d16,PC): An, or pc (the extension word's
// address), plus d16, parked in prefetch_addr while the next opcode is read (label L).
template <bool PC, int L>
struct displacement_word {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = (PC ? c.pc : ea_register(c)) + m68k_alu::sign_extend_word(c.data_in);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};
// The step behind it: EA from prefetch_addr into bus_addr (operand_at_parked_address).
template <int Size>
struct parked_operand_address {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        operand_at_parked_address<Size>(c, c.pc + 4);
        M68K_END
    }
};
template <int Size, int L0, int LI>
struct address_steps<mode::disp, Size, L0, LI>
    : phase_chain<displacement_word<false, L0 + 2>, parked_operand_address<Size>> {};
template <int Size, int L0, int LI>
struct address_steps<mode::pcdisp, Size, L0, LI>
    : phase_chain<displacement_word<true, L0 + 2>, parked_operand_address<Size>> {};

// (d8,An,Xi) and (d8,PC,Xi): 2 internal cycles, then as the displacement modes with
// base + d8 + index.
template <bool PC, int Size, int L0, int LI>
struct index_steps {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = index_address(c, PC ? c.pc : ea_register(c));
        M68K_INDEXED_EXTENSION_READ(L0 + 2, LI)
        c.irc = c.data_in = c.bus_value;
        operand_at_parked_address<Size>(c, c.pc + 4);
        M68K_END
    }
};
template <int Size, int L0, int LI>
struct address_steps<mode::index, Size, L0, LI> : index_steps<false, Size, L0, LI> {};
template <int Size, int L0, int LI>
struct address_steps<mode::pcindex, Size, L0, LI> : index_steps<true, Size, L0, LI> {};

// (xxx).L begins with this phase: the high address word (in data_in) into the high
// half of addr_temp while the low word is read (label L) into data_in only. The steps
// of (xxx).W follow it, with the long address (absolute_address<true>).
template <int L>
struct absolute_long_high_word {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        absolute_long_high(c);
        M68K_PROGRAM_READ(L)
        c.data_in = c.bus_value;
        M68K_END
    }
};

// The address of (xxx).W, the word in data_in sign-extended, or of (xxx).L, the high
// half of addr_temp and the low word in data_in.
template <bool Long>
inline uint32_t absolute_address(const m68000_device& c) {
    return Long ? (c.addr_temp & 0xFFFF0000u) | c.data_in : m68k_alu::sign_extend_word(c.data_in);
}

// (xxx).W and the last steps of (xxx).L: pc moves past the last address word, EA into
// addr_temp, parked in prefetch_addr while the next opcode is read (label L).
template <bool Long, int Size, int L>
struct absolute_steps {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.pc = c.prefetch_addr;
        c.prefetch_addr = absolute_address<Long>(c);
        store_whole(c.addr_temp, c.prefetch_addr);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        c.prefetch_addr = Size == 4 ? c.addr_temp + 2 : c.pc + 2;
        M68K_END
    }
};
template <int Size, int L0, int LI>
struct address_steps<mode::absw, Size, L0, LI> : absolute_steps<false, Size, L0 + 2> {};
template <int Size, int L0, int LI>
struct address_steps<mode::absl, Size, L0, LI>
    : phase_chain<absolute_long_high_word<L0 + 2>, absolute_steps<true, Size, L0 + 4>> {};

// ---- the operand read ------------------------------------------------------------------------
// A byte or word at bus_addr (label L) into data_in; a PC-relative operand is a
// program read.
template <mode M, int Size, int L>
struct operand_read {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_OPERAND_READ(Size, is_pc_relative(M), L)
        c.data_in = c.bus_value;
        M68K_END
    }
};

// A long: the high word at EA (label L) into data_in, alu_source and alu_temp; then
// addr_temp and bus_addr take EA + 2 (parked in prefetch_addr), (An)+ adds 4 to its
// register, prefetch_addr returns to the instruction stream (pc + 4 where pc still
// holds the extension word's address), and the low word (label L + 2) goes into
// data_in.
template <mode M, int L>
struct operand_read<M, 4, L> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_OPERAND_READ(2, is_pc_relative(M), L)
        c.data_in = c.alu_source = c.alu_temp = c.bus_value;
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        if (M == mode::postinc) ea_register(c) += 4;
        c.prefetch_addr =
            c.pc + (M == mode::disp || M == mode::index || M == mode::pcdisp || M == mode::pcindex ? 4 : 2);
        M68K_OPERAND_READ(2, is_pc_relative(M), L + 2)
        c.data_in = c.bus_value;
        M68K_END
    }
};

}  // namespace m68k_ea
