// The frame shared by the single-operand instructions (NEG, NEGX, CLR, NOT, NBCD,
// TST, TAS and the status-register moves): the operand address steps of the eleven
// modes (with the latch updates these instructions make on the way), the register
// forms of the read-modify-write instructions and the register-walk step of the
// index modes. The operand reads and the memory endings are the shared ones
// (m68000_address_steps.h, m68000_rmw_steps.h).
//
// Phases take their first label as a template parameter: `L0` is the label before
// the phase's first access (its first access stores L0 + 2), so a state's labels run
// 2, 4, ... in the order of its accesses. The index modes store `LI` (2n + 2 for a
// state of n accesses) instead of L0 + 2 when a long index splits at the extension
// word.
//
// An instruction is an `Op` struct (see `standard_incidentals`) that gives its
// operation and the forms of the incidental latch updates it makes while the
// operand address is formed; those updates are part of the saved machine state only.
#pragma once
#include <type_traits>

#include "cpu/m68000/m68000_address_modes.h"
#include "cpu/m68000/m68000_address_steps.h"
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_flow_steps.h"
#include "cpu/m68000/m68000_mode_states.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_phase_chain.h"
#include "cpu/m68000/m68000_rmw_steps.h"
#include "cpu/m68000/m68000_steps.h"
#include "cpu/m68000/m68000_unary_alu.h"

namespace m68k_unary {

using mode = ea_mode;

constexpr uint32_t sign_extend_word(uint32_t v) { return m68k_alu::sign_extend_word(v); }

// The operand's address register: A7 is the active stack pointer.
inline uint32_t& operand_areg(m68000_device& c) { return c.areg(c.opcode); }
// A data register operand.
inline uint32_t& operand_dreg(m68000_device& c) { return c.regs[c.opcode & 7]; }

// The low word of the register that reg_index names (always one of the 17 entries
// in a state the core runs; 0 otherwise, so no index leaves the array).
inline uint16_t indexed_register_word(const m68000_device& c) {
    return c.reg_index < 17 ? uint16_t(c.regs[c.reg_index]) : uint16_t(0);
}

// ---- the incidental updates ------------------------------------------------------------
// What every instruction makes while its operand address is formed (most use these
// forms; NOT and MOVE to SR change the test, CLR, TST and TAS add a step in the
// absolute modes).
struct standard_incidentals {
    // The test of data_in: alu_result := data_in, alu_flags := X with Z or N of
    // data_in at the operand size (a byte for the byte forms, a word otherwise).
    template <int Size>
    static void test_data_in(m68000_device& c) {
        c.alu_result = c.data_in;
        c.alu_flags = m68k_unary_alu::test<Size == 1 ? 1 : 2>(c.data_in, c.sr);
    }
    // The step some instructions add where (xxx).W and (xxx).L latch byte_latch.
    template <int Size>
    static void absolute_step(m68000_device&) {}
};

// The test of data_in with X and C together (0x11) where sr has X set.
struct carry_with_x_incidentals : standard_incidentals {
    template <int Size>
    static void test_data_in(m68000_device& c) {
        c.alu_result = c.data_in;
        c.alu_flags = uint16_t(((c.sr & 0x10) ? 0x11 : 0) | m68k_alu::nz<Size == 1 ? 1 : 2>(c.data_in));
    }
};

// byte_latch := the low byte of the register that reg_index names.
inline void latch_byte(m68000_device& c) {
    c.byte_latch = uint8_t(indexed_register_word(c));
}

// ---- the operand address steps ----------------------------------------------------------
// Each leaves bus_addr = ea for the first operand access; the byte and word forms
// also leave addr_temp = ea and prefetch_addr at the instruction-stream word after
// irc (unchanged in (An)), the long forms prefetch_addr = ea + 2.
template <mode M, int Size, class Op, int L0, int LI>
struct address_steps;

template <int Size, class Op, int L0, int LI>
struct address_steps<mode::ind, Size, Op, L0, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        Op::template test_data_in<Size>(c);
        c.bus_addr = operand_areg(c);
        if (Size == 4) {
            c.prefetch_addr = c.bus_addr + 2;
        } else {
            latch_byte(c);
            c.addr_temp = c.bus_addr;
        }
        M68K_END
    }
};

template <int Size, class Op, int L0, int LI>
struct address_steps<mode::postinc, Size, Op, L0, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        Op::template test_data_in<Size>(c);
        c.bus_addr = operand_areg(c);
        if (Size == 4) {
            // The long form adds 4 only after the high word's read.
            c.prefetch_addr = c.bus_addr + 2;
        } else {
            c.alu_source = c.data_in;
            latch_byte(c);
            c.addr_temp = c.bus_addr;
            operand_areg(c) += operand_step<Size>(c.opcode);
            c.prefetch_addr = c.pc + 2;
        }
        M68K_END
    }
};

template <int Size, class Op, int L0, int LI>
struct address_steps<mode::predec, Size, Op, L0, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        Op::template test_data_in<Size>(c);
        if (Size == 4) {
            c.cycles -= 2;
            operand_areg(c) -= 4;
            c.bus_addr = operand_areg(c);
            c.prefetch_addr = c.bus_addr + 2;
        } else {
            c.alu_source = c.data_in;
            latch_byte(c);
            c.pc = c.prefetch_addr;
            c.cycles -= 2;
            operand_areg(c) -= operand_step<Size>(c.opcode);
            c.bus_addr = c.addr_temp = operand_areg(c);
        }
        M68K_END
    }
};

// Behind the extension word of the displacement and index modes: byte_latch (byte
// and word), the test of data_in, EA from prefetch_addr into bus_addr.
template <int Size, class Op>
struct parked_address_steps {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (Size != 4) latch_byte(c);
        Op::template test_data_in<Size>(c);
        m68k_ea::operand_at_parked_address<Size>(c, c.pc + 4);
        M68K_END
    }
};

// (d16,An) and (d16,PC): An, or pc (the extension word's address), plus d16.
template <int Size, class Op, int L0, int LI>
struct address_steps<mode::disp, Size, Op, L0, LI>
    : phase_chain<m68k_ea::displacement_word<false, L0 + 2>, parked_address_steps<Size, Op>> {};
template <int Size, class Op, int L0, int LI>
struct address_steps<mode::pcdisp, Size, Op, L0, LI>
    : phase_chain<m68k_ea::displacement_word<true, L0 + 2>, parked_address_steps<Size, Op>> {};

// The brief extension word of (d8,An,Xi) and (d8,PC,Xi): 2 internal cycles, the
// test of d8 into alu_result and alu_flags, the refill of the prefetch (label L; LI
// on the long-index path), the register walk.
template <bool PC, int L, int LI>
struct index_word {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        c.bus_addr = c.prefetch_addr;
        c.micro_cond = c.irc & 0x0800;
        c.prefetch_addr = index_address(c, PC ? c.pc : operand_areg(c));
        c.alu_result = uint16_t(m68k_alu::sign_extend_byte(c.data_in));
        c.alu_flags = uint16_t((c.data_in & 0x80) ? 0x08 : (c.data_in & 0xFF) == 0 ? 0x04 : 0);
        M68K_INDEXED_PROGRAM_READ(c.micro_cond, L, LI)
        c.irc = c.data_in = c.bus_value;
        register_walk(c);
        M68K_END
    }
};
template <int Size, class Op, int L0, int LI>
struct address_steps<mode::index, Size, Op, L0, LI>
    : phase_chain<index_word<false, L0 + 2, LI>, parked_address_steps<Size, Op>> {};
template <int Size, class Op, int L0, int LI>
struct address_steps<mode::pcindex, Size, Op, L0, LI>
    : phase_chain<index_word<true, L0 + 2, LI>, parked_address_steps<Size, Op>> {};

// (xxx).W and the last steps of (xxx).L: as the shared steps, with byte_latch and the
// instruction's absolute step before the read of the next opcode and the test of
// data_in after it.
template <bool Long, int Size, class Op, int L>
struct absolute_steps {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.pc = c.prefetch_addr;
        c.prefetch_addr = m68k_ea::absolute_address<Long>(c);
        store_whole(c.addr_temp, c.prefetch_addr);
        latch_byte(c);
        Op::template absolute_step<Size>(c);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        Op::template test_data_in<Size>(c);
        c.bus_addr = c.addr_temp;
        c.prefetch_addr = Size == 4 ? c.addr_temp + 2 : c.pc + 2;
        M68K_END
    }
};
template <int Size, class Op, int L0, int LI>
struct address_steps<mode::absw, Size, Op, L0, LI> : absolute_steps<false, Size, Op, L0 + 2> {};
template <int Size, class Op, int L0, int LI>
struct address_steps<mode::absl, Size, Op, L0, LI>
    : phase_chain<m68k_ea::absolute_long_high_word<L0 + 2>, absolute_steps<true, Size, Op, L0 + 4>> {};

// #imm (word): the immediate into the low half of data_temp and the high half of
// addr_temp, then the refill of the prefetch; the operand is data_temp.
template <int Size, class Op, int L0, int LI>
struct address_steps<mode::imm, Size, Op, L0, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.pc = c.prefetch_addr;
        store_whole(c.data_temp, (c.data_temp & 0xFFFF0000u) | c.data_in);
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(c.data_in) << 16));
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(L0 + 2)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// ---- the operand reads -----------------------------------------------------------------
// The shared ones (m68000_address_steps.h): a byte or word into data_in; a long's
// high word into alu_source and alu_temp, its low word into data_in with addr_temp
// left at ea + 2, (An)+ adding 4 between the two reads.
using m68k_ea::operand_read;

// ---- read-modify-write endings -----------------------------------------------------------
// An `Op` of these endings gives
//   template <int Size> static void apply(m68000_device&, uint32_t operand);  // byte/word
//   static void low(m68000_device&, uint32_t word);   // a long's low half
//   static void high(m68000_device&, uint32_t word);  // its high half (borrow from alu_flags)
// each setting alu_result and alu_flags and making its transfer into sr. The memory
// forms end on the shared read-modify-write ending (m68000_rmw_steps.h).

// Byte or word in Dn: the result replaces bits 0-7 or 0-15 before the prefetch.
template <int Size, class Op>
struct rmw_register {
    static constexpr int accesses = 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        load_instruction_register(c, c.prefetch_addr + 2);
        Op::template apply<Size>(c, operand_dreg(c));
        latch_decode(c);
        {
            const uint32_t keep = Size == 1 ? 0xFFFFFF00u : 0xFFFF0000u;
            store_whole(operand_dreg(c), (operand_dreg(c) & keep) | (c.alu_result & ~keep));
        }
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// A long in Dn: both halves and their transfers before the prefetch, the low word
// written before it and the high word after it, then 2 closing cycles.
template <class Op>
struct rmw_register<4, Op> : ending_read_state<rmw_register<4, Op>, 2, false> {
    static constexpr int accesses = 1;
    M68000_ALWAYS_INLINE static void before(m68000_device& c) {
        load_instruction_register(c, c.prefetch_addr + 2);
        Op::low(c, operand_dreg(c) & 0xFFFF);
        store_whole(operand_dreg(c), (operand_dreg(c) & 0xFFFF0000u) | c.alu_result);
        Op::high(c, operand_dreg(c) >> 16);
    }
    M68000_ALWAYS_INLINE static bool after(m68000_device& c) {
        c.irc = c.data_in = c.bus_value;
        latch_decode(c);
        c.prefetch_addr = c.pc + 2;
        store_whole(operand_dreg(c), (operand_dreg(c) & 0xFFFF) | (uint32_t(c.alu_result) << 16));
        c.cycles -= 2;  // charged after the opcode constant, before the next state: no step reads cycles
        c.end_instruction();
        return true;
    }
    // Both halves from one 32-bit operation (Op::whole), where the operation has one.
    M68000_ALWAYS_INLINE static bool whole(m68000_device& c)
        requires requires { Op::whole(c, 0u); }
    {
        load_instruction_register(c, c.prefetch_addr + 2);
        c.irc = c.data_in = c.bus_value;
        operand_dreg(c) = Op::whole(c, operand_dreg(c));
        return close_whole_ending(c, 2);
    }
};

// A whole read-modify-write state in a memory mode: the address steps, the operand
// read(s) and the ending, labelled in access order.
template <mode M, int Size, class Op>
struct rmw_memory {
    static constexpr int ext = extension_words(M);
    static constexpr int accesses = ext + (Size == 4 ? 5 : 3);
    static constexpr int long_index_label = 2 * accesses + 2;
    using address = address_steps<M, Size, Op, 0, long_index_label>;
    using read = operand_read<M, Size, 2 * ext + 2>;
    using end = rmw_ending<Size, Op, 2 * ext + (Size == 4 ? 6 : 4)>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return address::template run<Resume>(c) && read::template run<Resume>(c) && end::template run<Resume>(c);
    }
};

// A read-modify-write instruction in a data-alterable mode.
template <class Op>
struct rmw {
    template <mode M, int Size>
    using form = std::conditional_t<M == mode::dn, rmw_register<Size, Op>, rmw_memory<M, Size, Op>>;
};

// ---- registration -------------------------------------------------------------------------
// The 24 states of byte, word and long in the eight data-alterable modes, the byte
// Dn form first. `Form<M, Size>` is the body of each; its `accesses` counts its
// accesses.
template <template <mode, int> class Form>
void add_three_sizes(m68000_handler_sink& s, uint16_t first) {
    add_mode_states<Form, 1>(s, first, mode_lists::data_alterable{});
    add_mode_states<Form, 2>(s, uint16_t(first + 8), mode_lists::data_alterable{});
    add_mode_states<Form, 4>(s, uint16_t(first + 16), mode_lists::data_alterable{});
}

}  // namespace m68k_unary
