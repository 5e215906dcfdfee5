// The immediate-operand states in a loop on a flat memory, in slices of 512 cycles:
// emulated cycles per host second against the 15,238,090 Hz of the chip.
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

// The operands lie below the program (A1, A2 and D2 stay 0), so the loop runs unchanged.
// ADDI.L #1,D1; SUBI.W #3,(A1); CMPI.B #5,(4,A2); EORI.L #0x12345678,(0x0100).W;
// ORI.W #1,(8,A1,D2.W).
void BM_ImmediateLoop(benchmark::State& st) {
    run_loop(st, {0x0681, 0x0000, 0x0001, 0x0451, 0x0003, 0x0C2A, 0x0005, 0x0004, 0x0AB8, 0x1234, 0x5678, 0x0100,
                  0x0071, 0x0001, 0x2008});
}
BENCHMARK(BM_ImmediateLoop);

// ORI.B #0x10,CCR; ANDI.B #0xEF,CCR; EORI.W #0x0001,SR; ANDI.L #0xFFFF00FF,D3.
void BM_StatusRegisterLoop(benchmark::State& st) {
    run_loop(st, {0x003C, 0x0010, 0x023C, 0x00EF, 0x0A7C, 0x0001, 0x0283, 0xFFFF, 0x00FF});
}
BENCHMARK(BM_StatusRegisterLoop);

}  // namespace
