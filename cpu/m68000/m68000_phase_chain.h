// Phases run in sequence: a state (or a larger phase) composed of phases, each going
// on while the one before returned true; and the phase without steps.
#pragma once
#include "cpu/m68000/m68000.h"

template <class... Phases>
struct phase_chain {
    template <bool Resume>
    static bool run(m68000_device& c) {
        return (Phases::template run<Resume>(c) && ...);
    }
};

// A phase without steps (a register operand that needs no access); it has no labels,
// so a resume always passes it.
struct no_steps {
    template <bool Resume>
    static bool run(m68000_device&) {
        return true;
    }
};
