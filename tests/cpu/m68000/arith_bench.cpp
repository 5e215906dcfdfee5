// The arithmetic states in loops on a flat memory, in slices of 512 cycles: emulated
// cycles per host second against the 15,238,090 Hz of the chip.
#include <benchmark/benchmark.h>

#include "bench_flat.h"

namespace {

using namespace m68k_bench;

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
