// ADDX and SUBX, Dy,Dx and -(Ay),-(Ax) in every size: X is the carry or borrow in,
// X, N, V and C are replaced and Z is only ever cleared, so that a chain over a
// multi-precision number leaves Z set only when every part of the result is zero.
// A long runs as two 16-bit halves, low first, each followed by that status update.
#include "cpu/m68000/m68000_arith_alu.h"
#include "cpu/m68000/m68000_arith_forms.h"
#include "cpu/m68000/m68000_ending_steps.h"

namespace {

using namespace m68k_arith;

template <bool Subtract>
struct extend_op {
    template <int Size>
    static m68k_alu::result compute(uint32_t d, uint32_t s, uint32_t carry) {
        return Subtract ? m68k_alu::sub<Size>(s, d, carry) : m68k_alu::add<Size>(s, d, carry);
    }
    // alu_flags holds the flags of this operation alone (Z when its result is zero).
    template <int Size>
    static void apply_with(m68000_device& c, uint32_t d, uint32_t s, uint32_t carry) {
        const m68k_alu::result r = compute<Size>(d, s, carry);
        c.alu_result = uint16_t(r.value);
        c.alu_flags = r.flags;
        c.sr = m68k_arith_alu::transfer_xnvc_keep_z(c.sr, r.flags);
    }
    template <int Size>
    static void apply(m68000_device& c, uint32_t d, uint32_t s) {
        apply_with<Size>(c, d, s, (c.sr >> 4) & 1);
    }
    static uint16_t low(m68000_device& c, uint16_t d, uint16_t s) {
        apply<2>(c, d, s);
        return c.alu_result;
    }
    // The low half's carry: ADDX takes it from X of sr, SUBX from C of alu_flags (both
    // hold it once the low half's status update has run).
    static uint16_t high(m68000_device& c, uint16_t d, uint16_t s) {
        apply_with<2>(c, d, s, Subtract ? (c.alu_flags & flag_c) : ((c.sr >> 4) & 1));
        return c.alu_result;
    }
    M68000_ALWAYS_INLINE static uint32_t whole(m68000_device& c, uint32_t d, uint32_t s) {
        const m68k_alu::result r = compute<4>(d, s, (c.sr >> 4) & 1);
        c.alu_result = uint16_t(r.value >> 16);
        c.alu_flags = m68k_alu::high_half_flags(r);
        c.sr = m68k_arith_alu::transfer_xnvc_keep_z(c.sr, r.flags);
        return r.value;
    }
};

// -(Ay),-(Ax) long: both operands read low word first (source at Ay - 2 and Ay - 4,
// destination at Ax - 2 and Ax - 4, Ax taken after Ay is written), the low half
// written before the ending's prefetch and the high half after it.
template <class Op>
struct predecrement_pair_long {
    static constexpr uint8_t highest = 14;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        c.pc = c.prefetch_addr;
        c.bus_addr = c.areg(c.opcode) - 2;
        c.prefetch_addr = c.areg(c.opcode) - 4;
        M68K_DATA_READ_WORD(2)
        c.data_in = c.alu_result = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.areg(c.opcode) = c.prefetch_addr;
        c.prefetch_addr = address_register::get(c) - 2;
        M68K_DATA_READ_WORD(4)
        c.data_in = c.alu_source = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = address_register::get(c) - 4;
        M68K_DATA_READ_WORD(6)
        c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        address_register::get(c) = c.prefetch_addr;
        c.prefetch_addr += 2;
        Op::low(c, c.data_in, c.alu_result);
        M68K_DATA_READ_WORD(8)
        c.data_in = c.bus_value;  // the destination's high word, kept until the high half
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        c.data_out = c.alu_result;
        M68K_DATA_WRITE_WORD(10)
        c.bus_addr = c.pc;
        c.prefetch_addr = c.addr_temp;
        Op::high(c, c.data_in, c.alu_source);
        M68K_PROGRAM_READ(12)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        latch_decode(c);
        c.data_out = c.alu_result;
        c.prefetch_addr = c.pc + 2;
        M68K_DATA_WRITE_WORD(14)
        c.end_instruction();
        M68K_END
    }
};

template <class Op>
void add_instruction(m68000_handler_sink& s, uint16_t b_dn, uint16_t w_dn, uint16_t l_dn) {
    add_state<register_form<Op, mode::dn, 1>>(s, b_dn);
    add_state<predecrement_pair<Op, 1>>(s, uint16_t(b_dn + 1));
    add_state<register_form<Op, mode::dn, 2>>(s, w_dn);
    add_state<predecrement_pair<Op, 2>>(s, uint16_t(w_dn + 1));
    add_state<register_form_long<Op, mode::dn>>(s, l_dn);
    add_state<predecrement_pair_long<Op>>(s, uint16_t(l_dn + 1));
}

}  // namespace

void m68000_handlers_addx_subx(m68000_handler_sink& s) {
    static_assert(state_subx_b_predec_predec == state_subx_b_dn_dn + 1 &&
                  state_subx_w_predec_predec == state_subx_w_dn_dn + 1 &&
                  state_subx_l_predec_predec == state_subx_l_dn_dn + 1 &&
                  state_addx_b_predec_predec == state_addx_b_dn_dn + 1 &&
                  state_addx_w_predec_predec == state_addx_w_dn_dn + 1 &&
                  state_addx_l_predec_predec == state_addx_l_dn_dn + 1);
    add_instruction<extend_op<true>>(s, state_subx_b_dn_dn, state_subx_w_dn_dn, state_subx_l_dn_dn);
    add_instruction<extend_op<false>>(s, state_addx_b_dn_dn, state_addx_w_dn_dn, state_addx_l_dn_dn);
}
