// The immediate-operand states in a loop on a flat memory, in slices of 512 cycles:
// emulated cycles per host second against the 15,238,090 Hz of the chip.
#include <benchmark/benchmark.h>

#include "bench_flat.h"

namespace {

using namespace m68k_bench;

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
