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
// The memory modes are the shared address steps and operand read
// (m68000_address_steps.h); the read-modify-write states find their operand's address
// in addr_temp (EA for a byte or word, EA + 2 for a long). When a source phase ends,
// irc holds the next instruction's opcode and prefetch_addr the address of the word
// after it (the ending's prefetch).
//
// Labels. A source phase comes first in its state, so its k-th access stores 2k. The
// refill read behind the extension word of (d8,An,Xi) and (d8,PC,Xi) stores `LI`
// instead of 2 when the extension word selects a long index register (bit 11): the
// state passes the even number above all its other labels.
#pragma once
#include <cstdint>
#include <type_traits>

#include "cpu/m68000/m68000_address_modes.h"
#include "cpu/m68000/m68000_address_steps.h"
#include "cpu/m68000/m68000_alu.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_phase_chain.h"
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

// ---- the source phase ------------------------------------------------------------------
// The whole source phase of a mode and size: nothing for a register, the immediate
// fetch, or the shared address steps and operand read of a memory mode.
template <mode M, int Size, int LI>
using source_steps = std::conditional_t<
    M == mode::dn || M == mode::an, no_steps,
    std::conditional_t<M == mode::imm, m68k_ea::immediate_fetch<Size>,
                       phase_chain<m68k_ea::address_steps<M, Size, 0, LI>,
                                   m68k_ea::operand_read<M, Size, 2 * extension_words(M, Size) + 2>>>>;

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
    static constexpr bool reads_operand = true;  // not a value an earlier step works out
    static uint16_t get(m68000_device& c) {
        if (M == mode::dn) return uint16_t(ea_dreg(c) >> 16);
        if (M == mode::an) return uint16_t(ea_areg(c) >> 16);
        if (M == mode::imm) return uint16_t(c.data_temp >> 16);
        return c.alu_source;
    }
};

}  // namespace m68k_arith
