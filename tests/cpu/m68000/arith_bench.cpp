// The arithmetic states in loops on a flat memory, in slices of 512 cycles: emulated
// cycles per host second against the 15,238,090 Hz of the chip.
#include <benchmark/benchmark.h>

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

void run_loop(benchmark::State& st, const std::vector<uint16_t>& body) {
    flat_memory mem;
    mem.words[1] = 0xF000;  // SSP
    mem.words[3] = 0x0400;  // PC
    std::vector<uint16_t> p = body;
    // DBF D0 back to the loop's start, twice: the second branches again after a run-out.
    for (int i = 0; i < 2; i++) {
        p.push_back(0x51C8);
        p.push_back(uint16_t(-int(2 * p.size())));
    }
    for (size_t i = 0; i < p.size(); i++) mem.words[0x200 + i] = p[i];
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

// The loops write only at address 0 (A1 stays 0), so they run unchanged.
// ADD.L (A0)+,D1, ADDX.L D2,D3, SUB.W D1,(A1), ADDA.L D4,A3, OR.B D1,D5, ADD.W (d16,A0),D1.
void BM_AddSubLoop(benchmark::State& st) { run_loop(st, {0xD298, 0xD782, 0x9351, 0xD7C4, 0x8A01, 0xD268, 0x0010}); }
BENCHMARK(BM_AddSubLoop);

// MOVEQ #7,D6, MOVE.L D0,D7, DIVU.W D6,D7, MOVE.L D0,D5, DIVS.W D6,D5.
void BM_DivideLoop(benchmark::State& st) { run_loop(st, {0x7C07, 0x2E00, 0x8EC6, 0x2A00, 0x8BC6}); }
BENCHMARK(BM_DivideLoop);

// SBCD D1,D2, ADDX.W D3,D4, SUBX.L D5,D6, SUB.L #0x10001,D7.
void BM_ExtendedLoop(benchmark::State& st) { run_loop(st, {0x8501, 0xD943, 0x9D85, 0x9EBC, 0x0001, 0x0001}); }
BENCHMARK(BM_ExtendedLoop);

}  // namespace
