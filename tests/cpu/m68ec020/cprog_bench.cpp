// Emulated 68EC020 cycles per host second on two of the compiled C programs
// (a CRC and hash pass, and three sorts), each run from reset to its end marker.
#include "cpu/m68ec020/m68ec020.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> memory(0x1000000 / 4);
std::vector<unsigned char> image;

std::uint32_t bench_read(std::uint32_t a, std::uint32_t) { return memory[(a & 0xFFFFFF) >> 2]; }
void bench_write(std::uint32_t a, std::uint32_t d, std::uint32_t mask) {
    std::uint32_t& w = memory[(a & 0xFFFFFF) >> 2];
    w = (w & ~mask) | (d & mask);
}

bool read_image(const char* name) {
    const std::string path = std::string(CPROG_DIR) + "/" + name + ".bin";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    image.assign(0x100000, 0);
    image.resize(std::fread(image.data(), 1, image.size(), f));
    std::fclose(f);
    return !image.empty();
}

void place_image() {
    std::fill(memory.begin(), memory.end(), 0u);
    for (std::size_t i = 0; i < image.size(); ++i) memory[i >> 2] |= std::uint32_t{image[i]} << (24 - 8 * (i & 3));
}

void run_program(benchmark::State& state, const char* name) {
    if (!read_image(name)) {
        state.SkipWithError("program not built");
        return;
    }
    static m68ec020_cpu cpu;
    cpu.read32 = bench_read;
    cpu.write32 = bench_write;
    cpu.fetch32 = bench_read;
    cpu.start();
    std::int64_t cycles = 0;
    constexpr std::uint32_t marker = 0xFFFFF0 >> 2;
    for (auto _ : state) {
        state.PauseTiming();
        place_image();
        cpu.reset();
        state.ResumeTiming();
        for (long slices = 0; memory[marker] == 0 && slices < 2000000; ++slices) {
            cpu.cycles = 537;
            cpu.execute();
            cycles += 537 - cpu.cycles;
        }
        if (memory[marker] != 0x454E4421) {
            state.SkipWithError("the program did not reach its end marker");
            return;
        }
    }
    state.counters["emulated_hz"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    state.counters["x_16MHz"] = benchmark::Counter(double(cycles) / 16e6, benchmark::Counter::kIsRate);
}

void BM_cprog_crc(benchmark::State& s) { run_program(s, "crc"); }
void BM_cprog_sort(benchmark::State& s) { run_program(s, "sort"); }
BENCHMARK(BM_cprog_crc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cprog_sort)->Unit(benchmark::kMillisecond);

}  // namespace
