// Scc: a byte set to 0xFF when the condition holds and to 0x00 when it does not,
// on a data register or in seven memory modes, for the sixteen conditions. The
// condition codes are only read. A memory operand is read first (its value is
// dropped), then the next word is prefetched, then the byte is written; both
// outcomes take the same cycles. The outcome picks the prefetch's split label, so a
// resumed state follows the path it chose without testing the condition again.
#include <utility>

#include "cpu/m68000/m68000_address_steps.h"
#include "cpu/m68000/m68000_phase_chain.h"
#include "cpu/m68000/m68000_unary_steps.h"

namespace {

using namespace m68k_unary;
namespace alu = m68k_unary_alu;

// What the condition test leaves in micro_cond: T and F test nothing.
template <uint32_t CC>
inline uint32_t condition_value(const m68000_device& c) {
    if (CC == 0) return 1;
    if (CC == 1) return 0;
    return alu::condition_value(CC, c.sr);
}

inline uint16_t x_flag(const m68000_device& c) { return uint16_t(c.sr & flag_x); }

// The test of a word into alu_result and alu_flags (X with Z and N of its low byte)
// that the memory forms make on the way to the operand.
inline void test_low_byte(m68000_device& c, uint16_t w) {
    c.alu_result = w;
    c.alu_flags = alu::test<1>(w, c.sr);
}

// ---- Scc Dn ------------------------------------------------------------------------------
// False: the byte cleared before the prefetch (label 2), 4 cycles. True: the prefetch
// (label 4) with prefetch_addr parked on addr_temp, then E2 and the byte set, 2
// closing cycles, 6 in all.
template <uint32_t CC>
struct scc_register {
    static constexpr int accesses = 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        c.micro_cond = condition_value<CC>(c);
        c.pc = c.prefetch_addr;
        c.alu_flags = uint16_t(x_flag(c) | flag_z);
        c.alu_result = 0;
        if (c.micro_cond) {
            c.prefetch_addr = c.addr_temp;
            c.alu_flags = uint16_t(x_flag(c) | flag_n);
            c.alu_result = 0xFF;
            M68K_PROGRAM_READ(4)
            c.irc = c.data_in = c.bus_value;
            latch_decode(c);
            store_whole(operand_dreg(c), (operand_dreg(c) & 0xFFFFFF00u) | (c.alu_result & 0xFF));
            c.prefetch_addr = c.pc + 2;
            c.cycles -= 2;
            c.end_instruction();
        } else {
            latch_decode(c);
            operand_dreg(c) &= 0xFFFFFF00u;
            c.prefetch_addr = c.pc + 2;
            M68K_PROGRAM_READ(2)
            c.irc = c.data_in = c.bus_value;
            c.end_instruction();
        }
        M68K_END
    }
};

// ---- the memory forms' common end ----------------------------------------------------------
// After the operand read: the condition, the prefetch (label LF on the false path,
// LT on the true one) with prefetch_addr holding ea, the register walk on the false
// path, E2, the byte write at ea (label LW), E3.
template <uint32_t CC, int LF, int LT, int LW>
struct scc_memory_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        c.micro_cond = condition_value<CC>(c);
        c.pc = c.prefetch_addr;
        c.alu_flags = uint16_t(x_flag(c) | flag_z);
        c.alu_result = 0;
        c.prefetch_addr = c.addr_temp;
        if (c.micro_cond) {
            c.alu_flags = uint16_t(x_flag(c) | flag_n);
            c.alu_result = 0xFF;
            M68K_PROGRAM_READ(LT)
            c.irc = c.data_in = c.bus_value;
        } else {
            M68K_PROGRAM_READ(LF)
            c.irc = c.data_in = c.bus_value;
            register_walk(c);
        }
        c.bus_addr = c.prefetch_addr;
        latch_decode(c);
        c.data_out = uint16_t((c.alu_result & 0xFF) * 0x0101);
        c.prefetch_addr = c.pc + 2;
        M68K_DATA_WRITE_BYTE(LW)
        c.end_instruction();
        M68K_END
    }
};

// ---- the operand address and read of each memory mode ---------------------------------------
// Each ends with the byte read of the operand; byte_latch takes the low byte of
// data_temp on the way.
template <mode M>
struct scc_operand;

template <>
struct scc_operand<mode::ind> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.addr_temp = operand_areg(c);
        test_low_byte(c, c.data_in);
        c.byte_latch = uint8_t(c.data_temp);
        M68K_DATA_READ_BYTE(2)
        M68K_END
    }
};

template <>
struct scc_operand<mode::postinc> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = operand_areg(c);
        c.alu_source = c.data_in;
        c.byte_latch = uint8_t(c.data_temp);
        c.addr_temp = c.bus_addr;
        operand_areg(c) += operand_step<1>(c.opcode);
        c.prefetch_addr = c.pc + 2;
        test_low_byte(c, c.data_in);
        M68K_DATA_READ_BYTE(2)
        M68K_END
    }
};

template <>
struct scc_operand<mode::predec> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.alu_source = c.data_in;
        c.pc = c.prefetch_addr;
        c.byte_latch = uint8_t(c.data_temp);
        c.cycles -= 2;
        operand_areg(c) -= operand_step<1>(c.opcode);
        c.bus_addr = c.addr_temp = operand_areg(c);
        test_low_byte(c, c.data_in);
        M68K_DATA_READ_BYTE(2)
        M68K_END
    }
};

// (d16,An) and (d8,An,Xi): the extension word (the index form's refill stores 2 for a
// word index and 12 for a long one, the register walk following it on both paths),
// then the byte at the parked address (label 4).
struct parked_byte_operand {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        c.prefetch_addr = c.pc + 4;
        test_low_byte(c, c.data_in);
        c.byte_latch = uint8_t(c.data_temp);
        M68K_DATA_READ_BYTE(4)
        M68K_END
    }
};
template <>
struct scc_operand<mode::disp> : phase_chain<m68k_ea::displacement_word<false, 2>, parked_byte_operand> {};
template <>
struct scc_operand<mode::index> : phase_chain<index_word<false, 2, 12>, parked_byte_operand> {};

// The absolute forms test byte_latch OR the address word's low byte on the way.
inline void test_latch_with(m68000_device& c, uint16_t w) {
    c.byte_latch = uint8_t(c.data_temp);
    const uint16_t b = uint16_t((c.byte_latch | w) & 0xFF);
    c.alu_result = b;
    c.alu_flags = alu::test<1>(b, c.sr);
}

// (xxx).W, and (xxx).L after the read of its low address word: pc past the last
// address word, EA into addr_temp, parked in prefetch_addr while the next opcode is
// read (label L), then the byte (L + 2).
template <bool Long, int L>
struct absolute_operand {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.pc = c.prefetch_addr;
        test_latch_with(c, c.data_in);
        c.prefetch_addr = m68k_ea::absolute_address<Long>(c);
        store_whole(c.addr_temp, c.prefetch_addr);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        c.prefetch_addr = c.pc + 2;
        test_low_byte(c, c.data_in);
        M68K_DATA_READ_BYTE(L + 2)
        M68K_END
    }
};
template <>
struct scc_operand<mode::absw> : absolute_operand<false, 2> {};
template <>
struct scc_operand<mode::absl> : phase_chain<m68k_ea::absolute_long_high_word<2>, absolute_operand<true, 4>> {};

template <uint32_t CC, mode M>
struct scc_memory {
    static constexpr int ext = extension_words(M);
    static constexpr int accesses = ext + 3;
    // The operand read is access ext + 1 and the write access ext + 3; the prefetch
    // between them stores 2 (ext + 2) on the false path and the label after the
    // write's on the true one.
    static constexpr int read_label = 2 * (ext + 1);
    // The labels it stores at most: the true path's prefetch label, or the long-index
    // label of (d8,An,Xi).
    static constexpr uint8_t highest = uint8_t(M == mode::index ? 12 : read_label + 6);
    using end = scc_memory_end<CC, read_label + 2, read_label + 6, read_label + 4>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return scc_operand<M>::template run<Resume>(c) && end::template run<Resume>(c);
    }
};


template <uint32_t CC>
struct scc_forms {
    template <mode M>
    using memory = scc_memory<CC, M>;
};

template <uint32_t CC>
void add_condition(m68000_handler_sink& s, uint16_t dn, uint16_t ind) {
    s.add<scc_register<CC>>(dn, 4);
    add_mode_states<scc_forms<CC>::template memory>(s, ind, mode_lists::alterable_memory{});
}

// T sits apart (811-819); the others follow F at 846 in blocks of nine (Scc Dn,
// DBcc, the seven memory forms).
constexpr uint16_t scc_dn_state(uint32_t cc) { return uint16_t(cc == 0 ? uint32_t(state_st_b_dn) : state_sf_b_dn + 9 * (cc - 1)); }

static_assert(state_st_b_ind == state_st_b_dn + 2 && state_st_b_absl == state_st_b_dn + 8 &&
              state_sle_b_dn == scc_dn_state(15) && state_sle_b_absl == scc_dn_state(15) + 8 &&
              state_shi_b_ind == scc_dn_state(2) + 2,
              "each condition's Scc states follow its Scc Dn and DBcc states");

template <uint32_t... CC>
void add_conditions(m68000_handler_sink& s, std::integer_sequence<uint32_t, CC...>) {
    (add_condition<CC>(s, scc_dn_state(CC), uint16_t(scc_dn_state(CC) + 2)), ...);
}

}  // namespace

void m68000_handlers_scc(m68000_handler_sink& s) { add_conditions(s, std::make_integer_sequence<uint32_t, 16>{}); }
