// Host time of one emulated second of the board with the DUART's counter/timer in
// timer mode. At a preset of 0 or 1 on the 4 MHz clock the timer fires every 250 ns
// and each firing ends both CPUs' slices: four million slice ends per emulated second.
// Both CPUs are scheduled (the sound CPU is released from reset); the main CPU runs
// without a ROM set, so it never idles.
#include <benchmark/benchmark.h>

#include <memory>

#include "board/w5_machine.h"

namespace {

void write_duart(w5_machine& m, uint32_t reg, uint8_t value) { m.sound_write(0x280000 + 2 * reg, value, 0x00FF); }

// Arguments: ACR (0: the counter/timer stays off), preset.
void BM_EmulatedSecond(benchmark::State& state) {
    auto m = std::make_unique<w5_machine>();
    m->start();
    m->main_write(0xC80000, 0, 0xFFFFFFFF);  // the sound CPU out of reset
    m->run_frame();
    const uint8_t acr = uint8_t(state.range(0));
    const uint16_t preset = uint16_t(state.range(1));
    write_duart(*m, 6, uint8_t(preset >> 8));
    write_duart(*m, 7, uint8_t(preset));
    write_duart(*m, 5, 0x08);  // counter ready interrupts the sound CPU
    write_duart(*m, 4, acr);
    uint64_t frames = 0;
    for (auto _ : state) {
        const int32_t second = m->scheduler.base_time.seconds + 1;
        const int64_t fraction = m->scheduler.base_time.attoseconds;
        while (m->scheduler.base_time.seconds < second ||
               (m->scheduler.base_time.seconds == second && m->scheduler.base_time.attoseconds < fraction)) {
            m->run_frame();
            frames++;
        }
    }
    state.counters["frames"] = double(frames);
    state.counters["emulated_seconds_per_host_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmulatedSecond)
    ->ArgNames({"acr", "preset"})
    ->Args({0x00, 0})
    ->Args({0x60, 1})
    ->Args({0x60, 0})
    ->Args({0x70, 1})
    ->Args({0x60, 0x100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
