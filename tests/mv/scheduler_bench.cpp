// Time slices per host second with two fake CPUs and the board's timer mix:
// the 29,761 Hz sound output, the vblank with its level-3 follow-up and line timer,
// the 20 ms rate update, and one input-line event per vblank.
#include <benchmark/benchmark.h>

#include "fake_device.h"
#include "mv/exec_iface.h"
#include "mv/scheduler.h"

using namespace mv;

namespace {

// The timer callbacks and device hooks hold raw pointers to this object and its members, so it
// must stay where it was built.
struct board_mix {
    scheduler s;
    fake_device main, sound;
    sched_timer *sound_out, *vblank, *irq3, *line, *rate;
    int64_t frames = 0;

    board_mix() {
        s.quantum = scheduler::default_quantum;
        main.attach(s, "maincpu", 16000000);
        sound.attach(s, "audiocpu", 15238090);
        // A 33.6 us sound_out period is 537 whole cycles at 16 MHz, so at 6 cycles each the main
        // CPU runs about 90 instructions between firings.
        main.step = 6;
        sound.step = 8;
        const emu_time_t frame = time_from_attoseconds(int64_t(1e18 / 58.97));
        sound_out = s.timer_alloc([](void*, int32_t) {}, this, 6);
        sound_out->adjust(time_from_attoseconds(33601021471053LL), 0, time_from_attoseconds(33601021471053LL));
        rate = s.timer_alloc([](void*, int32_t) {}, this, 1);
        rate->adjust(time_from_attoseconds(20000000000000000LL), 0, time_from_attoseconds(20000000000000000LL));
        // irq3 and line get no expiry here; the vblank callback arms them as one-shots.
        irq3 = s.timer_alloc([](void* p, int32_t) { static_cast<board_mix*>(p)->main.rec.set_input_line(3, 0); }, this, 3);
        line = s.timer_alloc([](void*, int32_t) {}, this, 5);
        vblank = s.timer_alloc(
            [](void* p, int32_t) {
                auto* b = static_cast<board_mix*>(p);
                b->frames++;
                b->main.rec.set_input_line(2, 2);
                // 10000 cycles are 625 us and the line timer waits 63 us, both well inside the
                // 16.96 ms frame, so both are due before the next vblank arms them again.
                b->irq3->adjust(time_from_cycles(10000, 16000000));
                b->line->adjust(time_from_attoseconds(63000000000000LL));
            },
            this, 2);
        vblank->adjust(frame, 0, frame);
    }
};

void BM_BoardTimerMix(benchmark::State& state) {
    // Built outside the timed loop and anew for each run, so base_time at the end is the emulated
    // time of this run alone.
    board_mix b;
    int64_t slices = 0;
    for (auto _ : state) {
        b.s.timeslice();
        slices++;
    }
    state.counters["slices_per_s"] = benchmark::Counter(double(slices), benchmark::Counter::kIsRate);
    state.counters["emulated_s_per_s"] =
        benchmark::Counter(double(b.s.base_time.seconds) + double(b.s.base_time.attoseconds) * 1e-18,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoardTimerMix);

}  // namespace
