// Emulated 68EC020 cycles per host second on a mixed loop of moves, arithmetic,
// branches, calls, frames and memory operands, in slices of the length the board runs between
// two sound output samples. The memory callbacks read aligned longs directly,
// as the board's map does.
#include "cpu/m68ec020/m68ec020.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> memory(0x1000000 / 4);

std::uint32_t bench_read(std::uint32_t a, std::uint32_t) { return memory[(a & 0xFFFFFF) >> 2]; }
std::uint32_t bench_fetch(std::uint32_t a, std::uint32_t) { return memory[(a & 0xFFFFFF) >> 2]; }
void bench_write(std::uint32_t a, std::uint32_t d, std::uint32_t mask) {
    std::uint32_t& w = memory[(a & 0xFFFFFF) >> 2];
    w = (w & ~mask) | (d & mask);
}

bool load(const char* name) {
    const std::string path = std::string(M68EC020_PROGRAM_DIR) + "/" + name + ".bin";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> bytes(0x10000);
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned shift = 24 - 8 * (i & 3);
        memory[i >> 2] = (memory[i >> 2] & ~(0xFFu << shift)) | (std::uint32_t{bytes[i]} << shift);
    }
    return n > 0;
}

void run_mixed_loop(benchmark::State& state, std::uint32_t cacr) {
    if (!load("core_loop")) {
        state.SkipWithError("core_loop.bin not found");
        return;
    }
    static m68ec020_cpu cpu;
    cpu.read32 = bench_read;
    cpu.write32 = bench_write;
    cpu.fetch32 = bench_fetch;
    cpu.start();
    cpu.reset();
    cpu.regs[0] = cacr;  // the program's first instruction moves D0 into CACR
    constexpr int slice = 537;
    std::int64_t cycles = 0;
    const std::uint64_t first = cpu.interpreted_count;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            cpu.cycles = slice;
            cpu.execute();
            cycles += slice - cpu.cycles;
        }
        if (cpu.stop_state) {
            state.SkipWithError("the loop took an exception (an instruction without a handler?)");
            return;
        }
    }
    state.counters["emulated_hz"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.counters["instructions"] = benchmark::Counter(static_cast<double>(cpu.interpreted_count - first),
                                                        benchmark::Counter::kIsRate);
    state.counters["x_16MHz"] =
        benchmark::Counter(static_cast<double>(cycles) / 16e6, benchmark::Counter::kIsRate);
}

void BM_m68ec020_mixed_loop(benchmark::State& state) { run_mixed_loop(state, 0); }
void BM_m68ec020_mixed_loop_cached(benchmark::State& state) { run_mixed_loop(state, 1); }

BENCHMARK(BM_m68ec020_mixed_loop);
BENCHMARK(BM_m68ec020_mixed_loop_cached);

}  // namespace
