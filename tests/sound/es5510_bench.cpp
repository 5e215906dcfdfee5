// Passes per host second of the signal processor running full programs of 160
// instructions (END at 159): a random mix of every ALU operation, routing row and
// memory operation, and an effects program of the usual shape
// (es5510_effects_program.h). Real time is 29,761 passes a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "sound/es5510.h"
#include "sound/es5510_tables.h"
#include "tests/sound/es5510_effects_program.h"

namespace {

constexpr double passes_per_emulated_second = 29761.0;

void host_register(es5510_device& d, uint8_t number, uint32_t value) {
    es5510_effects::host_register([&d](uint32_t r, uint8_t v) { d.host_write(r, v); }, number, value);
}

void host_instruction(es5510_device& d, uint8_t index, uint64_t word) {
    es5510_effects::host_instruction([&d](uint32_t r, uint8_t v) { d.host_write(r, v); }, index, word);
}

std::unique_ptr<es5510_device> random_program() {
    auto d = std::make_unique<es5510_device>();
    d->init();
    d->reset();
    uint32_t seed = 0x2545F491;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (uint8_t r = 0; r < 192; r++) host_register(*d, r, next() & 0xFFFFF);
    host_register(*d, 244, 0);        // memory size: one word per step
    host_register(*d, 245, 0xFFFFF);  // a ring of 2^20 words
    // As in a real program, the registers 0-159 that address each instruction's memory
    // access hold constant offsets (spread over the whole delay memory); results go
    // to working registers 160-191 and the serial outputs, operands come from anywhere.
    auto source = [&] {
        const uint32_t v = next();
        if ((v & 7) == 0) return uint8_t(234 + (v >> 3) % 8);
        return uint8_t((v >> 3) % 192);
    };
    auto destination = [&] {
        const uint32_t v = next();
        if ((v & 15) == 0) return uint8_t(240 + (v >> 4) % 2);
        return uint8_t(160 + (v >> 4) % 32);
    };
    const uint8_t ops[] = {es5510_add, es5510_sub,  es5510_addu, es5510_cmp, es5510_and,
                           es5510_mov, es5510_asr,  es5510_abs,  es5510_asl2, es5510_diff};
    const uint8_t mems[] = {0, 0, 0, 1, 1, 2, 4, 5, 6};
    for (uint8_t i = 0; i < 159; i++) {
        const uint64_t word = uint64_t(source()) << 40 | uint64_t(destination()) << 32 | uint64_t(source()) << 24 |
                              uint64_t(destination()) << 16 | uint64_t(ops[next() % sizeof(ops)]) << 12 |
                              uint64_t(next() % 16) << 8 | uint64_t((next() & 3) == 0) << 7 |
                              uint64_t(next() & 1) << 6 | uint64_t(mems[next() % sizeof(mems)]) << 3;
        host_instruction(*d, i, word);
    }
    host_instruction(*d, 159, uint64_t(es5510_end) << 12);
    return d;
}

std::unique_ptr<es5510_device> effects_program() {
    auto d = std::make_unique<es5510_device>();
    d->init();
    d->reset();
    es5510_effects::load([&d](uint32_t r, uint8_t v) { d->host_write(r, v); });
    return d;
}

void run_passes(benchmark::State& state, es5510_device& d) {
    int16_t in = 0;
    for (auto _ : state) {
        for (int k = 0; k < 6; k++) d.serial_in(k, in);
        in = int16_t(in + 97);
        d.run_sample();
        benchmark::DoNotOptimize(d.serial_out(6));
    }
    state.counters["passes_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["times_real_time"] =
        benchmark::Counter(double(state.iterations()) / passes_per_emulated_second, benchmark::Counter::kIsRate);
}

void BM_RandomProgramPasses(benchmark::State& state) { run_passes(state, *random_program()); }
BENCHMARK(BM_RandomProgramPasses);

void BM_EffectsProgramPasses(benchmark::State& state) { run_passes(state, *effects_program()); }
BENCHMARK(BM_EffectsProgramPasses);

}  // namespace
