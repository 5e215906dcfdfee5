// The single-operand, Scc and DBcc states in a loop on a flat memory, in slices of
// 512 cycles: emulated cycles per host second against the 15,238,090 Hz of the chip.
#include <benchmark/benchmark.h>

#include "bench_flat.h"

namespace {

using namespace m68k_bench;

// The loops write only below the program (A1 and A2 stay 0), so they run unchanged.
// TST.W (A0)+, NEG.L D1, SNE D2, NOT.B (A1), CLR.W (A2) in a DBF loop.
void BM_SingleOperandLoop(benchmark::State& st) { run_loop(st, {0x4A58, 0x4481, 0x56C2, 0x4611, 0x4252}); }
BENCHMARK(BM_SingleOperandLoop);

// NBCD (A1), MOVE SR,D3, MOVE D3,CCR, SCS (d16,A1) in a DBF loop.
void BM_DecimalAndStatusLoop(benchmark::State& st) { run_loop(st, {0x4811, 0x40C3, 0x44C3, 0x55E9, 0x0010}); }
BENCHMARK(BM_DecimalAndStatusLoop);

}  // namespace
