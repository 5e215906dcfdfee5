// The operand steps of the arithmetic family (OR, ADD, SUB, ADDA, SUBA, DIVU, DIVS):
// one source phase per addressing mode and size that takes the extension words,
// forms the effective address, moves the register of (An)+ and -(An) and reads the
// operand, leaving it where the state's operation takes it:
//
//   mode              byte, word                 long
//   Dn, An            the register               the register
//   memory, PC-rel.   data_in                    high word in alu_source (and
//                                                alu_temp), low word in data_in
//   #imm              data_temp bits 0-15        data_temp
//
// The read-modify-write states read their memory operand with the same phases and
// find its address in addr_temp (EA for a byte or word, EA + 2 for a long). When a
// source phase ends, irc holds the next instruction's opcode and prefetch_addr the
// address of the word after it (the ending's prefetch).
//
// Labels. A source phase comes first in its state, so its k-th access stores 2k. The
// refill read behind the extension word of (d8,An,Xi) and (d8,PC,Xi) stores `LI`
// instead of 2 when the extension word selects a long index register (bit 11): the
// state passes the even number above all its other labels.
#pragma once
#include <cstdint>
#include <type_traits>

#include "cpu/m68000/m68000_address_modes.h"
#include "cpu/m68000/m68000_alu.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_steps.h"

namespace m68k_arith {

using mode = ea_mode;

// The accesses of a source phase: its extension words and its operand reads.
constexpr int source_accesses(mode m, int size) {
    return extension_words(m, size) + (in_memory(m) ? (size == 4 ? 2 : 1) : 0);
}

constexpr uint32_t size_mask(int size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

// ---- registers --------------------------------------------------------------------------
// The effective-address register (opcode bits 0-2; A7 the active stack pointer) and
// the register of the form (bits 9-11).
inline uint32_t& ea_areg(m68000_device& c) { return c.areg(c.opcode); }
inline uint32_t& ea_dreg(m68000_device& c) { return c.regs[c.opcode & 7]; }
struct data_register {
    static uint32_t& get(m68000_device& c) { return c.regs[(c.opcode >> 9) & 7]; }
};
struct address_register {
    static uint32_t& get(m68000_device& c) { return c.areg(uint32_t(c.opcode) >> 9); }
};

// ---- phases -----------------------------------------------------------------------------
// A composition of phases, run in order while each goes on.
template <class... Phases>
struct chain {
    template <bool Resume>
    static bool run(m68000_device& c) {
        return (Phases::template run<Resume>(c) && ...);
    }
};

// Nothing to do: the register sources.
struct no_steps {
    template <bool Resume>
    static bool run(m68000_device&) {
        return true;
    }
};
// Every phase, accesses or not, is framed by M68K_BEGIN/M68K_END: resumed at a label
// of a later phase it is skipped whole.

// The operand read(s) at bus_addr, the first with label L. A byte or word goes into
// data_in. A long's high word goes into data_in, alu_source and alu_temp; then
// addr_temp and bus_addr take EA + 2 (parked in prefetch_addr), (An)+ adds 4 to its
// register, prefetch_addr returns to the instruction stream (pc + 4 where pc still
// holds the extension word's address), and the low word goes into data_in.
template <mode M, int Size, int L>
struct operand_reads {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_OPERAND_READ(Size, is_pc_relative(M), L)
        c.data_in = c.bus_value;
        M68K_END
    }
};
template <mode M, int L>
struct operand_reads<M, 4, L> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_OPERAND_READ(2, is_pc_relative(M), L)
        c.data_in = c.alu_source = c.alu_temp = c.bus_value;
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        if (M == mode::postinc) ea_areg(c) += 4;
        c.prefetch_addr = c.pc + (M == mode::disp || M == mode::index || M == mode::pcdisp || M == mode::pcindex ? 4 : 2);
        M68K_OPERAND_READ(2, is_pc_relative(M), L + 2)
        c.data_in = c.bus_value;
        M68K_END
    }
};

// The address steps of each mode, up to the operand read: they leave bus_addr = EA,
// and addr_temp = EA (byte, word) or prefetch_addr = EA + 2 (long).
template <mode M, int Size, int LI>
struct address_steps;

template <int Size, int LI>
struct address_steps<mode::ind, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = ea_areg(c);
        if (Size == 4) c.prefetch_addr = c.bus_addr + 2;
        else c.addr_temp = c.bus_addr;
        M68K_END
    }
};

template <int Size, int LI>
struct address_steps<mode::postinc, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = ea_areg(c);
        if (Size == 4) {
            c.prefetch_addr = c.bus_addr + 2;  // the long form moves the register between its reads
        } else {
            c.addr_temp = c.bus_addr;
            ea_areg(c) += operand_step<Size>(c.opcode);
            c.prefetch_addr = c.pc + 2;
        }
        M68K_END
    }
};

template <int Size, int LI>
struct address_steps<mode::predec, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        if (Size == 4) {
            ea_areg(c) -= 4;
            c.bus_addr = ea_areg(c);
            c.prefetch_addr = c.bus_addr + 2;
        } else {
            ea_areg(c) -= operand_step<Size>(c.opcode);
            c.bus_addr = c.addr_temp = ea_areg(c);
            c.pc = c.prefetch_addr;
        }
        M68K_END
    }
};

// After the refill that leaves EA in prefetch_addr: bus_addr := EA, then addr_temp :=
// EA and prefetch_addr := the word after irc (`next`), or for a long EA + 2.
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

// (d16,An) and (d16,PC): An, or pc (the extension word's address), plus d16.
template <bool PC, int Size>
struct displacement_steps {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = (PC ? c.pc : ea_areg(c)) + m68k_alu::sign_extend_word(c.data_in);
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        operand_at_parked_address<Size>(c, c.pc + 4);
        M68K_END
    }
};
template <int Size, int LI>
struct address_steps<mode::disp, Size, LI> : displacement_steps<false, Size> {};
template <int Size, int LI>
struct address_steps<mode::pcdisp, Size, LI> : displacement_steps<true, Size> {};

// (d8,An,Xi) and (d8,PC,Xi): 2 internal cycles, the address, the refill.
template <bool PC, int Size, int LI>
struct index_steps {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = index_address(c, PC ? c.pc : ea_areg(c));
        M68K_INDEXED_EXTENSION_READ(2, LI)
        c.irc = c.data_in = c.bus_value;
        operand_at_parked_address<Size>(c, c.pc + 4);
        M68K_END
    }
};
template <int Size, int LI>
struct address_steps<mode::index, Size, LI> : index_steps<false, Size, LI> {};
template <int Size, int LI>
struct address_steps<mode::pcindex, Size, LI> : index_steps<true, Size, LI> {};

template <int Size, int LI>
struct address_steps<mode::absw, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.pc = c.prefetch_addr;
        c.addr_temp = c.prefetch_addr = m68k_alu::sign_extend_word(c.data_in);
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        c.prefetch_addr = Size == 4 ? c.addr_temp + 2 : c.pc + 2;
        M68K_END
    }
};

// (xxx).L: the high address word (in data_in) into the high half of addr_temp, the
// low word read into data_in only, then the refill.
template <int Size, int LI>
struct address_steps<mode::absl, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.addr_temp = (c.addr_temp & 0xFFFF) | (uint32_t(c.data_in) << 16);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.addr_temp = (c.addr_temp & 0xFFFF0000u) | c.data_in;
        c.prefetch_addr = c.addr_temp;
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        c.prefetch_addr = Size == 4 ? c.addr_temp + 2 : c.pc + 2;
        M68K_END
    }
};

// #imm: the immediate word (byte, word) or words (long, high first) into data_temp.
template <int Size, int LI>
struct address_steps<mode::imm, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.pc = c.prefetch_addr;
        c.data_temp = (c.data_temp & 0xFFFF0000u) | c.data_in;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};
template <int LI>
struct address_steps<mode::imm, 4, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.data_temp = (c.data_temp & 0xFFFF) | (uint32_t(c.data_in) << 16);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.data_in = c.bus_value;  // the low immediate word goes into data_in only
        c.bus_addr = c.pc = c.prefetch_addr;
        c.data_temp = (c.data_temp & 0xFFFF0000u) | c.data_in;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// The whole source phase of a mode and size.
template <mode M, int Size, int LI>
using source_steps = std::conditional_t<
    M == mode::dn || M == mode::an, no_steps,
    std::conditional_t<M == mode::imm, address_steps<mode::imm, Size, LI>,
                       chain<address_steps<M, Size, LI>, operand_reads<M, Size, 2 * extension_words(M, Size) + 2>>>>;

// ---- where the source phase left the operand ----------------------------------------
// Its low word (a byte in bits 0-7) and its high word (long operands).
template <mode M>
struct low_source {
    static uint16_t get(m68000_device& c) {
        if (M == mode::dn) return uint16_t(ea_dreg(c));
        if (M == mode::an) return uint16_t(ea_areg(c));
        if (M == mode::imm) return uint16_t(c.data_temp);
        return c.data_in;
    }
};
template <mode M>
struct high_source {
    static uint16_t get(m68000_device& c) {
        if (M == mode::dn) return uint16_t(ea_dreg(c) >> 16);
        if (M == mode::an) return uint16_t(ea_areg(c) >> 16);
        if (M == mode::imm) return uint16_t(c.data_temp >> 16);
        return c.alu_source;
    }
};

}  // namespace m68k_arith
