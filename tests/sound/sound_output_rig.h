// Helpers of the sound output tests: a started board whose sample region holds runs
// of constant values and whose sound program polls the ES5505, voices that play a
// constant value or a ramp, the volume chip and the DUART's output port through the
// sound map, actions at exact emulated times, and a log of the output timer's firings.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "tests/sound/es5505_board.h"

namespace sound_output_rig {

using es5505_test::at;
using es5505_test::board;
using es5505_test::one_word;
using es5505_test::ramp_at;

inline constexpr int64_t second = mv::attoseconds_per_second;
inline constexpr int64_t P = 33601021471053;  // attoseconds per sample at 29,761 Hz
inline constexpr int64_t Q = 8400043680228;   // at 119,047 Hz, the rate of eight voices
inline constexpr uint32_t rate_32_voices = 29761;
inline constexpr uint32_t rate_8_voices = 119047;

inline mv::emu_time_t at_time(int32_t s, int64_t as) { return mv::emu_time_t{s, as}; }

inline uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// ---- the board ---------------------------------------------------------------------

// Runs of 64 equal sample words, one run per value, from word 0x8000 on.
inline constexpr int16_t run_values[] = {0x2000, 0x4000, -0x4000, 12345, -777, 1000, -3000, -7, -0x2000};
inline constexpr uint32_t runs_at = 0x8000;

inline uint32_t run_of(int16_t value) {
    for (size_t k = 0; k < std::size(run_values); k++)
        if (run_values[k] == value) return runs_at + 0x100 * uint32_t(k);
    ADD_FAILURE() << "no run of " << value;
    return runs_at;
}

// The synthetic regions with the constant runs, and a sound program that reads the
// ES5505's active-voice register in a loop, as a sound program polls the chip: each
// read brings the ES5505 up to that moment. The sound CPU runs it only once released.
inline rom_regions sound_regions() {
    rom_regions r = es5505_test::synthetic_regions();
    for (size_t k = 0; k < std::size(run_values); k++)
        for (uint32_t i = 0; i < 64; i++) r.samples[runs_at + 0x100 * k + i] = uint16_t(run_values[k]);
    const uint16_t program[] = {
        0x0000, 0xFFF0, 0x00C0, 0x0010,  // reset vectors: stack 0xFFF0, PC 0xC00010
        0, 0, 0, 0,
        0x3039, 0x0020, 0x001A,  // loop: move.w $20001A,d0
        0x60F8,                  //       bra.s loop
    };
    for (size_t i = 0; i < std::size(program); i++) r.sound_program[0x80000 + i] = program[i];
    return r;
}

// A voice that plays one constant value: it loops over the value's run and its four
// filter stages start at the value, where with K1 = K2 = 0xFFF0 they stay. It adds
// (value x volume table entry) >> 11 to each side of its output pair every frame.
inline void play_constant(board& b, uint32_t voice, int16_t value, uint32_t pair, uint8_t left, uint8_t right) {
    for (uint32_t reg = 1; reg <= 6; reg++) b.set_filter(voice, reg, value);
    const uint32_t run = run_of(value);
    b.program(voice, {.control = uint16_t(0x0808 | pair << 8),  // loop mode 1, filter mode 2
                      .step = one_word,
                      .start = at(run + 1),
                      .end = at(run + 40),
                      .position = at(run + 1),
                      .left = left,
                      .right = right});
}

// A voice along the ramp: every frame it makes differs from the one before.
inline void play_ramp(board& b, uint32_t voice) {
    b.program(voice, {.control = 0x0808, .step = one_word, .start = at(ramp_at + 1), .end = at(ramp_at + 100),
                      .position = at(ramp_at + 1)});
}

// The MB87078 through the sound map: one channel's latch (enable bit set) and data.
inline void volume(w5_machine& m, uint8_t channel, uint8_t index) {
    m.sound_write(0x340000, uint16_t((0x04 | channel) << 8), 0xFF00);
    m.sound_write(0x340002, uint16_t((63 - index) << 8), 0xFF00);
}

// The DUART's output port through the sound map: OP6 set lets the processor run.
inline void duart_set_op6(w5_machine& m) { m.sound_write(0x280000 + 2 * 0xE, 0x40, 0x00FF); }
inline void duart_clear_op6(w5_machine& m) { m.sound_write(0x280000 + 2 * 0xF, 0x40, 0x00FF); }

// The main CPU's port that takes the sound CPU out of reset.
inline void release_sound_cpu(w5_machine& m) { m.main_write(0xC80000, 0, 0xFFFFFFFF); }

struct pair_out {
    float left, right;
};
inline pair_out last_pair(const w5_machine& m) { return {m.samples[m.samples.size() - 2], m.samples.back()}; }

// ---- time ------------------------------------------------------------------------------

// Runs `action` from a one-shot timer at an absolute emulated time, as a register
// access of the sound CPU at that moment would come. A fresh timer each time: a state
// load drops timers the board did not register from the scheduler's lists.
struct timed_action {
    std::function<void(mv::sched_timer*)> action;
    mv::sched_timer* timer = nullptr;
    bool fired = false;
    mv::emu_time_t fired_at{};

    static void fire(void* user, int32_t) {
        timed_action& a = *static_cast<timed_action*>(user);
        a.fired = true;
        a.fired_at = w5_machine::instance->scheduler.now();
        a.action(a.timer);
    }
    void arm(w5_machine& m, const mv::emu_time_t& when) {
        timer = m.scheduler.timer_alloc(fire, this, 90);
        timer->adjust(mv::time_sub(when, m.scheduler.now()));
    }
};

inline void run_until(w5_machine& m, const mv::emu_time_t& t) {
    for (int guard = 0; m.scheduler.base_time < t; guard++) {
        ASSERT_LT(guard, 10000000) << "time does not advance";
        m.scheduler.timeslice();
    }
}

// Every firing of the output timer: when, how many floats it appended, and the two
// clocks' counts after it.
struct firing {
    mv::emu_time_t at;
    size_t floats;
    uint64_t output_count, es5505_count;
};
inline std::vector<firing>* firing_log = nullptr;

inline void logged_sound_output(void* user, int32_t param) {
    w5_machine& m = *w5_machine::instance;
    const size_t before = m.samples.size();
    const mv::emu_time_t now = m.scheduler.now();
    on_sound_output(user, param);
    if (firing_log)
        firing_log->push_back({now, m.samples.size() - before, m.output_clock.count, m.es5505_clock.count});
}

struct logged {
    std::vector<firing> firings;
    explicit logged(w5_machine& m) {
        m.sound_output_timer->callback = logged_sound_output;
        firing_log = &firings;
    }
    ~logged() { firing_log = nullptr; }
};

// Sample times of the output grid at one rate: sample i of a second lies at i x period,
// and its firing one attosecond later. Firings due up to and including t.
inline uint64_t firings_until(const mv::emu_time_t& t, int64_t period, uint32_t rate) {
    const uint64_t within = t.attoseconds >= 1 ? uint64_t((t.attoseconds - 1) / period) + 1 : 0;
    return uint64_t(t.seconds) * rate + within;
}

inline mv::emu_time_t vblank(int64_t n) {
    const __int128 as = (__int128)n * w5_machine::frame_period_as;
    return mv::emu_time_t{int32_t(as / second), int64_t(as % second)};
}

}  // namespace sound_output_rig
