// NEG, NEGX, CLR, NOT and NBCD: the read-modify-write single-operand instructions.
// Each is one operation over the shared frame (operand address steps, the read
// before the write, the prefetch between them, a long in two 16-bit halves); the
// instructions differ in their operation, the transfer of its flags and the forms
// of their incidental latch updates.
#include "cpu/m68000/m68000_unary_steps.h"

namespace {

using namespace m68k_unary;
namespace alu = m68k_unary_alu;

inline void set_alu(m68000_device& c, alu::step r) {
    c.alu_result = r.value;
    c.alu_flags = r.flags;
}
inline uint16_t x_bit(const m68000_device& c) { return uint16_t((c.sr >> 4) & 1); }
// What the high half of a long made as one 32-bit operation leaves in the ALU.
inline void set_high_half(m68000_device& c, m68k_alu::result r) {
    c.alu_result = uint16_t(r.value >> 16);
    c.alu_flags = m68k_alu::high_half_flags(r);
}

// NEG: 0 - operand, all five flags; a long's high half borrows the low half's C and
// keeps Z only when both halves are zero.
struct neg_op : standard_incidentals {
    template <int Size>
    static void apply(m68000_device& c, uint32_t op) {
        set_alu(c, alu::negate<Size>(op, 0));
        c.sr = alu::transfer_xnzvc(c.sr, c.alu_flags);
    }
    static void low(m68000_device& c, uint32_t w) { apply<2>(c, w); }
    static void high(m68000_device& c, uint32_t w) {
        set_alu(c, alu::negate<2>(w, c.alu_flags & flag_c));
        c.sr = alu::transfer_keep_z(c.sr, c.alu_flags, 0x1B);
    }
    static uint32_t whole(m68000_device& c, uint32_t d) {
        const m68k_alu::result r = m68k_alu::sub<4>(d, 0);
        set_high_half(c, r);
        c.sr = alu::transfer_xnzvc(c.sr, r.flags);
        return r.value;
    }
};

// NEGX: 0 - operand - X; every step (byte, word, each half of a long) only ever
// clears Z.
struct negx_op : standard_incidentals {
    template <int Size>
    static void apply(m68000_device& c, uint32_t op) {
        set_alu(c, alu::negate<Size>(op, x_bit(c)));
        c.sr = alu::transfer_keep_z(c.sr, c.alu_flags, 0x1B);
    }
    static void low(m68000_device& c, uint32_t w) { apply<2>(c, w); }
    static void high(m68000_device& c, uint32_t w) {
        set_alu(c, alu::negate<2>(w, c.alu_flags & flag_c));
        c.sr = alu::transfer_keep_z(c.sr, c.alu_flags, 0x1B);
    }
    static uint32_t whole(m68000_device& c, uint32_t d) {
        const m68k_alu::result r = m68k_alu::sub<4>(d, 0, x_bit(c));
        set_high_half(c, r);
        c.sr = alu::transfer_keep_z(c.sr, r.flags, 0x1B);
        return r.value;
    }
};

// NOT: the complement; N and Z, V and C cleared, X kept. Its test of data_in puts X
// and C together, and NOT.B keeps only the low byte of data_in in alu_result.
struct not_op : carry_with_x_incidentals {
    template <int Size>
    static void test_data_in(m68000_device& c) {
        carry_with_x_incidentals::test_data_in<Size>(c);
        if (Size == 1) c.alu_result &= 0xFF;
    }
    template <int Size>
    static void apply(m68000_device& c, uint32_t op) {
        set_alu(c, alu::complement<Size>(op));
        c.sr = alu::transfer_nzvc(c.sr, c.alu_flags);
    }
    static void low(m68000_device& c, uint32_t w) { apply<2>(c, w); }
    static void high(m68000_device& c, uint32_t w) {
        set_alu(c, alu::complement<2>(w));
        c.sr = alu::transfer_keep_z(c.sr, c.alu_flags, 0x0B);
    }
    static uint32_t whole(m68000_device& c, uint32_t d) {
        set_alu(c, alu::complement<2>(d >> 16));
        c.sr = alu::transfer_nzvc(c.sr, m68k_alu::nz<4>(~d));
        return ~d;
    }
};

// CLR: 0 with Z set, N, V and C clear, X kept. The operand is read all the same.
// In (xxx).W and (xxx).L it adds a test of data_in AND the walked register's word.
struct clr_op : standard_incidentals {
    template <int Size>
    static void absolute_step(m68000_device& c) {
        const uint16_t w = uint16_t(c.data_in & indexed_register_word(c));
        c.alu_result = w;
        c.alu_flags = alu::test<Size == 1 ? 1 : 2>(w, c.sr);
    }
    static void zero(m68000_device& c) {
        c.alu_result = 0;
        c.alu_flags = uint16_t((c.sr & flag_x) | flag_z);
    }
    template <int Size>
    static void apply(m68000_device& c, uint32_t) {
        zero(c);
        c.sr = alu::transfer_nzvc(c.sr, c.alu_flags);
    }
    static void low(m68000_device& c, uint32_t w) { apply<2>(c, w); }
    static void high(m68000_device& c, uint32_t) {
        zero(c);
        c.sr = alu::transfer_keep_z(c.sr, c.alu_flags, 0x0B);
    }
    static uint32_t whole(m68000_device& c, uint32_t) {
        zero(c);
        c.sr = alu::transfer_nzvc(c.sr, c.alu_flags);
        return 0;
    }
};

// NBCD: decimal 0 - byte - X; Z only ever cleared.
struct nbcd_op : standard_incidentals {
    template <int Size>
    static void apply(m68000_device& c, uint32_t op) {
        static_assert(Size == 1, "NBCD has only a byte form");
        set_alu(c, alu::negate_decimal(op, x_bit(c)));
        c.sr = alu::transfer_keep_z(c.sr, c.alu_flags, 0x1B);
    }
};

// NBCD.B Dn: the byte is written after the prefetch, then 2 closing cycles; E1
// parks prefetch_addr on addr_temp until then.
struct nbcd_register {
    static constexpr int accesses = 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        load_instruction_register(c, c.addr_temp);
        nbcd_op::apply<1>(c, operand_dreg(c));
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        latch_decode(c);
        store_whole(operand_dreg(c), (operand_dreg(c) & 0xFFFFFF00u) | (c.alu_result & 0xFF));
        c.prefetch_addr = c.pc + 2;
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

template <mode M, int Size>
using nbcd_form = std::conditional_t<M == mode::dn, nbcd_register, rmw_memory<M, 1, nbcd_op>>;

static_assert(state_negx_l_absl == state_negx_b_dn + 23 && state_clr_l_absl == state_clr_b_dn + 23 &&
              state_neg_l_absl == state_neg_b_dn + 23 && state_not_l_absl == state_not_b_dn + 23 &&
              state_nbcd_b_absl == state_nbcd_b_dn + 7,
              "the single-operand states lie in the list by size, then mode");

}  // namespace

void m68000_handlers_unary(m68000_handler_sink& s) {
    add_three_sizes<rmw<negx_op>::form>(s, state_negx_b_dn);
    add_three_sizes<rmw<clr_op>::form>(s, state_clr_b_dn);
    add_three_sizes<rmw<neg_op>::form>(s, state_neg_b_dn);
    add_three_sizes<rmw<not_op>::form>(s, state_not_b_dn);
    add_mode_states<nbcd_form, 1>(s, state_nbcd_b_dn, mode_lists::data_alterable{});
}
