// The quick, bit and MOVEP states in a loop on a flat memory, in slices of 512
// cycles: emulated cycles per host second against the 15,238,090 Hz of the chip.
#include <benchmark/benchmark.h>

#include "bench_flat.h"

namespace {

using namespace m68k_bench;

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
