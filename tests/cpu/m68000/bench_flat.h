// What the benchmarks of the sound CPU share: a flat 64 KB memory (mirrored) behind
// the bus functions, and runs in slices of 512 cycles (about the board's slice at its
// output rate, so the resume path runs in nearly every slice), reported as emulated
// cycles per host second against the 15,238,090 Hz of the chip.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_pages.h"
#include "cpu/m68000/m68000.h"

namespace m68k_bench {

struct flat_memory {
    std::vector<uint16_t> words = std::vector<uint16_t>(1 << 15);
    // Every 64 KB page of the space is the one mirrored memory.
    const uint16_t* read_pages[256];
    uint16_t* write_pages[256];
    flat_memory() {
        for (int p = 0; p < 256; p++) read_pages[p] = write_pages[p] = words.data();
    }
    static uint16_t read(void* user, uint32_t address, uint16_t) {
        return static_cast<flat_memory*>(user)->words[(address >> 1) & 0x7FFF];
    }
    static void write(void* user, uint32_t address, uint16_t data, uint16_t lanes) {
        uint16_t& w = static_cast<flat_memory*>(user)->words[(address >> 1) & 0x7FFF];
        w = uint16_t((data & lanes) | (w & ~lanes));
    }
};

// Runs `program` from 0x400 (SSP 0xF000) for the benchmark.
inline void run_program(benchmark::State& st, const std::vector<uint16_t>& program) {
    flat_memory mem;
    mem.words[1] = 0xF000;  // SSP
    mem.words[3] = 0x0400;  // PC
    for (size_t i = 0; i < program.size() && 0x200 + i < mem.words.size(); i++) mem.words[0x200 + i] = program[i];
    m68000_device cpu;
    cpu.callbacks = {flat_memory::read, flat_memory::write, &mem};
    offer_pages(cpu, mem.read_pages, mem.write_pages);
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

// Runs `body` in a loop closed by DBF D0, twice: the second branches again after a run-out.
inline void run_loop(benchmark::State& st, const std::vector<uint16_t>& body) {
    std::vector<uint16_t> p = body;
    for (int i = 0; i < 2; i++) {
        p.push_back(0x51C8);
        p.push_back(uint16_t(-int(2 * p.size())));
    }
    run_program(st, p);
}

}  // namespace m68k_bench
