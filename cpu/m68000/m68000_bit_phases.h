// The steps of BTST, BCHG, BCLR and BSET as phases: the immediate bit-number phase,
// the operand phases of the memory modes (a byte read at the effective address), the
// test ending of BTST, the read-modify-write ending of the three changes, and the
// first step of the data-register forms, which take the bit number modulo 32 in one
// 16-bit half.
//
// The bit number comes from Dx (opcode bits 11-9) or from the immediate word that the
// bit-number phase keeps in the low half of data_temp; byte_latch takes its low byte
// before the operand is read, so only bits 7-0 ever count (bits 2-0 on a byte, 4-0 on
// a register).
//
// Labels: `L0` is the label before a phase's first access (0 in the register
// bit-number forms, 2 behind the bit-number phase); the k-th access of a state stores
// 2k, and the program read behind the index word stores `LI` (2n + 2 for a state of
// n accesses) when the index word selects a long index.
#pragma once
#include <type_traits>

#include "cpu/m68000/m68000_address_steps.h"
#include "cpu/m68000/m68000_bit_alu.h"
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_phase_chain.h"
#include "cpu/m68000/m68000_unary_steps.h"

namespace m68k_bit {

using m68k_unary::mode;
namespace alu = m68k_bit_alu;
using alu::change;

// Where the bit number comes from.
struct register_bit_number {
    static uint32_t get(const m68000_device& c) { return c.regs[(c.opcode >> 9) & 7]; }
};
struct immediate_bit_number {
    static uint32_t get(const m68000_device& c) { return c.data_temp; }
};
template <bool Immediate>
using bit_number_source = std::conditional_t<Immediate, immediate_bit_number, register_bit_number>;
template <class Number>
inline void latch_bit_number(m68000_device& c) {
    c.byte_latch = uint8_t(Number::get(c));
}

inline uint32_t& address_register(m68000_device& c) { return c.areg(c.opcode); }
inline uint32_t& data_register(m68000_device& c) { return c.regs[c.opcode & 7]; }

// The test of a byte at bit byte_latch & 7: alu_flags and alu_result, Z into sr.
inline void test_byte(m68000_device& c, uint16_t unit) {
    const alu::test_result t = alu::test(unit, alu::byte_mask(c.byte_latch), 0x80, c.sr);
    c.alu_result = t.value;
    c.alu_flags = t.flags;
    c.sr = alu::test_to_sr(c.sr, t.flags);
}
// The test of a register half at bit byte_latch & 15.
inline void test_half(m68000_device& c, uint16_t unit) {
    const alu::test_result t = alu::test(unit, alu::half_mask(c.byte_latch), 0x8000, c.sr);
    c.alu_result = t.value;
    c.alu_flags = t.flags;
    c.sr = alu::test_to_sr(c.sr, t.flags);
}

// ---- the immediate bit number ----------------------------------------------------------------
// The bit-number word (data_in at entry) into the low half of data_temp, pc moved on
// to the next word, which is read (label 2).
struct bit_number_phase {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.prefetch_addr;
        store_whole(c.data_temp, (c.data_temp & 0xFFFF0000u) | c.data_in);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// ---- operand phases ---------------------------------------------------------------------------
// Each ends with the operand byte read (data space, or program space for the
// PC-relative modes; no address-error exit) into bus_value, addr_temp = the effective
// address and prefetch_addr at the program word after the extension words.
//
// (An), (d16,An), (d8,An,Xi), (d16,PC) and (d8,PC,Xi): the shared address steps
// (m68000_address_steps.h), then byte_latch takes the bit number in the step of the
// read.
template <mode M, class Number, int L>
struct latched_byte_read {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        latch_bit_number<Number>(c);
        M68K_OPERAND_READ(1, is_pc_relative(M), L)
        M68K_END
    }
};
template <mode M, class Number, int L0, int LI>
struct operand_phase : phase_chain<m68k_ea::address_steps<M, 1, L0, LI>,
                                   latched_byte_read<M, Number, L0 + 2 * extension_words(M) + 2>> {};

// (An)+ and -(An) step An by 1 (A7 by 2) before the read.
template <class Number, int L0, int LI>
struct operand_phase<mode::postinc, Number, L0, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.addr_temp = address_register(c);
        address_register(c) += operand_step<1>(c.opcode);
        latch_bit_number<Number>(c);
        M68K_DATA_READ_BYTE(L0 + 2)
        M68K_END
    }
};

template <class Number, int L0, int LI>
struct operand_phase<mode::predec, Number, L0, LI> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        latch_bit_number<Number>(c);
        c.cycles -= 2;
        address_register(c) -= operand_step<1>(c.opcode);
        c.bus_addr = c.addr_temp = address_register(c);
        M68K_DATA_READ_BYTE(L0 + 2)
        M68K_END
    }
};

// (xxx).W, and (xxx).L after the read of its low address word: pc past the last
// address word, the bit number latched, EA into addr_temp (prefetch_addr is left
// where it is) while the next opcode is read (label L), then the byte (L + 2).
template <bool Long, class Number, int L>
struct absolute_operand {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.prefetch_addr;
        latch_bit_number<Number>(c);
        store_whole(c.addr_temp, m68k_ea::absolute_address<Long>(c));
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        c.prefetch_addr = c.pc + 2;
        M68K_DATA_READ_BYTE(L + 2)
        M68K_END
    }
};
template <class Number, int L0, int LI>
struct operand_phase<mode::absw, Number, L0, LI> : absolute_operand<false, Number, L0 + 2> {};
template <class Number, int L0, int LI>
struct operand_phase<mode::absl, Number, L0, LI>
    : phase_chain<m68k_ea::absolute_long_high_word<L0 + 2>, absolute_operand<true, Number, L0 + 4>> {};

// ---- memory endings ---------------------------------------------------------------------------
// BTST: the test of the byte in bus_value and the sample, then the prefetch (label L).
template <int L>
struct test_ending {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.data_in = c.bus_value;
        open_ending(c);
        c.prefetch_addr += 2;
        test_byte(c, c.bus_value);
        latch_decode(c);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// BCHG, BCLR, BSET: the new byte formed from bus_value (the old one kept in
// alu_source), the prefetch (label L), the sample and the test of the old byte, the
// new byte written back at addr_temp (label L + 2), even when it is unchanged.
template <change Op, int L>
struct change_ending {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        c.alu_source = c.bus_value;
        c.pc = c.prefetch_addr;
        c.prefetch_addr += 2;
        c.alu_result = alu::changed(Op, uint16_t(c.bus_value & 0xFF), alu::byte_mask(c.byte_latch));
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        latch_decode(c);
        c.data_out = uint16_t((c.alu_result & 0xFF) * 0x0101);
        test_byte(c, c.alu_source);
        M68K_DATA_WRITE_BYTE(L + 2)
        c.end_instruction();
        M68K_END
    }
};

// A memory form: [the bit-number phase,] the operand phase, then the ending (given the
// label of its first access), whose accesses are `EndingAccesses`: the test's prefetch,
// or a change's prefetch and write.
template <bool Immediate, mode M, int EndingAccesses, template <int> class Ending>
struct memory_form {
    static constexpr int L0 = Immediate ? 2 : 0;
    static constexpr int operand_accesses = extension_words(M) + 1;
    static constexpr int accesses = (Immediate ? 1 : 0) + operand_accesses + EndingAccesses;
    using operand = operand_phase<M, bit_number_source<Immediate>, L0, 2 * accesses + 2>;
    using ending = Ending<L0 + 2 * operand_accesses + 2>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        if (Immediate && !bit_number_phase::run<Resume>(c)) return false;
        return operand::template run<Resume>(c) && ending::template run<Resume>(c);
    }
};
template <change Op>
struct change_ending_of {
    template <int L>
    using type = change_ending<Op, L>;
};

// ---- data-register forms -------------------------------------------------------------------------
// Their first step before the prefetch: the queue moves on, the bit number's low byte,
// its bit 4 (the half: micro_cond 0x10 for the high word) and the whole number are
// latched, and the low word of Dn goes to alu_source.
template <class Number>
inline void register_form_setup(m68000_device& c) {
    open_ending(c);
    const uint32_t n = Number::get(c);
    c.byte_latch = uint8_t(n);
    c.addr_temp = n;
    c.micro_cond = n & 0x10;
    c.alu_source = uint16_t(data_register(c));
    c.prefetch_addr += 2;
}

}  // namespace m68k_bit
