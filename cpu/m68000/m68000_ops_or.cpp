// OR <ea>,Dx and OR Dx,<ea> in every size and mode: the inclusive OR with N and Z
// from the result, V and C cleared and X kept. A long is ORed as two halves, the low
// one first; the status register then reports the 32-bit result (Z only when both
// halves are zero), while alu_flags keeps the high half's flags alone.
#include "cpu/m68000/m68000_arith_alu.h"
#include "cpu/m68000/m68000_arith_forms.h"

namespace {

using namespace m68k_arith;

struct or_op {
    template <int Size>
    static void apply(m68000_device& c, uint32_t d, uint32_t s) {
        const m68k_alu::result r = m68k_alu::logic<Size>(d | s, c.sr);
        c.alu_result = uint16_t(r.value);
        c.alu_flags = r.flags;
        c.sr = m68k_arith_alu::transfer_nzvc(c.sr, r.flags);
    }
    static uint16_t low(m68000_device& c, uint16_t d, uint16_t s) {
        apply<2>(c, d, s);
        return c.alu_result;
    }
    static uint16_t high(m68000_device& c, uint16_t d, uint16_t s) {
        const m68k_alu::result r = m68k_alu::logic<2>(uint32_t(d | s), c.sr);
        c.alu_result = uint16_t(r.value);
        c.alu_flags = r.flags;
        c.sr = m68k_arith_alu::logic_high_sr(c.sr, r.flags);
        return c.alu_result;
    }
    M68000_ALWAYS_INLINE static uint32_t whole(m68000_device& c, uint32_t d, uint32_t s) {
        const uint32_t v = d | s;
        c.alu_result = uint16_t(v >> 16);
        c.alu_flags = m68k_alu::logic<2>(v >> 16, c.sr).flags;
        c.sr = m68k_arith_alu::transfer_nzvc(c.sr, m68k_alu::logic<4>(v, 0).flags);
        return v;
    }
};

template <mode M>
using or_b_to_register = register_form<or_op, M, 1>;
template <mode M>
using or_w_to_register = register_form<or_op, M, 2>;
template <mode M>
using or_l_to_register = register_form_long<or_op, M>;
template <mode M>
using or_b_to_memory = memory_form<or_op, M, 1>;
template <mode M>
using or_w_to_memory = memory_form<or_op, M, 2>;
template <mode M>
using or_l_to_memory = memory_form<or_op, M, 4>;

}  // namespace

void m68000_handlers_or(m68000_handler_sink& s) {
    static_assert(state_or_b_imm_dn == state_or_b_dn_dn + 10 && state_or_w_imm_dn == state_or_w_dn_dn + 10 &&
                  state_or_l_imm_dn == state_or_l_dn_dn + 10);
    static_assert(state_or_b_dn_absl == state_or_b_dn_ind + 6 && state_or_w_dn_absl == state_or_w_dn_ind + 6 &&
                  state_or_l_dn_absl == state_or_l_dn_ind + 6);
    add_mode_states<or_b_to_register>(s, state_or_b_dn_dn, mode_lists::data{});
    add_mode_states<or_w_to_register>(s, state_or_w_dn_dn, mode_lists::data{});
    add_mode_states<or_l_to_register>(s, state_or_l_dn_dn, mode_lists::data{});
    add_mode_states<or_b_to_memory>(s, state_or_b_dn_ind, mode_lists::alterable_memory{});
    add_mode_states<or_w_to_memory>(s, state_or_w_dn_ind, mode_lists::alterable_memory{});
    add_mode_states<or_l_to_memory>(s, state_or_l_dn_ind, mode_lists::alterable_memory{});
}
