// Output frames of the ES5505 with all 32 voices playing, looping and filtered, each
// on its own step, loop and filter mode, spread over the four output pairs. Reports
// frames per host second and the multiple of the board's 29,761 frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sound/es5505.h"

namespace {

void BM_Es5505AllVoices(benchmark::State& state) {
    // A 16 MB region of pseudo-random samples, so neighbouring words differ.
    std::vector<int16_t> rom(0x800000);
    uint32_t x = 0x12345678;
    for (int16_t& w : rom) {
        x = x * 1664525u + 1013904223u;
        w = int16_t(uint16_t(x >> 16));
    }
    es5505_device d;
    d.init(15238090, 4);
    d.sample_rom = rom.data();
    d.sample_rom_size = uint32_t(rom.size());
    d.bank_mask = 7;
    for (uint32_t v = 0; v < 32; v++) {
        d.bank_registers[v] = uint16_t(v & 7);
        d.bank_bases[v] = (v & 7) << 20;
        d.write(15, uint16_t(v), 0xFFFF);
        d.write(1, uint16_t(0x0400 + 0x0123 * v), 0xFFFF);  // from one word per frame up
        d.write(2, uint16_t(v), 0xFFFF);                     // start
        d.write(3, 0x0000, 0xFFFF);
        d.write(4, uint16_t(v + 1), 0xFFFF);  // end: 128 words on
        d.write(5, 0x0000, 0xFFFF);
        d.write(10, uint16_t(v), 0xFFFF);
        d.write(11, uint16_t(0x0100 * v), 0xFFFF);
        d.write(6, uint16_t(0x2000 + 0x0510 * v), 0xFFFF);
        d.write(7, uint16_t(0xFFF0 - 0x0330 * v), 0xFFFF);
        d.write(8, uint16_t((0xE0 + v) << 8), 0xFFFF);
        d.write(9, uint16_t((0xFF - v) << 8), 0xFFFF);
        const uint16_t loop = (v & 1) ? 0x18 : 0x08;  // bounce or wrap
        d.write(0, uint16_t(loop | (v & 3) << 8 | ((v >> 2) & 3) << 10 | 0x20), 0xFFFF);
    }
    d.write(13, 31, 0xFFFF);
    // Every voice keeps playing: none stops at a loop point.
    for (int i = 0; i < 100000; i++) {
        es5505_frame f;
        d.generate_frame(f);
        d.read(14);
    }
    for (const es5505_voice& v : d.voices)
        if (v.control & es5505_stop_mask) state.SkipWithError("a voice stopped");
    int64_t sum = 0;
    for (auto _ : state) {
        es5505_frame f;
        d.generate_frame(f);
        sum += f.pair[0][0] + f.pair[3][1];
        if (d.irq_voice != 0x80) d.read(14);
        benchmark::DoNotOptimize(f);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["times_real_time"] =
        benchmark::Counter(double(state.iterations()) / 29761.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Es5505AllVoices);

}  // namespace
