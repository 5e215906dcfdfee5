// A sample-rate clock: learns how many samples fall due up to an emulated time.
// Samples are numbered within each second: sample `index` of second `second` lies at
// (second, index x period), and the position is the next sample not yet produced.
#pragma once
#include <cstdint>

#include "mv/emu_time.h"

struct sample_clock {
    uint32_t rate = 0;
    int64_t period = 0;   // attoseconds per sample, rounded up
    int32_t second = 0;   // second of the next sample position
    uint32_t index = 0;   // index of the next sample within that second
    uint64_t count = 0;   // samples produced since configuration

    // Not part of the state: the time of the position (second, index) at `period` as
    // last worked out, so that an advance to a time before it costs no division. It
    // is checked against the fields it came from, which a load or a test may set.
    mv::emu_time_t due{};
    int32_t due_second = -1;
    uint32_t due_index = 0;
    int64_t due_period = 0;

    // Rate and period only; the position and count stay as they are.
    void set_rate(uint32_t r);
    // A new rate for a running clock: the position moves to the first sample of the
    // new rate at or after the time of the old position, and the count stays. So the
    // next sample comes neither earlier than it would have at the old rate nor later
    // than one new period after it: a rate change makes no burst and no gap.
    void change_rate(uint32_t r);
    // Moves to the first sample at or after t; returns how many samples fell due.
    uint64_t advance(const mv::emu_time_t& t);
    // Time of the next sample position.
    mv::emu_time_t position() const;

private:
    uint64_t advance_by_division(const mv::emu_time_t& t);
};
