// The steps of the instruction ending that many states interleave with steps of their
// own (the full ending, prefetch included, is M68K_PREFETCH): the opening, in which
// the queue moves on and pc follows, and the decode latch with the next-state sample.
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000.h"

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
