// The phases of the immediate-operand instructions (ORI, ANDI, EORI, SUBI, ADDI,
// CMPI) and the states composed of them.
//
// A state is: the immediate fetch; for a memory destination the address phase of its
// mode and the operand read; then the ending. Within a mode and size the six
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

#include "cpu/m68000/m68000_control_modes.h"
#include "cpu/m68000/m68000_imm_alu.h"
#include "cpu/m68000/m68000_mode_states.h"
#include "cpu/m68000/m68000_operand_access.h"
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
};

// ---- the immediate ---------------------------------------------------------------------------
// Byte and word: the immediate word goes into data_temp bits 0-15 (bits 16-31 stay);
// access 1 (label 2) reads the word behind it, at A+4, and pc follows.
struct immediate_word {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.data_temp = (c.data_temp & 0xFFFF0000u) | c.data_in;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        M68K_END
    }
};

// Long: the high word into data_temp bits 16-31, access 1 (label 2) the low word at
// A+4 (irc keeps the high word), access 2 (label 4) the word at A+6 with pc there.
struct immediate_long {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.data_temp = (c.data_temp & 0xFFFFu) | (uint32_t(c.data_in) << 16);
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.data_in = c.bus_value;
        c.data_temp = (c.data_temp & 0xFFFF0000u) | c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(4)
        M68K_END
    }
};

// ---- byte and word: the address phases -------------------------------------------------------
// Each takes over the word of access 1 (the next opcode, or the first extension word)
// and leaves bus_addr = addr_temp = EA for the operand read and prefetch_addr at the
// word after the next opcode's. Where pc stands at the operand read differs by mode
// (it is what an address error stacks): A+4 for (An), (An)+, (d16,An) and (d8,An,Xi),
// A+6 for -(An) and (xxx).W, A+8 for (xxx).L. `LI` is the long-index label.
template <mode M, int Size, int LI>
struct short_address;

// (An) and (An)+: (An)+ steps the register before the read.
template <mode M, int Size, int LI>
struct short_address_register {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp = operand_areg(c);
        if (M == mode::postinc) operand_areg(c) += operand_step<Size>(c.opcode);
        M68K_END
    }
};
template <int Size, int LI>
struct short_address<mode::ind, Size, LI> : short_address_register<mode::ind, Size, LI> {};
template <int Size, int LI>
struct short_address<mode::postinc, Size, LI> : short_address_register<mode::postinc, Size, LI> {};

// -(An): pc moves to A+6 and 2 internal cycles pass before the register is lowered.
template <int Size, int LI>
struct short_address<mode::predec, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.pc = c.prefetch_addr;
        c.cycles -= 2;
        operand_areg(c) -= operand_step<Size>(c.opcode);
        c.bus_addr = c.addr_temp = operand_areg(c);
        M68K_END
    }
};

// (d16,An) and (d8,An,Xi): EA is parked in prefetch_addr while access 2 (label 4, or
// LI after a long index) reads the next opcode at A+6.
template <bool Indexed, int LI>
struct short_address_displaced {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = Indexed ? brief_extension_step(c, operand_areg(c), c.data_in)
                                  : operand_areg(c) + m68k_alu::sign_extend_word(c.data_in);
        M68K_INDEXED_PROGRAM_READ(Indexed && c.micro_cond, 4, LI)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        c.prefetch_addr = c.pc + 4;
        M68K_END
    }
};
template <int Size, int LI>
struct short_address<mode::disp, Size, LI> : short_address_displaced<false, LI> {};
template <int Size, int LI>
struct short_address<mode::index, Size, LI> : short_address_displaced<true, LI> {};

// (xxx).W: the address word sign-extended; access 2 (label 4) reads the next opcode.
template <int Size, int LI>
struct short_address<mode::absw, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.addr_temp = c.prefetch_addr = m68k_alu::sign_extend_word(c.data_in);
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        c.prefetch_addr = c.pc + 2;
        M68K_END
    }
};

// (xxx).L: the high word into addr_temp, access 2 (label 4) the low word (irc keeps
// the high word), access 3 (label 6) the next opcode.
template <int Size, int LI>
struct short_address<mode::absl, Size, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.addr_temp = (c.addr_temp & 0xFFFFu) | (uint32_t(c.data_in) << 16);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(4)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.addr_temp = (c.addr_temp & 0xFFFF0000u) | c.data_in;
        c.prefetch_addr = c.addr_temp;
        M68K_PROGRAM_READ(6)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        c.prefetch_addr = c.pc + 2;
        M68K_END
    }
};

// ---- byte and word: the operand and the endings ------------------------------------------------
template <int Size, int L>
struct short_read {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_OPERAND_READ(Size, false, L)
        M68K_END
    }
};

// The writing forms: the step and its flags, the prefetch (label L) with EA parked in
// prefetch_addr, the decode latch and the interrupt sample, the write at EA (L + 2).
template <int Size, class Op, int L>
struct short_rmw_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.ir = c.irc;
        c.prefetch_addr = c.addr_temp;
        Op::template apply<Size>(c, c.data_in);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.ird = c.ir;
        c.sample_interrupt();
        c.data_out = out_word<Size>(c.alu_result);
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_WRITE(Size, L + 2)
        c.end_instruction();
        M68K_END
    }
};

// CMPI: the compare, the decode latch and the interrupt sample, then the prefetch
// (label L) and the ending.
template <int Size, class Op, int L>
struct short_compare_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.ir = c.irc;
        c.prefetch_addr = c.pc + 2;
        Op::template apply<Size>(c, c.data_in);
        c.ird = c.ir;
        c.sample_interrupt();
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
        c.irc = c.data_in = c.bus_value;
        Op::template apply<Size>(c, uint16_t(operand_dreg(c)));
        if (Op::writes) {
            const uint32_t keep = Size == 1 ? 0xFFFFFF00u : 0xFFFF0000u;
            operand_dreg(c) = (operand_dreg(c) & keep) | (c.alu_result & ~keep);
        }
        M68K_PREFETCH(4)
        c.end_instruction();
        M68K_END
    }
};

// ---- long: the address phases ---------------------------------------------------------------------
// Each takes over the word of access 2 (the next opcode, or the first extension word)
// and leaves bus_addr = EA and prefetch_addr = EA + 2 for the reads of the high and
// the low word. pc at the first read: A+6, but A+8 for (xxx).W and A+10 for (xxx).L.
template <mode M, int LI>
struct long_address;

// (An), (An)+ and -(An); -(An) lowers the register by 4 after 2 internal cycles.
template <mode M, int LI>
struct long_address_register {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        if (M == mode::predec) {
            c.cycles -= 2;
            operand_areg(c) -= 4;
        }
        c.bus_addr = operand_areg(c);
        c.prefetch_addr = c.bus_addr + 2;
        M68K_END
    }
};
template <int LI>
struct long_address<mode::ind, LI> : long_address_register<mode::ind, LI> {};
template <int LI>
struct long_address<mode::postinc, LI> : long_address_register<mode::postinc, LI> {};
template <int LI>
struct long_address<mode::predec, LI> : long_address_register<mode::predec, LI> {};

// The last program read of an address phase takes the next opcode: EA, parked in
// prefetch_addr, goes on the bus.
inline void long_operand_at_parked_address(m68000_device& c) {
    c.irc = c.data_in = c.bus_value;
    c.bus_addr = c.prefetch_addr;
    c.prefetch_addr = c.bus_addr + 2;
}

// (d16,An) and (d8,An,Xi): access 3 (label 6, or LI after a long index) reads the
// next opcode at A+8 while EA is parked in prefetch_addr.
template <bool Indexed, int LI>
struct long_address_displaced {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = Indexed ? brief_extension_step(c, operand_areg(c), c.data_in)
                                  : operand_areg(c) + m68k_alu::sign_extend_word(c.data_in);
        M68K_INDEXED_PROGRAM_READ(Indexed && c.micro_cond, 6, LI)
        long_operand_at_parked_address(c);
        M68K_END
    }
};
template <int LI>
struct long_address<mode::disp, LI> : long_address_displaced<false, LI> {};
template <int LI>
struct long_address<mode::index, LI> : long_address_displaced<true, LI> {};

template <int LI>
struct long_address<mode::absw, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.addr_temp = c.prefetch_addr = m68k_alu::sign_extend_word(c.data_in);
        M68K_PROGRAM_READ(6)
        long_operand_at_parked_address(c);
        M68K_END
    }
};

template <int LI>
struct long_address<mode::absl, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.addr_temp = (c.addr_temp & 0xFFFFu) | (uint32_t(c.data_in) << 16);
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(6)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.addr_temp = (c.addr_temp & 0xFFFF0000u) | c.data_in;
        c.prefetch_addr = c.addr_temp;
        M68K_PROGRAM_READ(8)
        long_operand_at_parked_address(c);
        M68K_END
    }
};

// ---- long: the operand and the endings -------------------------------------------------------------
// The high word at EA (label L) into alu_temp and alu_source, then the low word at
// EA + 2 (label L + 2), with addr_temp at EA + 2 and prefetch_addr back in the
// instruction stream (the word after the next opcode). (An)+ raises the register by 4
// only once the high word's read has passed its odd-address test.
template <mode M, int L>
struct long_read {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_DATA_READ_WORD(L)
        c.data_in = c.alu_temp = c.alu_source = c.bus_value;
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        if (M == mode::postinc) operand_areg(c) = c.addr_temp + 2;
        c.prefetch_addr = c.pc + (M == mode::disp || M == mode::index ? 4 : 2);
        M68K_DATA_READ_WORD(L + 2)
        M68K_END
    }
};

// The writing forms: the low-word step, the prefetch (label L), the high-word step and
// its merge, the low word written at EA + 2 (label L + 2), the decode latch and the
// interrupt sample, the high word written at EA (label L + 4).
template <class Op, int L>
struct long_rmw_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.ir = c.irc;
        c.prefetch_addr = c.addr_temp;
        Op::low(c, c.data_in);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.data_out = c.alu_result;
        c.prefetch_addr = c.addr_temp - 2;
        Op::high(c, c.alu_temp);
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

// CMPI.L: both word steps, the decode latch and the interrupt sample before the
// prefetch (label L), which is the last access.
template <class Op, int L>
struct long_compare_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.ir = c.irc;
        c.prefetch_addr = c.pc + 2;
        Op::low(c, c.data_in);
        c.ird = c.ir;
        c.sample_interrupt();
        Op::high(c, c.alu_temp);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// Long Dn (16 cycles; CMPI.L 14): the low-word step writes the register's low word
// before the last access (label 6), the high-word step its high word after it, with 2
// internal cycles on either side of the sample. CMPI.L makes both steps before the
// access and has only the closing 2 cycles.
template <class Op>
struct long_register_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.ir = c.irc;
        Op::low(c, uint16_t(operand_dreg(c)));
        if (Op::writes) operand_dreg(c) = (operand_dreg(c) & 0xFFFF0000u) | c.alu_result;
        else Op::high(c, uint16_t(operand_dreg(c) >> 16));
        M68K_PROGRAM_READ(6)
        c.irc = c.data_in = c.bus_value;
        if (Op::writes) {
            Op::high(c, uint16_t(operand_dreg(c) >> 16));
            c.cycles -= 2;
        }
        c.ird = c.ir;
        c.sample_interrupt();
        if (Op::writes) operand_dreg(c) = (operand_dreg(c) & 0xFFFFu) | (uint32_t(c.alu_result) << 16);
        c.prefetch_addr = c.pc + 2;
        c.cycles -= 2;  // after the opcode constant, before the next state: no step reads cycles in between
        c.end_instruction();
        M68K_END
    }
};

// ---- the states ---------------------------------------------------------------------------------------
template <class Op, int Size>
struct register_form {
    static constexpr uint8_t highest = Size == 4 ? 6 : 4;
    template <bool Resume>
    static bool run(m68000_device& c) {
        if constexpr (Size == 4) {
            return immediate_long::run<Resume>(c) && long_register_end<Op>::template run<Resume>(c);
        } else {
            return immediate_word::run<Resume>(c) && short_register_end<Size, Op>::template run<Resume>(c);
        }
    }
};

// A byte or word in memory: the extension words, the next opcode, the operand, the
// prefetch, then the write.
template <class Op, mode M, int Size>
struct short_memory_form {
    static constexpr int ext = extension_words(M);
    static constexpr int accesses = ext + 3 + (Op::writes ? 1 : 0);
    static constexpr int long_index_label = 2 * accesses + 2;
    static constexpr uint8_t highest = uint8_t(M == mode::index ? long_index_label : 2 * accesses);
    static constexpr int read_label = 2 * ext + 4;
    using address = short_address<M, Size, long_index_label>;
    using read = short_read<Size, read_label>;
    using end = std::conditional_t<Op::writes, short_rmw_end<Size, Op, read_label + 2>,
                                   short_compare_end<Size, Op, read_label + 2>>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return immediate_word::run<Resume>(c) && address::template run<Resume>(c) && read::template run<Resume>(c) &&
               end::template run<Resume>(c);
    }
};

// A long in memory: the immediate's low word, ext extension words, the next opcode,
// the two operand words, the prefetch, then the two writes.
template <class Op, mode M>
struct long_memory_form {
    static constexpr int ext = extension_words(M);
    static constexpr int accesses = ext + 5 + (Op::writes ? 2 : 0);
    static constexpr int long_index_label = 2 * accesses + 2;
    static constexpr uint8_t highest = uint8_t(M == mode::index ? long_index_label : 2 * accesses);
    static constexpr int read_label = 2 * ext + 6;
    using address = long_address<M, long_index_label>;
    using read = long_read<M, read_label>;
    using end = std::conditional_t<Op::writes, long_rmw_end<Op, read_label + 4>, long_compare_end<Op, read_label + 4>>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return immediate_long::run<Resume>(c) && address::template run<Resume>(c) && read::template run<Resume>(c) &&
               end::template run<Resume>(c);
    }
};

template <class Op, mode M, int Size>
using form = std::conditional_t<M == mode::dn, register_form<Op, Size>,
                                std::conditional_t<Size == 4, long_memory_form<Op, M>, short_memory_form<Op, M, Size>>>;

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
