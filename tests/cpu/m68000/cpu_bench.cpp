// The sound CPU on a flat memory in slices of 512 cycles (about the board's slice at
// its output rate, so the resume path runs in nearly every slice): emulated cycles
// per host second, against the 15,238,090 Hz of the real chip.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cpu/m68000/m68000.h"

namespace {

struct flat_memory {
    std::vector<uint16_t> words = std::vector<uint16_t>(1 << 15);  // 64 KB, mirrored
    static uint16_t read(void* user, uint32_t address, uint16_t) {
        return static_cast<flat_memory*>(user)->words[(address >> 1) & 0x7FFF];
    }
    static void write(void* user, uint32_t address, uint16_t data, uint16_t lanes) {
        uint16_t& w = static_cast<flat_memory*>(user)->words[(address >> 1) & 0x7FFF];
        w = uint16_t((data & lanes) | (w & ~lanes));
    }
};

// Runs `program` (words from address 0x400, vectors set up for it) for the benchmark.
void run_program(benchmark::State& st, const std::vector<uint16_t>& program) {
    flat_memory mem;
    mem.words[0] = 0x0000;
    mem.words[1] = 0xF000;  // SSP
    mem.words[2] = 0x0000;
    mem.words[3] = 0x0400;  // PC
    for (size_t i = 0; i < program.size(); i++) mem.words[0x200 + i] = program[i];
    m68000_device cpu;
    cpu.callbacks = {flat_memory::read, flat_memory::write, &mem};
    cpu.start();
    int64_t cycles = 0;
    for (auto _ : st) {
        for (int i = 0; i < 1000; i++) {
            cpu.cycles = 512;
            cpu.run();
        }
        cycles += 512000;
    }
    st.counters["emulated_MHz"] = benchmark::Counter(double(cycles) / 1e6, benchmark::Counter::kIsRate);
    st.counters["x_real_time"] = benchmark::Counter(double(cycles) / 15238090.0, benchmark::Counter::kIsRate);
}

void BM_NopStream(benchmark::State& st) {
    std::vector<uint16_t> p(0x7000, 0x4E71);  // NOPs until the memory mirrors back
    run_program(st, p);
}
BENCHMARK(BM_NopStream);

}  // namespace
