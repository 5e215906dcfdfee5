#include "sound/sample_clock.h"

namespace {

// ceil(attoseconds / period) for attoseconds in 0 .. 10^18 - 1 and a positive period.
uint64_t samples_before(int64_t attoseconds, int64_t period) {
    return uint64_t((attoseconds + period - 1) / period);
}

}  // namespace

void sample_clock::set_rate(uint32_t r) {
    rate = r;
    period = r ? (mv::attoseconds_per_second + int64_t(r) - 1) / int64_t(r) : mv::attoseconds_per_second;
}

void sample_clock::change_rate(uint32_t r) {
    const mv::emu_time_t at = position();
    set_rate(r);
    if (at.is_never() || at.seconds < 0 || at.attoseconds < 0) return;
    uint64_t i = samples_before(at.attoseconds, period);
    int32_t s = at.seconds;
    // The first sample at or after the time may be the first of the next second.
    if (rate && i >= rate) {
        i -= rate;
        s += 1;
    }
    second = s;
    index = uint32_t(i);
}

uint64_t sample_clock::advance(const mv::emu_time_t& t) {
    if (period <= 0 || t.attoseconds < 0) return 0;
    // Nothing is due before the position's time, and when the time lies no further than
    // the sample after it, that one sample is: the way an output that fires at every
    // sample advances, without a division.
    if (rate && due_second == second && due_index == index && due_period == period) {
        if (!(due < t)) return 0;
        const bool in_second = index + 1 < rate;
        if (in_second && due.attoseconds + period >= mv::attoseconds_per_second) return advance_by_division(t);
        const mv::emu_time_t next = in_second ? mv::emu_time_t{second, due.attoseconds + period}
                                              : mv::emu_time_t{second + 1, 0};
        if (!(next < t) && second < mv::never_seconds - 1) {
            second = next.seconds;
            index = in_second ? index + 1 : 0;
            count += 1;
            due = next;
            due_second = second;
            due_index = index;
            return 1;
        }
    }
    return advance_by_division(t);
}

uint64_t sample_clock::advance_by_division(const mv::emu_time_t& t) {
    const uint64_t d = samples_before(t.attoseconds, period);
    const bool behind = second < t.seconds || (second == t.seconds && index < d);
    if (!behind) return 0;
    const int64_t old_pos = int64_t(second) * rate + index;
    int64_t new_second = t.seconds;
    uint64_t new_index = d;
    if (rate && new_index >= rate) {
        new_index -= rate;
        new_second += 1;
    }
    second = int32_t(new_second);
    index = uint32_t(new_index);
    const int64_t new_pos = new_second * int64_t(rate) + int64_t(new_index);
    const uint64_t fell_due = new_pos > old_pos ? uint64_t(new_pos - old_pos) : 0;
    count += fell_due;
    due = position();
    due_second = second;
    due_index = index;
    due_period = period;
    return fell_due;
}

mv::emu_time_t sample_clock::position() const {
    if (rate && due_second == second && due_index == index && due_period == period) return due;
    const __int128 as = (__int128)index * period;
    const int64_t whole = int64_t(as / mv::attoseconds_per_second);
    const int64_t rest = int64_t(as % mv::attoseconds_per_second);
    const int64_t secs = int64_t(second) + whole;
    if (secs >= mv::never_seconds) return mv::emu_time_t::never;
    return mv::emu_time_t{int32_t(secs), rest};
}
