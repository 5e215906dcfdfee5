// Emulated 68EC020 cycles per host second on the compiled C programs that cprog.cmake
// lists for it (CPROG_BENCH_NAMES), each run from reset to its end marker in slices of
// the length the board runs between two sound output samples. The counter
// cycles_per_run is the program's exact cycle count: it must not change when
// the core is made faster.
#include "cpu/m68ec020/m68ec020.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#ifndef CPROG_NAMES
#define CPROG_NAMES ""
#endif

namespace {

std::vector<std::uint32_t> memory(0x1000000 / 4);

std::uint32_t bench_read(std::uint32_t a, std::uint32_t) { return memory[(a & 0xFFFFFF) >> 2]; }
void bench_write(std::uint32_t a, std::uint32_t d, std::uint32_t mask) {
    std::uint32_t& w = memory[(a & 0xFFFFFF) >> 2];
    w = (w & ~mask) | (d & mask);
}

bool read_image(const std::string& name, std::vector<unsigned char>& image) {
    const std::string path = std::string(CPROG_DIR) + "/" + name + ".bin";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    image.assign(0x100000, 0);
    image.resize(std::fread(image.data(), 1, image.size(), f));
    std::fclose(f);
    return !image.empty();
}

void place_image(const std::vector<unsigned char>& image) {
    std::fill(memory.begin(), memory.end(), 0u);
    for (std::size_t i = 0; i < image.size(); ++i) memory[i >> 2] |= std::uint32_t{image[i]} << (24 - 8 * (i & 3));
}

void run_program(benchmark::State& state, const std::string& name) {
    std::vector<unsigned char> image;
    if (!read_image(name, image)) {
        state.SkipWithError("program not built");
        return;
    }
    static m68ec020_cpu cpu;
    cpu.read32 = bench_read;
    cpu.write32 = bench_write;
    cpu.fetch32 = bench_read;
    cpu.start();
    constexpr std::uint32_t marker = 0xFFFFF0 >> 2;
    constexpr std::int32_t slice = 537;
    std::int64_t cycles = 0;
    std::int64_t run_cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        place_image(image);
        cpu.reset();
        state.ResumeTiming();
        run_cycles = 0;
        for (long slices = 0; memory[marker] == 0 && slices < 2000000; ++slices) {
            cpu.cycles = slice;
            cpu.execute();
            run_cycles += slice - cpu.cycles;
        }
        if (memory[marker] != 0x454E4421) {
            state.SkipWithError("the program did not reach its end marker");
            return;
        }
        cycles += run_cycles;
    }
    state.counters["emulated_hz"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    state.counters["x_16MHz"] = benchmark::Counter(double(cycles) / 16e6, benchmark::Counter::kIsRate);
    state.counters["cycles_per_run"] = double(run_cycles);
}

// One benchmark per program, BM_cprog/<name>, in the order of the build's list.
const bool registered = [] {
    std::istringstream names(CPROG_NAMES);
    for (std::string name; std::getline(names, name, ',');)
        benchmark::RegisterBenchmark(("BM_cprog/" + name).c_str(),
                                     [name](benchmark::State& s) { run_program(s, name); })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
