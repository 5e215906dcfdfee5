// The quick, bit and MOVEP states in a loop on a flat memory, in slices of 512
// cycles: emulated cycles per host second against the 15,238,090 Hz of the chip.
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

// The loops write only below the program (A1 stays 0), so they run unchanged.
// ADDQ.L #1,D1; SUBQ.W #1,(A1); ADDQ.B #3,(8,A1); SUBQ.L #8,A2; ADDQ.L #2,(16,A1).
void BM_QuickLoop(benchmark::State& st) { run_loop(st, {0x5281, 0x5351, 0x5629, 0x0008, 0x518A, 0x54A9, 0x0010}); }
BENCHMARK(BM_QuickLoop);

// BTST D1,D2; BSET #3,(A1); BCHG D1,D2; BCLR D1,(4,A1); MOVEP.L D2,(32,A1);
// MOVEP.W (32,A1),D3.
void BM_BitAndMovepLoop(benchmark::State& st) {
    run_loop(st, {0x0302, 0x08D1, 0x0003, 0x0342, 0x03A9, 0x0004, 0x05C9, 0x0020, 0x0709, 0x0020});
}
BENCHMARK(BM_BitAndMovepLoop);

}  // namespace
