// The phases of the immediate-operand instructions (ORI, ANDI, EORI, SUBI, ADDI,
// CMPI) and the states composed of them.
//
// A state is: the immediate fetch; for a memory destination the address phase of its
// mode and the operand read (mostly the shared ones of m68000_address_steps.h); then
// the ending. Within a mode and size the six
// operations share every phase and differ only in the ALU step, which the ending
// takes from its `Op` (see operation_base). The ending of the writing forms is the
// read-modify-write ending (the ALU step and its flags before the prefetch, the
// decode latch and the interrupt sample after it, the write last); CMPI's is the
// plain ending with the compare before the prefetch.
//
// Labels: the k-th access of a state stores 2k. The program read after the brief
// extension word of (d8,An,Xi) stores 2m + 2 instead on the long-index path, m being
// the state's number of accesses.
//
// On entry (the boundary the previous ending left): pc = A+2, prefetch_addr = A+4,
// irc and data_in the word at A+2 (the immediate, or its high word).
#pragma once
#include <cstdint>
#include <type_traits>

#include "cpu/m68000/m68000_address_steps.h"
#include "cpu/m68000/m68000_control_modes.h"
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_imm_alu.h"
#include "cpu/m68000/m68000_mode_states.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_rmw_steps.h"
#include "cpu/m68000/m68000_steps.h"

namespace m68k_imm {

// The destination modes: Dn and the seven alterable memory modes, whose extension
// words follow the immediate.
using mode = ea_mode;

inline uint32_t& operand_areg(m68000_device& c) { return c.areg(c.opcode); }
inline uint32_t& operand_dreg(m68000_device& c) { return c.regs[c.opcode & 7]; }

// ---- the operation ---------------------------------------------------------------------------
// What the endings ask of an operation: `apply<Size>` the byte or word step on the
// destination word d and the immediate in data_temp bits 0-15, with its copy into sr;
// an operation adds `low` and `high`, the long forms' word steps on d and data_temp's
// low or high half (the high step taking the low step's carry or borrow from bit 0 of
// alu_flags), each with its copy or merge into sr.
template <m68k_imm_alu::operation O>
struct operation_base {
    static constexpr bool writes = m68k_imm_alu::writes_back(O);
    template <int Size>
    static void apply(m68000_device& c, uint16_t d) {
        const m68k_imm_alu::step r = m68k_imm_alu::apply<O, Size>(d, uint16_t(c.data_temp), c.sr);
        c.alu_result = r.value;
        c.alu_flags = r.flags;
        copy_low(c);
    }
    static void copy_low(m68000_device& c) { c.sr = m68k_imm_alu::copy_flags<O>(c.sr, c.alu_flags); }
    static void merge_high(m68000_device& c) { c.sr = m68k_imm_alu::merge_high_flags<O>(c.sr, c.alu_flags); }
    static uint16_t immediate_low(const m68000_device& c) { return uint16_t(c.data_temp); }
    static uint16_t immediate_high(const m68000_device& c) { return uint16_t(c.data_temp >> 16); }
    // Both word steps of a long on d with the immediate in data_temp, where no access
    // lies between them, as one 32-bit operation: alu_result and alu_flags as the high
    // step leaves them, sr as its merge leaves it; returns the 32-bit result.
    static uint32_t whole(m68000_device& c, uint32_t d) {
        using m68k_imm_alu::operation;
        const uint32_t s = c.data_temp;
        if constexpr (O == operation::ori || O == operation::andi || O == operation::eori) {
            const uint32_t v = O == operation::ori ? d | s : O == operation::andi ? d & s : d ^ s;
            const m68k_word_alu::long_logic_step r = m68k_word_alu::logic_long(v, c.sr);
            c.alu_result = r.value;
            c.alu_flags = r.flags;
            c.sr = r.sr;
            return v;
        } else {
            const m68k_alu::result r = O == operation::addi ? m68k_alu::add<4>(s, d) : m68k_alu::sub<4>(s, d);
            c.alu_result = uint16_t(r.value >> 16);
            c.alu_flags = m68k_alu::high_half_flags(r);
            c.sr = m68k_imm_alu::copy_flags<O>(c.sr, r.flags);
            return r.value;
        }
    }
};

// ---- the address phases ---------------------------------------------------------------------
// Behind the immediate fetch (m68k_ea::immediate_fetch), whose last read took the
// next opcode or the first extension word into irc and data_in: the shared address
// steps with their first label behind the immediate's (L0: 2 behind a byte or word
// immediate, 4 behind a long one). Where pc stands at the operand read differs by
// mode (it is what an address error stacks). Two modes take steps of their own:
//
// (An)+ of a byte or word steps the register and leaves prefetch_addr where the
// immediate fetch left it.
template <int Size>
struct postinc_address {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.addr_temp = operand_areg(c);
        operand_areg(c) += operand_step<Size>(c.opcode);
        M68K_END
    }
};

// (d8,An,Xi) forms its address by the brief extension word step (d8 through the ALU,
// the index size in micro_cond), parked in prefetch_addr while the next opcode is
// read (label L0 + 2, or LI after a long index).
template <int Size, int L0, int LI>
struct index_address {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = brief_extension_step(c, operand_areg(c), c.data_in);
        M68K_INDEXED_PROGRAM_READ(c.micro_cond, L0 + 2, LI)
        c.irc = c.data_in = c.bus_value;
        m68k_ea::operand_at_parked_address<Size>(c, c.pc + 4);
        M68K_END
    }
};

template <mode M, int Size, int L0, int LI>
using address_phase =
    std::conditional_t<M == mode::index, index_address<Size, L0, LI>,
                       std::conditional_t<M == mode::postinc && Size != 4, postinc_address<Size>,
                                          m68k_ea::address_steps<M, Size, L0, LI>>>;

// ---- the endings ---------------------------------------------------------------------------------
// The writing forms take the read-modify-write ending (m68000_rmw_steps.h). CMPI: the
// compare (a long: both word steps), the decode latch and the interrupt sample, then
// the prefetch (label L) and the ending.
template <int Size, class Op, int L>
struct compare_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        open_ending(c);
        c.prefetch_addr = c.pc + 2;
        if (Size == 4) Op::low(c, c.data_in);
        else Op::template apply<Size == 4 ? 2 : Size>(c, c.data_in);
        latch_decode(c);
        if (Size == 4) Op::high(c, c.alu_temp);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// Byte or word Dn (8 cycles): the step on the register's low byte or word, whose
// result replaces those bits (CMPI writes nothing), then the plain ending (label 4).
template <int Size, class Op>
struct short_register_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        Op::template apply<Size>(c, uint16_t(operand_dreg(c)));
        if (Op::writes) {
            const uint32_t keep = Size == 1 ? 0xFFFFFF00u : 0xFFFF0000u;
            store_whole(operand_dreg(c), (operand_dreg(c) & keep) | (c.alu_result & ~keep));
        }
        M68K_PREFETCH(4)
        c.end_instruction();
        M68K_END
    }
};

// Long Dn (16 cycles; CMPI.L 14): the low-word step writes the register's low word
// before the last access (label 6), the high-word step its high word after it, with 2
// internal cycles on either side of the sample. CMPI.L makes both steps before the
// access and has only the closing 2 cycles.
template <class Op>
struct long_register_end : ending_read_state<long_register_end<Op>, 6, false> {
    M68000_ALWAYS_INLINE static void before(m68000_device& c) {
        open_ending(c);
        if (Op::writes) {
            Op::low(c, uint16_t(operand_dreg(c)));
            store_whole(operand_dreg(c), (operand_dreg(c) & 0xFFFF0000u) | c.alu_result);
        } else {
            Op::whole(c, operand_dreg(c));
        }
    }
    M68000_ALWAYS_INLINE static bool after(m68000_device& c) {
        c.irc = c.data_in = c.bus_value;
        if (Op::writes) {
            Op::high(c, uint16_t(operand_dreg(c) >> 16));
            c.cycles -= 2;
        }
        latch_decode(c);
        if (Op::writes) store_whole(operand_dreg(c), (operand_dreg(c) & 0xFFFFu) | (uint32_t(c.alu_result) << 16));
        c.prefetch_addr = c.pc + 2;
        c.cycles -= 2;  // after the opcode constant, before the next state: no step reads cycles in between
        c.end_instruction();
        return true;
    }
    // Both halves at once.
    M68000_ALWAYS_INLINE static bool whole(m68000_device& c) {
        open_ending_with_word(c);
        const uint32_t v = Op::whole(c, operand_dreg(c));
        if (Op::writes) operand_dreg(c) = v;
        return close_whole_ending(c, Op::writes ? 4 : 2);
    }
};

// ---- the states ---------------------------------------------------------------------------------------
template <class Op, int Size>
struct register_form {
    static constexpr uint8_t highest = Size == 4 ? 6 : 4;
    using end = std::conditional_t<Size == 4, long_register_end<Op>, short_register_end<Size, Op>>;
    using chain = phase_chain<m68k_ea::immediate_fetch<Size>, end>;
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

// A memory destination: the immediate (one word, a long two), the extension words,
// the next opcode, the operand (a long two words), the prefetch, then the write (a
// long two).
template <class Op, mode M, int Size>
struct memory_form {
    static constexpr int immediate_words = Size == 4 ? 2 : 1;
    static constexpr int operand_words = Size == 4 ? 2 : 1;
    // The first immediate word came with the opcode's prefetch: the accesses are the
    // rest of the immediate, the extension words, the next opcode, the operand, the
    // prefetch and the write back.
    static constexpr int accesses = immediate_words - 1 + extension_words(M) + 1 + operand_words + 1 +
                                    (Op::writes ? operand_words : 0);
    static constexpr uint8_t highest = highest_label(M, accesses);
    static constexpr int read_label = 2 * (immediate_words + extension_words(M)) + 2;
    static constexpr int end_label = read_label + 2 * operand_words;
    using address = address_phase<M, Size, 2 * immediate_words, 2 * accesses + 2>;
    using read = m68k_ea::operand_read<M, Size, read_label>;
    using end = std::conditional_t<Op::writes, rmw_ending<Size, Op, end_label>, compare_end<Size, Op, end_label>>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return m68k_ea::immediate_fetch<Size>::template run<Resume>(c) && address::template run<Resume>(c) &&
               read::template run<Resume>(c) && end::template run<Resume>(c);
    }
};

template <class Op, mode M, int Size>
using form = std::conditional_t<M == mode::dn, register_form<Op, Size>, memory_form<Op, M, Size>>;

// ---- registration -----------------------------------------------------------------------------------------
template <class Op>
struct forms {
    template <mode M, int Size>
    using of = form<Op, M, Size>;
};
// The eight states of each size, Dn first.
template <class Op>
void add_operation(m68000_handler_sink& s, uint16_t byte_dn, uint16_t word_dn, uint16_t long_dn) {
    add_mode_states<forms<Op>::template of, 1>(s, byte_dn, mode_lists::data_alterable{});
    add_mode_states<forms<Op>::template of, 2>(s, word_dn, mode_lists::data_alterable{});
    add_mode_states<forms<Op>::template of, 4>(s, long_dn, mode_lists::data_alterable{});
}

}  // namespace m68k_imm
