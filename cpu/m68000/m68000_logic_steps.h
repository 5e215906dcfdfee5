// The phases shared by the compare, AND, EOR, multiply and memory shift states:
// the source stage of the twelve source modes (extension words, register updates,
// the operand read, a long high word first) and the modify-write stage of a memory
// destination (the prefetch between the read and the write, a long written
// low word first).
//
// Labels: a state's accesses store 2, 4, 6, ... in their order. The source stage is
// always the first phase of its state and numbers its accesses from 2; the index
// modes store `LI` instead of 2 when a long index register splits at the extension
// word (one step past the state's highest ordinary label). A phase that follows
// takes the label of its first access as a template parameter.
#pragma once
#include <cstdint>
#include <type_traits>

#include "cpu/m68000/m68000_address_modes.h"
#include "cpu/m68000/m68000_address_steps.h"
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_flow_steps.h"
#include "cpu/m68000/m68000_logic_alu.h"
#include "cpu/m68000/m68000_mode_states.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_phase_chain.h"
#include "cpu/m68000/m68000_rmw_steps.h"
#include "cpu/m68000/m68000_steps.h"

namespace m68k_logic {

using src_mode = ea_mode;

// The accesses of the source stage: extension words (and the refill) and the
// operand reads; a long immediate is two words.
constexpr int source_accesses(src_mode m, int size) {
    const int operand = size == 4 ? 2 : 1;
    switch (m) {
    case src_mode::dn:
    case src_mode::an: return 0;
    case src_mode::ind:
    case src_mode::postinc:
    case src_mode::predec: return operand;
    case src_mode::absl: return 2 + operand;
    case src_mode::imm: return operand;
    default: return 1 + operand;
    }
}

// ---- registers ------------------------------------------------------------------------------
// The address register of opcode bits 0-2 (A7 the active stack pointer).
inline uint32_t& ea_register(m68000_device& c) { return c.areg(c.opcode); }
// The data register of opcode bits 9-11 and of bits 0-2.
inline uint32_t& dx_register(m68000_device& c) { return c.regs[(c.opcode >> 9) & 7]; }
inline uint32_t& dy_register(m68000_device& c) { return c.regs[c.opcode & 7]; }

constexpr uint32_t sext16(uint32_t v) { return m68k_alu::sign_extend_word(v); }

// The byte latch of the source stage: the low byte of the data register of opcode
// bits 9-11, or 0 (the address compares).
struct dx_latch {
    static void load(m68000_device& c) { c.byte_latch = uint8_t(dx_register(c)); }
};
struct zero_latch {
    static void load(m68000_device& c) { c.byte_latch = 0; }
};

// ---- the source stage, byte and word ----------------------------------------------------------
// Ends with the operand read (its word stays in bus_value for the closing step); the
// byte and word memory modes leave the operand address in addr_temp and
// prefetch_addr at the word behind the next opcode.
template <src_mode M, int Size, class Latch, int LI>
struct word_source;

// Dn and An: no step; the closing step takes the register.
template <int Size, class Latch, int LI>
struct word_source<src_mode::dn, Size, Latch, LI> : no_steps {};
template <int Size, class Latch, int LI>
struct word_source<src_mode::an, Size, Latch, LI> : word_source<src_mode::dn, Size, Latch, LI> {};

template <int Size, class Latch, int LI>
struct word_source<src_mode::ind, Size, Latch, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.addr_temp = ea_register(c);
        Latch::load(c);
        M68K_OPERAND_READ(Size, false, 2)
        M68K_END
    }
};

template <int Size, class Latch, int LI>
struct word_source<src_mode::postinc, Size, Latch, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = ea_register(c);
        c.alu_source = c.data_in;
        Latch::load(c);
        c.addr_temp = c.bus_addr;
        ea_register(c) += operand_step<Size>(c.opcode);
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_READ(Size, false, 2)
        M68K_END
    }
};

template <int Size, class Latch, int LI>
struct word_source<src_mode::predec, Size, Latch, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.alu_source = c.data_in;
        c.pc = c.prefetch_addr;
        Latch::load(c);
        c.cycles -= 2;
        ea_register(c) -= operand_step<Size>(c.opcode);
        c.bus_addr = c.addr_temp = ea_register(c);
        M68K_OPERAND_READ(Size, false, 2)
        M68K_END
    }
};

// The extension word of (d8,An,Xi) and (d8,PC,Xi): 2 internal cycles, the refill (label
// LI on the long-index path), one step of the register walk.
template <bool PC, int LI>
struct index_extension {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        c.bus_addr = c.prefetch_addr;
        c.micro_cond = c.irc & 0x0800u;
        c.prefetch_addr = index_address(c, PC ? c.pc : ea_register(c));
        M68K_INDEXED_PROGRAM_READ(c.micro_cond, 2, LI)
        c.irc = c.data_in = c.bus_value;
        register_walk(c);
        M68K_END
    }
};

// Behind either extension word: the byte or word at the parked address (label 4),
// prefetch_addr at the word behind the next opcode.
template <bool PC, int Size, class Latch>
struct parked_word_operand {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        c.prefetch_addr = c.pc + 4;
        Latch::load(c);
        M68K_OPERAND_READ(Size, PC, 4)
        M68K_END
    }
};
template <int Size, class Latch, int LI>
struct word_source<src_mode::disp, Size, Latch, LI>
    : phase_chain<m68k_ea::displacement_word<false, 2>, parked_word_operand<false, Size, Latch>> {};
template <int Size, class Latch, int LI>
struct word_source<src_mode::pcdisp, Size, Latch, LI>
    : phase_chain<m68k_ea::displacement_word<true, 2>, parked_word_operand<true, Size, Latch>> {};
template <int Size, class Latch, int LI>
struct word_source<src_mode::index, Size, Latch, LI>
    : phase_chain<index_extension<false, LI>, parked_word_operand<false, Size, Latch>> {};
template <int Size, class Latch, int LI>
struct word_source<src_mode::pcindex, Size, Latch, LI>
    : phase_chain<index_extension<true, LI>, parked_word_operand<true, Size, Latch>> {};

// (xxx).W and the last steps of (xxx).L (behind m68k_ea::absolute_long_high_word): pc
// past the last address word and byte_latch latched while EA, in addr_temp, is parked
// in prefetch_addr for the read of the next opcode (label L); then the operand read
// (label L + 2).
template <bool Long, class Latch>
inline void absolute_address_step(m68000_device& c) {
    c.bus_addr = c.pc = c.prefetch_addr;
    Latch::load(c);
    c.prefetch_addr = m68k_ea::absolute_address<Long>(c);
    store_whole(c.addr_temp, c.prefetch_addr);
}
template <bool Long, int Size, class Latch, int L>
struct absolute_word_source {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        absolute_address_step<Long, Latch>(c);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_READ(Size, false, L + 2)
        M68K_END
    }
};
template <int Size, class Latch, int LI>
struct word_source<src_mode::absw, Size, Latch, LI> : absolute_word_source<false, Size, Latch, 2> {};
template <int Size, class Latch, int LI>
struct word_source<src_mode::absl, Size, Latch, LI>
    : phase_chain<m68k_ea::absolute_long_high_word<2>, absolute_word_source<true, Size, Latch, 4>> {};

// #imm: the immediate word into the low half of data_temp (and the high half of
// addr_temp), then the refill, which reads the next opcode.
template <int Size, class Latch, int LI>
struct word_source<src_mode::imm, Size, Latch, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.pc = c.prefetch_addr;
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFFu) | (uint32_t(c.data_in) << 16));
        store_whole(c.data_temp, (c.data_temp & 0xFFFF0000u) | c.data_in);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        M68K_END
    }
};

// ---- the source stage, long ----------------------------------------------------------------------
// The step between the two words of a long operand: the high word into data_in,
// alu_source and alu_temp, the low word's address into bus_addr and addr_temp, and
// prefetch_addr back to the word behind the next opcode (`next`).
inline void long_low_word(m68000_device& c, uint32_t next) {
    c.data_in = c.bus_value;
    c.bus_addr = c.prefetch_addr;
    c.alu_source = c.alu_temp = c.data_in;
    c.addr_temp = c.prefetch_addr;
    c.prefetch_addr = next;
}

template <src_mode M, class Latch, int LI>
struct long_source;

template <class Latch, int LI>
struct long_source<src_mode::dn, Latch, LI> : word_source<src_mode::dn, 4, Latch, LI> {};
template <class Latch, int LI>
struct long_source<src_mode::an, Latch, LI> : word_source<src_mode::dn, 4, Latch, LI> {};

// (An), (An)+ and -(An): (An)+ adds 4 between the reads, -(An) subtracts 4 before them
// after 2 internal cycles.
template <src_mode M>
struct long_register_indirect_source {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (M == src_mode::predec) {
            c.cycles -= 2;
            ea_register(c) -= 4;
        }
        c.bus_addr = ea_register(c);
        c.prefetch_addr = c.bus_addr + 2;
        M68K_DATA_READ_WORD(2)
        long_low_word(c, c.pc + 2);
        if (M == src_mode::postinc) ea_register(c) += 4;
        M68K_DATA_READ_WORD(4)
        M68K_END
    }
};
template <class Latch, int LI>
struct long_source<src_mode::ind, Latch, LI> : long_register_indirect_source<src_mode::ind> {};
template <class Latch, int LI>
struct long_source<src_mode::postinc, Latch, LI> : long_register_indirect_source<src_mode::postinc> {};
template <class Latch, int LI>
struct long_source<src_mode::predec, Latch, LI> : long_register_indirect_source<src_mode::predec> {};

// The two operand reads of a long whose address the refill left in prefetch_addr
// (labels L and L + 2).
#define M68K_LOGIC_LONG_OPERAND(PROGRAM, NEXT, L)                                                  \
    c.bus_addr = c.prefetch_addr;                                                                  \
    c.prefetch_addr = c.bus_addr + 2;                                                              \
    M68K_READ_WORD_FROM((PROGRAM) ? c.program_space : c.data_space, (PROGRAM) ? 0x12 : 0x11, L)    \
    long_low_word(c, (NEXT));                                                                      \
    M68K_READ_WORD_FROM((PROGRAM) ? c.program_space : c.data_space, (PROGRAM) ? 0x12 : 0x11, (L) + 2)

// Behind either extension word: the long at the parked address (labels 4 and 6).
template <bool PC>
struct parked_long_operand {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_LOGIC_LONG_OPERAND(PC, c.pc + 4, 4)
        M68K_END
    }
};
template <class Latch, int LI>
struct long_source<src_mode::disp, Latch, LI> : phase_chain<m68k_ea::displacement_word<false, 2>, parked_long_operand<false>> {};
template <class Latch, int LI>
struct long_source<src_mode::pcdisp, Latch, LI> : phase_chain<m68k_ea::displacement_word<true, 2>, parked_long_operand<true>> {};
template <class Latch, int LI>
struct long_source<src_mode::index, Latch, LI> : phase_chain<index_extension<false, LI>, parked_long_operand<false>> {};
template <class Latch, int LI>
struct long_source<src_mode::pcindex, Latch, LI> : phase_chain<index_extension<true, LI>, parked_long_operand<true>> {};

// (xxx).W and (xxx).L, long: as the byte and word forms, with the operand's two words.
template <bool Long, class Latch, int L>
struct absolute_long_source {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        absolute_address_step<Long, Latch>(c);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        M68K_LOGIC_LONG_OPERAND(false, c.pc + 2, L + 2)
        M68K_END
    }
};
template <class Latch, int LI>
struct long_source<src_mode::absw, Latch, LI> : absolute_long_source<false, Latch, 2> {};
template <class Latch, int LI>
struct long_source<src_mode::absl, Latch, LI>
    : phase_chain<m68k_ea::absolute_long_high_word<2>, absolute_long_source<true, Latch, 4>> {};

// #imm long: the high word into data_temp's high half, the low word (read into
// data_in only) into its low half and addr_temp's high half, then the refill.
template <class Latch, int LI>
struct long_source<src_mode::imm, Latch, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        store_whole(c.data_temp, (c.data_temp & 0xFFFFu) | (uint32_t(c.data_in) << 16));
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFFu) | (uint32_t(c.data_in) << 16));
        store_whole(c.data_temp, (c.data_temp & 0xFFFF0000u) | c.data_in);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(4)
        M68K_END
    }
};

// The source stage of a mode and size.
template <src_mode M, int Size, class Latch, int LI>
using source_stage = std::conditional_t<Size == 4, long_source<M, Latch, LI>, word_source<M, Size, Latch, LI>>;

// ---- where the source is at the closing step ------------------------------------------------------
// The word the source stage's last access read: the operand (memory modes), or the
// next opcode (#imm, which the prefetch queue takes).
template <src_mode M>
inline void take_source_word(m68000_device& c) {
    if (in_memory(M)) c.data_in = c.bus_value;
    else if (M == src_mode::imm) c.irc = c.data_in = c.bus_value;
}
// The source operand in 32 bits (only the bits of the size count): the register,
// the operand read (a long's high word in alu_source) or the immediate.
template <src_mode M, int Size>
inline uint32_t source_operand(m68000_device& c) {
    switch (M) {
    case src_mode::dn: return c.regs[c.opcode & 7];
    case src_mode::an: return ea_register(c);
    case src_mode::imm: return c.data_temp;
    default: return Size == 4 ? (uint32_t(c.alu_source) << 16) | c.data_in : c.data_in;
    }
}

// ---- the modify-write stage of a memory destination ------------------------------------------------
// The read-modify-write ending (m68000_rmw_steps.h) behind the source stage, whose
// read left the operand in bus_value. `Op` gives
//   template <int Size> static void apply(m68000_device&, uint32_t operand);  // byte, word
//   static void low(m68000_device&, uint32_t word);    // a long's low half
//   static void high(m68000_device&, uint32_t word);   // its high half
// each setting alu_result, alu_flags and sr with Dx (bits 9-11) as the other operand.

// A whole memory-destination state: the source stage of the mode reads the
// destination, the modify-write stage writes it back.
template <src_mode M, int Size, class Op>
struct memory_destination {
    static constexpr int read_accesses = source_accesses(M, Size);
    static constexpr int accesses = read_accesses + (Size == 4 ? 3 : 2);
    static constexpr uint8_t highest = highest_label(M, accesses);
    using source = source_stage<M, Size, dx_latch, 2 * accesses + 2>;
    using tail = rmw_ending<Size, Op, 2 * read_accesses + 2>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return source::template run<Resume>(c) && tail::template run<Resume>(c);
    }
};

// A whole read-form state: the source stage of the mode and size, then the
// family's closing step `Closing<M, L>`, whose one access (the final prefetch, label
// L) is the state's last.
template <src_mode M, int Size, class Latch, template <src_mode, int> class Closing>
struct read_form {
    static constexpr int accesses = source_accesses(M, Size) + 1;
    static constexpr uint8_t highest = highest_label(M, accesses);
    using source = source_stage<M, Size, Latch, 2 * accesses + 2>;
    using closing = Closing<M, 2 * accesses>;
    using chain = phase_chain<source, closing>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return chain::template run<Resume>(c);
    }
    static bool fast(m68000_device& c)
        requires has_shorter_form<chain>
    {
        return chain::fast(c);
    }
};

}  // namespace m68k_logic
