// ADD and SUB <ea>,Dx and Dx,<ea> in every size and mode. All five flags are replaced
// (X equal to C, so an operation without carry or borrow clears X). A long runs as
// two 16-bit halves, low first, the carry or borrow passing in C of alu_flags; the
// status register then reports the 32-bit result (Z only when both halves are
// zero), alu_flags the high half alone. SUB is the destination minus the source.
#include "cpu/m68000/m68000_arith_alu.h"
#include "cpu/m68000/m68000_arith_forms.h"

namespace {

using namespace m68k_arith;

template <bool Subtract>
struct add_sub_op {
    template <int Size>
    static m68k_alu::result compute(uint32_t d, uint32_t s, uint32_t carry = 0) {
        return Subtract ? m68k_alu::sub<Size>(s, d, carry) : m68k_alu::add<Size>(s, d, carry);
    }
    template <int Size>
    M68000_ALWAYS_INLINE static void apply(m68000_device& c, uint32_t d, uint32_t s) {
        const m68k_alu::result r = compute<Size>(d, s);
        c.alu_result = uint16_t(r.value);
        c.alu_flags = r.flags;
        c.sr = m68k_arith_alu::transfer_xnzvc(c.sr, r.flags);
    }
    M68000_ALWAYS_INLINE static uint16_t low(m68000_device& c, uint16_t d, uint16_t s) {
        apply<2>(c, d, s);
        return c.alu_result;
    }
    M68000_ALWAYS_INLINE static uint16_t high(m68000_device& c, uint16_t d, uint16_t s) {
        const m68k_alu::result r = compute<2>(d, s, c.alu_flags & flag_c);
        c.alu_result = uint16_t(r.value);
        c.alu_flags = r.flags;
        c.sr = m68k_arith_alu::transfer_xnvc_keep_z(c.sr, r.flags);
        return c.alu_result;
    }
    M68000_ALWAYS_INLINE static uint32_t whole(m68000_device& c, uint32_t d, uint32_t s) {
        const m68k_alu::result r = compute<4>(d, s);
        c.alu_result = uint16_t(r.value >> 16);
        c.alu_flags = m68k_alu::high_half_flags(r);
        c.sr = m68k_arith_alu::transfer_xnzvc(c.sr, r.flags);
        return r.value;
    }
};
using add_op = add_sub_op<false>;
using sub_op = add_sub_op<true>;

template <class Op>
struct forms {
    template <mode M>
    using b_to_register = register_form<Op, M, 1>;
    template <mode M>
    using w_to_register = register_form<Op, M, 2>;
    template <mode M>
    using l_to_register = register_form_long<Op, M>;
    template <mode M>
    using b_to_memory = memory_form<Op, M, 1>;
    template <mode M>
    using w_to_memory = memory_form<Op, M, 2>;
    template <mode M>
    using l_to_memory = memory_form<Op, M, 4>;
};

// The 35 register-destination and 21 memory-destination states of one instruction.
template <class Op>
void add_instruction(m68000_handler_sink& s, uint16_t b_dn, uint16_t w_dn, uint16_t l_dn, uint16_t b_ind,
                     uint16_t w_ind, uint16_t l_ind) {
    add_mode_states<forms<Op>::template b_to_register>(s, b_dn, mode_lists::data{});
    add_mode_states<forms<Op>::template w_to_register>(s, w_dn, mode_lists::all{});
    add_mode_states<forms<Op>::template l_to_register>(s, l_dn, mode_lists::all{});
    add_mode_states<forms<Op>::template b_to_memory>(s, b_ind, mode_lists::alterable_memory{});
    add_mode_states<forms<Op>::template w_to_memory>(s, w_ind, mode_lists::alterable_memory{});
    add_mode_states<forms<Op>::template l_to_memory>(s, l_ind, mode_lists::alterable_memory{});
}

}  // namespace

void m68000_handlers_add_sub(m68000_handler_sink& s) {
    static_assert(state_sub_b_imm_dn == state_sub_b_dn_dn + 10 && state_sub_w_imm_dn == state_sub_w_dn_dn + 11 &&
                  state_sub_l_imm_dn == state_sub_l_dn_dn + 11 && state_add_b_imm_dn == state_add_b_dn_dn + 10 &&
                  state_add_w_imm_dn == state_add_w_dn_dn + 11 && state_add_l_imm_dn == state_add_l_dn_dn + 11);
    static_assert(state_sub_b_dn_absl == state_sub_b_dn_ind + 6 && state_sub_w_dn_absl == state_sub_w_dn_ind + 6 &&
                  state_sub_l_dn_absl == state_sub_l_dn_ind + 6 && state_add_b_dn_absl == state_add_b_dn_ind + 6 &&
                  state_add_w_dn_absl == state_add_w_dn_ind + 6 && state_add_l_dn_absl == state_add_l_dn_ind + 6);
    add_instruction<sub_op>(s, state_sub_b_dn_dn, state_sub_w_dn_dn, state_sub_l_dn_dn, state_sub_b_dn_ind,
                            state_sub_w_dn_ind, state_sub_l_dn_ind);
    add_instruction<add_op>(s, state_add_b_dn_dn, state_add_w_dn_dn, state_add_l_dn_dn, state_add_b_dn_ind,
                            state_add_w_dn_ind, state_add_l_dn_ind);
}
