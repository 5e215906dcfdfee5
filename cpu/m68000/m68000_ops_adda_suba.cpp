// ADDA and SUBA <ea>,Ax: all 32 bits of Ax change, a word source sign-extended first,
// and the status register never does. The sum is made as two 16-bit halves, low
// first, the carry or borrow passing in C of alu_flags, which ends with the high
// half's flags. The word forms, and the long forms from a register or an immediate,
// make the high half after the ending's prefetch; the long forms from memory make
// both halves before it.
#include "cpu/m68000/m68000_arith_forms.h"

namespace {

using namespace m68k_arith;

template <bool Subtract>
struct address_op {
    static m68k_alu::result compute(uint16_t d, uint16_t s, uint32_t carry) {
        return Subtract ? m68k_alu::sub<2>(s, d, carry) : m68k_alu::add<2>(s, d, carry);
    }
    // The low half also keeps the low source word sign-extended in addr_temp, whose
    // high half is the high source word of the word forms.
    static uint16_t low(m68000_device& c, uint16_t d, uint16_t s) {
        c.addr_temp = m68k_alu::sign_extend_word(s);
        const m68k_alu::result r = compute(d, s, 0);
        c.alu_flags = r.flags;
        return uint16_t(r.value);
    }
    static uint16_t high(m68000_device& c, uint16_t d, uint16_t s) {
        const m68k_alu::result r = compute(d, s, c.alu_flags & flag_c);
        c.alu_flags = r.flags;
        c.alu_result = uint16_t(r.value);
        return c.alu_result;
    }
    M68000_ALWAYS_INLINE static uint32_t whole(m68000_device& c, uint32_t d, uint32_t s) {
        c.addr_temp = m68k_alu::sign_extend_word(s & 0xFFFF);
        const m68k_alu::result r = Subtract ? m68k_alu::sub<4>(s, d) : m68k_alu::add<4>(s, d);
        c.alu_flags = m68k_alu::high_half_flags(r);
        c.alu_result = uint16_t(r.value >> 16);
        return r.value;
    }
};

// The high word of a sign-extended word source.
struct extension_high {
    static uint16_t get(m68000_device& c) { return uint16_t(c.addr_temp >> 16); }
};

template <class Op, mode M>
struct word_form {
    static constexpr int operand_accesses = source_accesses(M, 2);
    static constexpr int accesses = operand_accesses + 1;
    static constexpr uint8_t highest = highest_label(M, accesses);
    template <bool Resume>
    static bool run(m68000_device& c) {
        return phase_chain<source_steps<M, 2, 2 * accesses + 2>,
                           register_ending_late<Op, low_source<M>, extension_high, address_register,
                                          2 * operand_accesses + 2>>::template run<Resume>(c);
    }
};

template <class Op>
struct forms {
    template <mode M>
    using word = word_form<Op, M>;
    template <mode M>
    using long_ = register_form_long<Op, M, address_register>;
};

}  // namespace

void m68000_handlers_adda_suba(m68000_handler_sink& s) {
    static_assert(state_suba_w_imm_an == state_suba_w_dn_an + 11 && state_suba_l_imm_an == state_suba_l_dn_an + 11 &&
                  state_adda_w_imm_an == state_adda_w_dn_an + 11 && state_adda_l_imm_an == state_adda_l_dn_an + 11);
    add_mode_states<forms<address_op<true>>::word>(s, state_suba_w_dn_an, mode_lists::all{});
    add_mode_states<forms<address_op<true>>::long_>(s, state_suba_l_dn_an, mode_lists::all{});
    add_mode_states<forms<address_op<false>>::word>(s, state_adda_w_dn_an, mode_lists::all{});
    add_mode_states<forms<address_op<false>>::long_>(s, state_adda_l_dn_an, mode_lists::all{});
}
