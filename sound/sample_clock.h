// A sample-rate clock: learns how many samples fall due up to an emulated time.
#pragma once
#include <cstdint>

#include "mv/emu_time.h"

struct sample_clock {
    uint32_t rate = 0;
    int64_t period = 0;   // attoseconds per sample, rounded up
    int32_t second = 0;   // second of the next sample position
    uint32_t index = 0;   // index of the next sample within that second
    uint64_t count = 0;   // samples produced since configuration

    void set_rate(uint32_t r);
    // Moves to the first sample at or after t; returns how many samples fell due.
    uint64_t advance(const mv::emu_time_t& t);
    // Time of the next sample position.
    mv::emu_time_t position() const;
};
