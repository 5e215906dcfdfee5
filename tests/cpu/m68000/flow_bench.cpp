// The sound CPU on a flat memory in slices of 512 cycles, running loops of the
// flow-control family: calls and returns, branches, MOVEM saves and restores, LEA
// and CHK. Emulated cycles per host second, against the 15,238,090 Hz of the chip.
#include <benchmark/benchmark.h>

#include "bench_flat.h"

namespace {

using namespace m68k_bench;

// loop: MOVEM.L D0-D7/A0-A6,-(SP); MOVEM.L (SP)+,D0-D7/A0-A6; BRA loop
void BM_MovemSaveRestore(benchmark::State& st) { run_program(st, {0x48E7, 0xFFFE, 0x4CDF, 0x7FFF, 0x60F6}); }
BENCHMARK(BM_MovemSaveRestore);

// loop: BSR.S sub; JSR (A1); MOVEQ #0,D0; BEQ.S loop ... sub: LEA 4(A0),A0; CHK D1,D0; RTS
// (A1 points at sub: LEA (0x40C).W,A1 runs first)
void BM_CallsAndBranches(benchmark::State& st) {
    run_program(st, {0x43F8, 0x0410,               // 0x400 LEA (0x410).W,A1
                     0x720A,                       // 0x404 MOVEQ #10,D1
                     0x6108,                       // 0x406 loop: BSR.S sub (0x410)
                     0x4E91,                       // 0x408 JSR (A1)
                     0x7000,                       // 0x40A MOVEQ #0,D0
                     0x67F8,                       // 0x40C BEQ.S loop
                     0x4E71,                       // 0x40E
                     0x41E8, 0x0004,               // 0x410 sub: LEA 4(A0),A0
                     0x4181,                       // 0x414 CHK D1,D0
                     0x4E75});                     // 0x416 RTS
}
BENCHMARK(BM_CallsAndBranches);

}  // namespace
