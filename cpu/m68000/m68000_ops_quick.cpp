// ADDQ and SUBQ: the quick value 1-8 added to or subtracted from a data register
// (byte, word, long), an address register (word and long alike: all 32 bits, no
// condition codes) or a byte, word or long in the seven alterable memory modes.
#include "cpu/m68000/m68000_quick_phases.h"

namespace {

using namespace m68k_quick;

template <class Body>
void add_quick(m68000_handler_sink& s, uint16_t state, mode m) {
    s.add<Body>(state, m68k_unary::highest_label(m, Body::accesses));
}

// The seven memory modes of one size, in the state list's order, from the state of (An).
template <bool Sub, int Size>
void add_memory_modes(m68000_handler_sink& s, uint16_t first) {
    add_quick<memory_form<Sub, mode::ind, Size>>(s, first, mode::ind);
    add_quick<memory_form<Sub, mode::postinc, Size>>(s, uint16_t(first + 1), mode::postinc);
    add_quick<memory_form<Sub, mode::predec, Size>>(s, uint16_t(first + 2), mode::predec);
    add_quick<memory_form<Sub, mode::disp, Size>>(s, uint16_t(first + 3), mode::disp);
    add_quick<memory_form<Sub, mode::index, Size>>(s, uint16_t(first + 4), mode::index);
    add_quick<memory_form<Sub, mode::absw, Size>>(s, uint16_t(first + 5), mode::absw);
    add_quick<memory_form<Sub, mode::absl, Size>>(s, uint16_t(first + 6), mode::absl);
}

// ADDQ (Sub false) or SUBQ: the states of one operation from its byte Dn form on.
template <bool Sub>
void add_operation(m68000_handler_sink& s, uint16_t b_dn, uint16_t w_dn, uint16_t l_dn) {
    add_quick<data_register_form<Sub, 1>>(s, b_dn, mode::dn);
    add_memory_modes<Sub, 1>(s, uint16_t(b_dn + 1));
    add_quick<data_register_form<Sub, 2>>(s, w_dn, mode::dn);
    add_quick<long_register_form<Sub, true>>(s, uint16_t(w_dn + 1), mode::dn);
    add_memory_modes<Sub, 2>(s, uint16_t(w_dn + 2));
    add_quick<long_register_form<Sub, false>>(s, l_dn, mode::dn);
    add_quick<long_register_form<Sub, true>>(s, uint16_t(l_dn + 1), mode::dn);
    add_memory_modes<Sub, 4>(s, uint16_t(l_dn + 2));
}

static_assert(state_addq_b_quick_absl == state_addq_b_quick_dn + 7 && state_addq_w_quick_an == state_addq_w_quick_dn + 1 &&
                  state_addq_w_quick_absl == state_addq_w_quick_dn + 8 && state_addq_l_quick_an == state_addq_l_quick_dn + 1 &&
                  state_addq_l_quick_absl == state_addq_l_quick_dn + 8 && state_subq_b_quick_absl == state_subq_b_quick_dn + 7 &&
                  state_subq_w_quick_absl == state_subq_w_quick_dn + 8 && state_subq_l_quick_absl == state_subq_l_quick_dn + 8,
              "the quick states lie in the list by size: Dn, An (word and long), then the memory modes");

}  // namespace

void m68000_handlers_quick(m68000_handler_sink& s) {
    add_operation<false>(s, state_addq_b_quick_dn, state_addq_w_quick_dn, state_addq_l_quick_dn);
    add_operation<true>(s, state_subq_b_quick_dn, state_subq_w_quick_dn, state_subq_l_quick_dn);
}
