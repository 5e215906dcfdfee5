// TST and TAS: the single-operand instructions that test their operand. TST only
// reads it; TAS reads a byte and writes it back with bit 7 set, the read and the
// write an indivisible pair (no split between them) ahead of the prefetch.
#include "cpu/m68000/m68000_unary_steps.h"

namespace {

using namespace m68k_unary;
namespace alu = m68k_unary_alu;

// ---- TST -------------------------------------------------------------------------------
// In (xxx).W and (xxx).L TST adds a test where it latches byte_latch: of byte_latch
// OR the low byte of data_in (byte), or of data_in OR the walked register's word.
struct tst_op : standard_incidentals {
    template <int Size>
    static void absolute_step(m68000_device& c) {
        if (Size == 1) {
            const uint16_t b = uint16_t((c.byte_latch | c.data_in) & 0xFF);
            c.alu_result = b;
            c.alu_flags = alu::test<1>(b, c.sr);
        } else {
            const uint16_t w = uint16_t(c.data_in | indexed_register_word(c));
            c.alu_result = w;
            c.alu_flags = alu::test<2>(w, c.sr);
        }
    }
};

// The test of a byte or word: N and Z, V and C clear, X kept; alu_result the
// operand word.
template <int Size>
inline void test_word(m68000_device& c, uint16_t word) {
    c.alu_result = word;
    c.alu_flags = alu::test<Size>(word, c.sr);
    c.sr = alu::transfer_nzvc(c.sr, c.alu_flags);
}
// The test of a long as two words, written to sr once: N from the high word, Z only
// when both are zero; alu_flags keeps the high word's test alone.
inline void test_long(m68000_device& c, uint16_t low, uint16_t high) {
    const uint16_t l = alu::test<2>(low, c.sr);
    const uint16_t h = alu::test<2>(high, c.sr);
    c.alu_flags = h;
    c.alu_result = high;
    c.sr = uint16_t((c.sr & 0xFFF0) | (h & flag_n) | (l & h & flag_z));
}

// The flags reach sr before the ending's prefetch (label L).
template <int Size, int L>
struct tst_memory_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (Size == 4) test_long(c, c.data_in, c.alu_source);
        else test_word<Size>(c, c.data_in);
        M68K_PREFETCH(L)
        c.end_instruction();
        M68K_END
    }
};

template <int Size>
struct tst_register {
    static constexpr int accesses = 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.addr_temp = operand_dreg(c);
        if (Size == 4) test_long(c, uint16_t(c.addr_temp), uint16_t(c.addr_temp >> 16));
        else test_word<Size>(c, uint16_t(c.addr_temp));
        M68K_PREFETCH(2)
        c.end_instruction();
        M68K_END
    }
};

template <mode M, int Size>
struct tst_memory {
    static constexpr int ext = extension_words(M);
    static constexpr int accesses = ext + (Size == 4 ? 3 : 2);
    using address = address_steps<M, Size, tst_op, 0, 2 * accesses + 2>;
    using read = operand_read<M, Size, 2 * ext + 2>;
    using end = tst_memory_end<Size, 2 * ext + (Size == 4 ? 6 : 4)>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return address::template run<Resume>(c) && read::template run<Resume>(c) && end::template run<Resume>(c);
    }
};

template <mode M, int Size>
using tst_form = std::conditional_t<M == mode::dn, tst_register<Size>, tst_memory<M, Size>>;

// ---- TAS -------------------------------------------------------------------------------
struct tas_op : standard_incidentals {
    template <int Size>
    static void absolute_step(m68000_device& c) {
        const uint16_t b = uint16_t((c.byte_latch | c.data_in) & 0xFF);
        c.alu_result = b;
        c.alu_flags = alu::test<1>(b, c.sr);
    }
};

// The test of the byte: N and Z, V and C clear, X kept; alu_result the operand word
// before bit 7 is set.
inline void test_and_set(m68000_device& c, uint16_t word) {
    c.alu_result = word;
    c.alu_flags = alu::test<1>(word, c.sr);
    c.sr = alu::transfer_nzvc(c.sr, c.alu_flags);
}

// The byte read at ea makes no split test: its 4 cycles and the 2 internal cycles
// are charged together and the write (label LW) always follows in the same call.
// Then E1, E2 and the prefetch (label LW + 2).
template <int LW>
struct tas_memory_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_status = 0x11;
        c.bus_value = m68k_bus_read_byte(c, c.data_space, c.bus_addr);
        c.cycles -= 6;
        c.data_in = c.bus_value;
        c.pc = c.prefetch_addr;
        c.bus_addr = c.addr_temp;
        c.data_out = uint16_t(((c.data_in | c.opcode_constant) & 0xFF) * 0x0101);
        test_and_set(c, c.data_in);
        M68K_DATA_WRITE_BYTE(LW)
        M68K_PREFETCH(LW + 2)
        c.end_instruction();
        M68K_END
    }
};

struct tas_register {
    static constexpr int accesses = 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.alu_source = uint16_t(operand_dreg(c));
        test_and_set(c, c.alu_source);
        operand_dreg(c) |= 0x80;
        M68K_PREFETCH(2)
        c.end_instruction();
        M68K_END
    }
};

template <mode M>
struct tas_memory {
    static constexpr int ext = extension_words(M);
    static constexpr int accesses = ext + 3;
    using address = address_steps<M, 1, tas_op, 0, 2 * accesses + 2>;
    using end = tas_memory_end<2 * ext + 4>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return address::template run<Resume>(c) && end::template run<Resume>(c);
    }
};

template <mode M, int Size>
using tas_form = std::conditional_t<M == mode::dn, tas_register, tas_memory<M>>;

static_assert(state_tst_l_absl == state_tst_b_dn + 23 && state_tas_b_absl == state_tas_b_dn + 7,
              "the TST and TAS states lie in the list by size, then mode");

}  // namespace

void m68000_handlers_test_set(m68000_handler_sink& s) {
    add_three_sizes<tst_form>(s, state_tst_b_dn);
    add_mode_states<tas_form, 1>(s, state_tas_b_dn, mode_lists::data_alterable{});
}
