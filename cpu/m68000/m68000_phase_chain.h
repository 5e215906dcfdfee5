// Phases run in sequence: a state (or a larger phase) composed of phases, each going
// on while the one before returned true; and the phase without steps.
#pragma once
#include "cpu/m68000/m68000_steps.h"

template <class... Phases>
struct phase_chain {
    template <bool Resume>
    static bool run(m68000_device& c) {
        return (Phases::template run<Resume>(c) && ...);
    }
    // The shorter form of the chain: every phase in its own shorter form where it has one.
    static bool fast(m68000_device& c)
        requires(has_shorter_form<Phases> || ...)
    {
        return (run_shorter<Phases>(c) && ...);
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
