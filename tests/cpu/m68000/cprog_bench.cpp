// The compiled C programs on the sound CPU, each run from the reset exception to its
// end marker in slices of 512 cycles: emulated cycles per host second against the
// 15,238,090 Hz of the chip. A run that does not leave the host build's text is
// reported as an error.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cprog_machine.h"

namespace {

using m68k_bench::cprog_machine;

void run_program(benchmark::State& st, const char* name) {
    std::string image, expected;
    if (!cprog_machine::read_file(cprog_machine::binary_path(CPROG_68000_DIR, name), image) ||
        !cprog_machine::read_file(cprog_machine::expected_path(CPROG_68000_DIR, name), expected)) {
        st.SkipWithError("program not built");
        return;
    }
    auto m = std::make_unique<cprog_machine>();
    int64_t cycles = 0;
    for (auto _ : st) {
        st.PauseTiming();
        m->load(image);
        st.ResumeTiming();
        cycles += m->run(400000000);
        st.PauseTiming();
        const bool right = m->marker() == cprog_machine::end_marker && m->output() == expected;
        st.ResumeTiming();
        if (!right) {
            st.SkipWithError("the program did not leave the host build's output");
            return;
        }
    }
    st.counters["emulated_MHz"] = benchmark::Counter(double(cycles) / 1e6, benchmark::Counter::kIsRate);
    st.counters["x_real_time"] = benchmark::Counter(double(cycles) / 15238090.0, benchmark::Counter::kIsRate);
}

#define CPROG_BENCHMARK(name)                                            \
    void BM_cprog_##name(benchmark::State& st) { run_program(st, #name); } \
    BENCHMARK(BM_cprog_##name)->Unit(benchmark::kMillisecond)
CPROG_BENCHMARK(arith);
CPROG_BENCHMARK(bitfield);
CPROG_BENCHMARK(switch);
CPROG_BENCHMARK(recurse);
CPROG_BENCHMARK(structs);
CPROG_BENCHMARK(strings);
CPROG_BENCHMARK(crc);
CPROG_BENCHMARK(sort);
CPROG_BENCHMARK(format);
CPROG_BENCHMARK(softfloat);
CPROG_BENCHMARK(mix);

}  // namespace
