// Emulated time: whole seconds plus attoseconds, saturating to "never".
#pragma once
#include <cstdint>

namespace mv {

constexpr int64_t attoseconds_per_second = 1000000000000000000LL;
constexpr int32_t never_seconds = 1000000000;

struct emu_time_t {
    int32_t seconds = 0;
    int64_t attoseconds = 0;  // always 0 .. 10^18 - 1

    static const emu_time_t never;

    constexpr bool is_never() const { return seconds >= never_seconds; }
    constexpr bool is_zero() const { return seconds == 0 && attoseconds == 0; }

    friend constexpr bool operator==(const emu_time_t& a, const emu_time_t& b) {
        return a.seconds == b.seconds && a.attoseconds == b.attoseconds;
    }
    friend constexpr bool operator<(const emu_time_t& a, const emu_time_t& b) {
        return a.seconds != b.seconds ? a.seconds < b.seconds : a.attoseconds < b.attoseconds;
    }
    friend constexpr bool operator>(const emu_time_t& a, const emu_time_t& b) { return b < a; }
    friend constexpr bool operator<=(const emu_time_t& a, const emu_time_t& b) { return !(b < a); }
    friend constexpr bool operator>=(const emu_time_t& a, const emu_time_t& b) { return !(a < b); }
};

inline constexpr emu_time_t emu_time_t::never{never_seconds, 0};

// a + b; never when either is never or the sum reaches 10^9 seconds.
emu_time_t time_add(const emu_time_t& a, const emu_time_t& b);
// a - b; never when a is never; may be negative (seconds < 0, attoseconds in range).
emu_time_t time_sub(const emu_time_t& a, const emu_time_t& b);
inline void time_add_in_place(emu_time_t& a, const emu_time_t& b) { a = time_add(a, b); }
inline void time_sub_in_place(emu_time_t& a, const emu_time_t& b) { a = time_sub(a, b); }

// Duration of `cycles` cycles at `clock` Hz, rounded down to whole attoseconds per cycle.
emu_time_t time_from_cycles(uint64_t cycles, uint32_t clock);
// Whole cycles at `clock` Hz in a non-negative time.
uint64_t time_to_cycles(const emu_time_t& t, uint32_t clock);

// A sub-second duration held as a bare attosecond count.
constexpr emu_time_t time_from_attoseconds(int64_t as) { return emu_time_t{0, as}; }

}  // namespace mv
