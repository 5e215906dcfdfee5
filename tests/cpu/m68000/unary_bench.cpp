// The single-operand, Scc and DBcc states in a loop on a flat memory, in slices of
// 512 cycles: emulated cycles per host second against the 15,238,090 Hz of the chip.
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

// The loops write only below the program (A1 and A2 stay 0), so they run unchanged.
// TST.W (A0)+, NEG.L D1, SNE D2, NOT.B (A1), CLR.W (A2) in a DBF loop.
void BM_SingleOperandLoop(benchmark::State& st) { run_loop(st, {0x4A58, 0x4481, 0x56C2, 0x4611, 0x4252}); }
BENCHMARK(BM_SingleOperandLoop);

// NBCD (A1), MOVE SR,D3, MOVE D3,CCR, SCS (d16,A1) in a DBF loop.
void BM_DecimalAndStatusLoop(benchmark::State& st) { run_loop(st, {0x4811, 0x40C3, 0x44C3, 0x55E9, 0x0010}); }
BENCHMARK(BM_DecimalAndStatusLoop);

}  // namespace
