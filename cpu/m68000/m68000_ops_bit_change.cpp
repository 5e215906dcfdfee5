// BCHG, BCLR and BSET: the bit tested into Z as BTST does, then inverted, cleared or
// set. A data register is changed as 32 bits, one 16-bit half at a time (BCLR costs
// 2 cycles more); a memory byte is read, changed and written back (always, even
// unchanged) in the seven alterable memory modes. The bit number comes from a data
// register or an immediate word.
#include "cpu/m68000/m68000_bit_phases.h"

namespace {

using namespace m68k_bit;

template <class Body>
void add_bit_form(m68000_handler_sink& s, uint16_t state, mode m) {
    s.add<Body>(state, m68k_unary::highest_label(m, Body::accesses));
}

// One instruction with one bit-number source: the Dn form, then the memory modes in
// the state list's order from the state of (An).
template <change Op, bool Immediate>
void add_change(m68000_handler_sink& s, uint16_t dn, uint16_t first) {
    add_bit_form<register_form<Op, Immediate>>(s, dn, mode::dn);
    add_bit_form<memory_form<Op, Immediate, mode::ind>>(s, first, mode::ind);
    add_bit_form<memory_form<Op, Immediate, mode::postinc>>(s, uint16_t(first + 1), mode::postinc);
    add_bit_form<memory_form<Op, Immediate, mode::predec>>(s, uint16_t(first + 2), mode::predec);
    add_bit_form<memory_form<Op, Immediate, mode::disp>>(s, uint16_t(first + 3), mode::disp);
    add_bit_form<memory_form<Op, Immediate, mode::index>>(s, uint16_t(first + 4), mode::index);
    add_bit_form<memory_form<Op, Immediate, mode::absw>>(s, uint16_t(first + 5), mode::absw);
    add_bit_form<memory_form<Op, Immediate, mode::absl>>(s, uint16_t(first + 6), mode::absl);
}

static_assert(state_bchg_b_dn_absl == state_bchg_b_dn_ind + 6 && state_bclr_b_dn_absl == state_bclr_b_dn_ind + 6 &&
                  state_bset_b_dn_absl == state_bset_b_dn_ind + 6 && state_bchg_b_imm_absl == state_bchg_b_imm_ind + 6 &&
                  state_bclr_b_imm_absl == state_bclr_b_imm_ind + 6 && state_bset_b_imm_absl == state_bset_b_imm_ind + 6,
              "the bit-change states lie in the list by mode");

}  // namespace

void m68000_handlers_bit_change(m68000_handler_sink& s) {
    add_change<change::flip, false>(s, state_bchg_l_dn_dn, state_bchg_b_dn_ind);
    add_change<change::clear, false>(s, state_bclr_l_dn_dn, state_bclr_b_dn_ind);
    add_change<change::set, false>(s, state_bset_l_dn_dn, state_bset_b_dn_ind);
    add_change<change::flip, true>(s, state_bchg_l_imm_dn, state_bchg_b_imm_ind);
    add_change<change::clear, true>(s, state_bclr_l_imm_dn, state_bclr_b_imm_ind);
    add_change<change::set, true>(s, state_bset_l_imm_dn, state_bset_b_imm_ind);
}
