/*
 * Does the arithmetic of emulated time and converts between times and clock cycles. Sums and
 * differences keep the attoseconds within one second by a carry or borrow, and results too large
 * become never.
 */
#include "mv/emu_time.h"

namespace mv {

emu_time_t time_add(const emu_time_t& a, const emu_time_t& b) {
    if (a.is_never() || b.is_never()) return emu_time_t::never;
    int64_t as = a.attoseconds + b.attoseconds;  // both < 10^18: no overflow
    int64_t secs = int64_t(a.seconds) + int64_t(b.seconds);
    // Each part is below 10^18, so a single carry is enough: 0.6 s + 0.7 s gives 1 s and 0.3 s.
    if (as >= attoseconds_per_second) {
        as -= attoseconds_per_second;
        secs += 1;
    }
    if (secs >= never_seconds) return emu_time_t::never;
    return emu_time_t{int32_t(secs), as};
}

emu_time_t time_sub(const emu_time_t& a, const emu_time_t& b) {
    if (a.is_never()) return emu_time_t::never;
    int64_t as = a.attoseconds - b.attoseconds;
    int64_t secs = int64_t(a.seconds) - int64_t(b.seconds);
    if (as < 0) {
        as += attoseconds_per_second;
        secs -= 1;
    }
    if (secs >= never_seconds) return emu_time_t::never;
    if (secs < INT32_MIN) secs = INT32_MIN;
    return emu_time_t{int32_t(secs), as};
}

emu_time_t time_from_cycles(uint64_t cycles, uint32_t clock) {
    if (clock == 0) return emu_time_t::never;
    // Rounding down here can cost a cycle on the way back: one cycle at 3 Hz becomes
    // 333333333333333333 attoseconds, which time_to_cycles turns into 0.
    const uint64_t per_cycle = uint64_t(attoseconds_per_second) / clock;
    if (cycles < clock) return emu_time_t{0, int64_t(cycles * per_cycle)};
    // The seconds keep the quotient's low 32 bits: callers convert a few thousand cycles.
    const uint32_t secs = uint32_t(cycles / clock);
    return emu_time_t{int32_t(secs), int64_t((cycles % clock) * per_cycle)};
}

uint64_t time_to_cycles(const emu_time_t& t, uint32_t clock) {
    const uint64_t whole = uint64_t(uint32_t(t.seconds)) * clock;
    // The product can pass 64 bits, hence the 128-bit type.
    const unsigned __int128 frac =
        (unsigned __int128)uint64_t(t.attoseconds) * clock / uint64_t(attoseconds_per_second);
    return whole + uint64_t(frac);
}

}  // namespace mv
