// The steps of the instruction ending that many states interleave with steps of their
// own (the full ending, prefetch included, is M68K_PREFETCH): the opening, in which
// the queue moves on and pc follows, and the decode latch with the next-state sample.
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000_steps.h"

// The opening: bus_addr and pc at the prefetch address, ir takes irc.
inline void open_ending(m68000_device& c) {
    c.bus_addr = c.prefetch_addr;
    c.ir = c.irc;
    c.pc = c.prefetch_addr;
}
// The opening with prefetch_addr moved on to `next` (worked out before the opening).
inline void load_instruction_register(m68000_device& c, uint32_t next) {
    open_ending(c);
    c.prefetch_addr = next;
}
// The decode latch and the next-state sample.
inline void latch_decode(m68000_device& c) {
    c.ird = c.ir;
    c.sample_interrupt();
}
// The same, with prefetch_addr at the word behind the one the ending's prefetch reads.
inline void advance_pipeline(m68000_device& c) {
    latch_decode(c);
    c.prefetch_addr = c.pc + 2;
}
// A long on a register that a shorter form makes from one 32-bit operation right behind
// the ending's prefetch, not as two halves around it: the opening with the prefetched
// word taken into irc and data_in, and the close: the pipeline advance, the `internal`
// cycles of the two halves' steps and the ending's last steps.
inline void open_ending_with_word(m68000_device& c) {
    open_ending(c);
    c.irc = c.data_in = c.bus_value;
}
inline bool close_whole_ending(m68000_device& c, int32_t internal) {
    advance_pipeline(c);
    c.cycles -= internal;
    c.end_instruction();
    return true;
}

// A state (or the last phase of one) whose one access is the ending's program read
// at prefetch_addr: Self::before(c) the steps ahead of it, Self::after(c) those
// behind it (which take the word from bus_value); Self::ahead(c), where the state
// has it, comes first of all: the steps that take the word of the access before
// (from bus_value, which the read replaces). With Sample the ending's interrupt
// sample comes right before the read and before() leaves it out. Where the state
// gives Self::whole(c), which does what before() and after() do in fewer steps (a
// long from one 32-bit operation, not two halves), the shorter form makes the read
// first (program_read_first) and then runs whole(); a sample there reads nothing
// before() changes, so it is made ahead of the read (whose bus functions may change
// the pending interrupt).
template <class Self, int L, bool Sample>
struct ending_read_state {
    M68000_ALWAYS_INLINE static void run_ahead(m68000_device& c) {
        if constexpr (requires { Self::ahead(c); }) Self::ahead(c);
    }
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        run_ahead(c);
        Self::before(c);
        if (Sample) c.sample_interrupt();
        M68K_PROGRAM_READ(L)
        return Self::after(c);
        M68K_END
    }
    static bool fast(m68000_device& c)
        requires requires { Self::whole(c); }
    {
        run_ahead(c);
        if (Sample) c.sample_interrupt();
        return program_read_first<Self, L>(c, c.prefetch_addr, Self::before, Self::whole);
    }
};
