// The compare, logic, multiply and shift states in a loop on a flat memory, in slices
// of 512 cycles: emulated cycles per host second against the 15,238,090 Hz of the chip.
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

// The loops leave D0 (the DBF counter) alone and write only at A1 = 0, below the program.
// CMP.W (A0),D1, AND.L D2,D3, EOR.W D4,(A1), EXG D2,D3, CMP.L (d16,A0),D3.
void BM_CompareAndLogicLoop(benchmark::State& st) { run_loop(st, {0xB250, 0xC682, 0xB951, 0xC543, 0xB6A8, 0x0010}); }
BENCHMARK(BM_CompareAndLogicLoop);

// MULU.W D2,D3 and MULS.W D4,D5 on operands that change every time round.
void BM_MultiplyLoop(benchmark::State& st) { run_loop(st, {0xC6C2, 0xCBC4}); }
BENCHMARK(BM_MultiplyLoop);

// LSL.L #4,D1, ROXR.W D2,D3, ASR.W (A1), ROL.L #1,D4.
void BM_ShiftLoop(benchmark::State& st) { run_loop(st, {0xE989, 0xE473, 0xE0D1, 0xE39C}); }
BENCHMARK(BM_ShiftLoop);

}  // namespace
