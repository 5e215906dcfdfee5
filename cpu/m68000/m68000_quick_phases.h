// The steps of ADDQ and SUBQ as phases: the arithmetic steps with their transfers
// into sr, the address phases of the seven alterable memory modes, the operand reads
// and the read-modify-write tails of byte, word and long operands.
//
// Every state takes its quick value q from opcode_constant (the previous ending
// derived it from the opcode) and copies it, sign-extended, into data_temp. The
// memory forms read the operand, make the operation (a long: its low half), prefetch
// the word after the next opcode with the operand address parked in prefetch_addr,
// then write the result back (a long: the high half after the prefetch, the low word
// written first); the interrupt is sampled before the last write.
//
// Labels: the k-th access of a state stores 2k; the program read behind the index
// word of (d8,An,Xi) stores `LI` (2n + 2 for a state of n accesses) instead when the
// index word selects a long index.
#pragma once
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_quick_alu.h"
#include "cpu/m68000/m68000_unary_steps.h"

namespace m68k_quick {

using m68k_unary::mode;
namespace alu = m68k_quick_alu;

// The address register of the opcode's register field (A7 the active stack pointer).
inline uint32_t& address_register(m68000_device& c) { return c.areg(c.opcode); }
inline uint32_t& data_register(m68000_device& c) { return c.regs[c.opcode & 7]; }

// The quick value as the states keep it: q sign-extended into data_temp.
inline void latch_quick(m68000_device& c) { c.data_temp = m68k_alu::sign_extend_word(c.opcode_constant); }

// The add or subtract of q on a byte or word: alu_result and alu_flags, then all five
// flags into sr.
template <bool Sub, int Size>
inline void operate(m68000_device& c, uint32_t d) {
    const alu::step r = alu::low<Sub, Size>(d, c.opcode_constant);
    c.alu_result = r.value;
    c.alu_flags = r.flags;
    c.sr = alu::transfer_xnzvc(c.sr, r.flags);
}
// A long's high half on `h` with the upper half of data_temp and the carry in
// alu_flags; `Flags` false for an address register, which takes no condition codes.
template <bool Sub, bool Flags>
inline void operate_high(m68000_device& c, uint32_t h) {
    const alu::step r = alu::high<Sub>(h, c.data_temp >> 16, c.alu_flags);
    c.alu_result = r.value;
    c.alu_flags = r.flags;
    if (Flags) c.sr = alu::transfer_xnvc_keep_z(c.sr, r.flags);
}

// ---- memory address phases -----------------------------------------------------------------
// Each leaves bus_addr = E for the first operand read. Byte and word forms also leave
// addr_temp = E and prefetch_addr at the next program word; long forms leave
// prefetch_addr = E + 2 (and addr_temp = E in the absolute modes, which form it there).
template <mode M, int Size, int LI>
struct address_phase;

// The step behind the last extension word's program read, whose address phase parked
// E in prefetch_addr: `next` is the program word after the extension words.
template <int Size>
inline void take_parked_address(m68000_device& c, uint32_t next) {
    c.irc = c.data_in = c.bus_value;
    c.bus_addr = c.prefetch_addr;
    if (Size == 4) {
        c.prefetch_addr = c.bus_addr + 2;
    } else {
        c.addr_temp = c.bus_addr;
        c.prefetch_addr = next;
    }
}

template <int Size, int LI>
struct address_phase<mode::ind, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = address_register(c);
        if (Size == 4) c.prefetch_addr = c.bus_addr + 2;
        else c.addr_temp = c.bus_addr;
        M68K_END
    }
};

// (An)+: a byte or word steps An before the read (a byte on A7 by 2); a long steps it
// by 4 only after the high word's read (in the operand read).
template <int Size, int LI>
struct address_phase<mode::postinc, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = address_register(c);
        if (Size == 4) {
            c.prefetch_addr = c.bus_addr + 2;
        } else {
            c.addr_temp = c.bus_addr;
            address_register(c) += operand_step<Size>(c.opcode);
        }
        M68K_END
    }
};

// -(An): 2 internal cycles and An stepped down before the read. The word form also
// moves pc to the prefetch address here, which an address error of the read stacks.
template <int Size, int LI>
struct address_phase<mode::predec, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (Size == 2) c.pc = c.prefetch_addr;
        c.cycles -= 2;
        address_register(c) -= operand_step<Size>(c.opcode);
        c.bus_addr = address_register(c);
        if (Size == 4) c.prefetch_addr = c.bus_addr + 2;
        else c.addr_temp = c.bus_addr;
        M68K_END
    }
};

// (d16,An): E parked in prefetch_addr during the read of the word behind d16.
template <int Size, int LI>
struct address_phase<mode::disp, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = address_register(c) + m68k_alu::sign_extend_word(c.data_in);
        M68K_PROGRAM_READ(2)
        take_parked_address<Size>(c, c.pc + 4);
        M68K_END
    }
};

// (d8,An,Xi): 2 internal cycles, then as (d16,An) with the index word's address.
template <int Size, int LI>
struct address_phase<mode::index, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = index_address(c, address_register(c));
        M68K_INDEXED_EXTENSION_READ(2, LI)
        take_parked_address<Size>(c, c.pc + 4);
        M68K_END
    }
};

// (xxx).W: pc moves past the address word, E sign-extended into addr_temp.
template <int Size, int LI>
struct address_phase<mode::absw, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.prefetch_addr;
        c.addr_temp = c.prefetch_addr = m68k_alu::sign_extend_word(c.data_in);
        M68K_PROGRAM_READ(2)
        take_parked_address<Size>(c, c.pc + 2);
        M68K_END
    }
};

// (xxx).L: the high address word from data_in, the low one read (into data_in only),
// then the next opcode read with E parked in prefetch_addr.
template <int Size, int LI>
struct address_phase<mode::absl, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.addr_temp = (c.addr_temp & 0xFFFF) | (uint32_t(c.data_in) << 16);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.pc = c.prefetch_addr;
        c.addr_temp = (c.addr_temp & 0xFFFF0000u) | c.bus_value;
        c.prefetch_addr = c.addr_temp;
        M68K_PROGRAM_READ(4)
        take_parked_address<Size>(c, c.pc + 2);
        M68K_END
    }
};

// ---- operand reads --------------------------------------------------------------------------
// A byte or word at E (label L) into data_in.
template <mode M, int Size, int L>
struct operand_read {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_OPERAND_READ(Size, false, L)
        c.data_in = c.bus_value;
        M68K_END
    }
};

// A long: the high word at E (label L) into alu_source and alu_temp, the low word at
// E + 2 (label L + 2) into data_in, addr_temp left at E + 2 and prefetch_addr at the
// next program word; (An)+ takes E + 4 between the reads.
template <mode M, int L>
struct operand_read<M, 4, L> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_DATA_READ_WORD(L)
        c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        c.alu_source = c.alu_temp = c.bus_value;
        if (M == mode::postinc) address_register(c) = c.prefetch_addr + 2;
        c.prefetch_addr = c.pc + (M == mode::disp || M == mode::index ? 4 : 2);
        M68K_DATA_READ_WORD(L + 2)
        c.data_in = c.bus_value;
        M68K_END
    }
};

// ---- read-modify-write tails -------------------------------------------------------------------
// Byte or word: the operation, the prefetch (label L) with E parked in prefetch_addr,
// the sample, the write at E (label L + 2).
template <bool Sub, int Size, int L>
struct memory_tail {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        c.pc = c.prefetch_addr;
        latch_quick(c);
        c.prefetch_addr = c.addr_temp;
        operate<Sub, Size>(c, c.data_in);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.ird = c.ir;
        c.sample_interrupt();
        c.data_out = Size == 1 ? uint16_t((c.alu_result & 0xFF) * 0x0101) : c.alu_result;
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_WRITE(Size, L + 2)
        c.end_instruction();
        M68K_END
    }
};

// Long: the low half (its flags into sr) before the prefetch (label L), the high half
// after it; the low word written at E + 2 (label L + 2), the sample, the high word at
// E (label L + 4).
template <bool Sub, int L>
struct long_memory_tail {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        c.pc = c.prefetch_addr;
        latch_quick(c);
        c.prefetch_addr = c.addr_temp;
        operate<Sub, 2>(c, c.data_in);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.data_out = c.alu_result;
        c.prefetch_addr -= 2;
        operate_high<Sub, true>(c, c.alu_temp);
        M68K_DATA_WRITE_WORD(L + 2)
        c.bus_addr = c.prefetch_addr;
        c.ird = c.ir;
        c.sample_interrupt();
        c.data_out = c.alu_result;
        c.prefetch_addr = c.pc + 2;
        M68K_DATA_WRITE_WORD(L + 4)
        c.end_instruction();
        M68K_END
    }
};

}  // namespace m68k_quick
