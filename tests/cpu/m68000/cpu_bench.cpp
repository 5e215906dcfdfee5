// The sound CPU on instruction streams that mix the families: emulated cycles per
// host second in slices of 512 cycles (the required figure is 30 times the chip).
#include <benchmark/benchmark.h>

#include "bench_flat.h"

namespace {

using namespace m68k_bench;

void BM_NopStream(benchmark::State& st) {
    run_program(st, std::vector<uint16_t>(0x7000, 0x4E71));  // NOPs until the memory mirrors back
}
BENCHMARK(BM_NopStream);

// Moves, ALU operations, a compare and branch, memory operands and a shift in a DBF
// loop over a table, restarted every 101 passes:
//   start: LEA (0x2000).W,A0; LEA (0x3000).W,A1; MOVEQ #100,D0
//   loop:  MOVE.L (A0)+,D1; ADD.L D1,D2; MOVE.W D2,(A1)+; CMPI.W #0x1234,D1; BNE.S skip
//          ADDQ.W #1,D3
//   skip:  AND.W (A0),D4; MOVE.B (4,A0),D5; SUB.L D5,D6; LSL.W #2,D6; DBF D0,loop; BRA.S start
void BM_MixedProgram(benchmark::State& st) {
    run_program(st, {0x41F8, 0x2000, 0x43F8, 0x3000, 0x7064, 0x2218, 0xD481, 0x32C2, 0x0C41, 0x1234,
                     0x6602, 0x5243, 0xC850, 0x1A28, 0x0004, 0x9C85, 0xE54E, 0x51C8, 0xFFE6, 0x60D8});
}
BENCHMARK(BM_MixedProgram);

}  // namespace
