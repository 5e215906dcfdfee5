// Registering one instruction form in a run of addressing modes: the state list keeps
// the modes of one operation and size in consecutive states, in the order of
// ea_mode, so a form is registered once per mode from the state of its first mode.
#pragma once
#include "cpu/m68000/m68000_address_modes.h"
#include "cpu/m68000/m68000_steps.h"

template <ea_mode... Modes>
struct mode_list {};

namespace mode_lists {
using m = ea_mode;
// The seven memory modes an operand can be written in.
using alterable_memory = mode_list<m::ind, m::postinc, m::predec, m::disp, m::index, m::absw, m::absl>;
// Dn and those.
using data_alterable = mode_list<m::dn, m::ind, m::postinc, m::predec, m::disp, m::index, m::absw, m::absl>;
// Every memory mode, the PC-relative ones included.
using memory = mode_list<m::ind, m::postinc, m::predec, m::disp, m::index, m::absw, m::absl, m::pcdisp, m::pcindex>;
// The sources of a data operand: Dn, every memory mode, #imm.
using data = mode_list<m::dn, m::ind, m::postinc, m::predec, m::disp, m::index, m::absw, m::absl, m::pcdisp,
                       m::pcindex, m::imm>;
// Every source, An included.
using all = mode_list<m::dn, m::an, m::ind, m::postinc, m::predec, m::disp, m::index, m::absw, m::absl, m::pcdisp,
                      m::pcindex, m::imm>;
}  // namespace mode_lists

// The highest label a state body stores: its `highest` where it gives one, else the
// rule of its mode for its number of `accesses`.
template <class Body, ea_mode M>
constexpr uint8_t highest_label_of() {
    if constexpr (requires { Body::highest; }) {
        return uint8_t(Body::highest);
    } else {
        return highest_label(M, Body::accesses);
    }
}

// The states of Form<M> (or Form<M, Size>) for the modes of the list, numbered from
// `first`.
template <template <ea_mode> class Form, ea_mode... Modes>
void add_mode_states(m68000_handler_sink& s, uint16_t first, mode_list<Modes...>) {
    uint16_t state = first;
    ((s.add<Form<Modes>>(state, highest_label_of<Form<Modes>, Modes>()), state++), ...);
}
template <template <ea_mode, int> class Form, int Size, ea_mode... Modes>
void add_mode_states(m68000_handler_sink& s, uint16_t first, mode_list<Modes...>) {
    uint16_t state = first;
    ((s.add<Form<Modes, Size>>(state, highest_label_of<Form<Modes, Size>, Modes>()), state++), ...);
}
