// The compare, logic, multiply and shift states in a loop on a flat memory, in slices
// of 512 cycles: emulated cycles per host second against the 15,238,090 Hz of the chip.
#include <benchmark/benchmark.h>

#include "bench_flat.h"

namespace {

using namespace m68k_bench;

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
