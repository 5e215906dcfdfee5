// The cost of a rewind snapshot as a fraction of a game frame measured in the
// same run, also with the sound board's real state, and the time from loading a
// full-size ROM set to its first frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/w5_machine.h"
#include "frontend/state/rewind_ring.h"
#include "frontend/vashmere/game_adapter.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/board/sound_set.h"
#include "tests/frontend/support/sound_set_game.h"
#include "tests/sound/es5510_effects_program.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

using bench_clock = std::chrono::steady_clock;

double seconds_since(bench_clock::time_point t0) {
    return std::chrono::duration<double>(bench_clock::now() - t0).count();
}

// A main-CPU program that never idles and keeps rewriting work RAM, every
// vector on an RTE.
std::vector<uint8_t> busy_program() {
    std::vector<uint8_t> p(0x520, 0);
    auto put16 = [&](size_t at, uint16_t v) {
        p[at] = uint8_t(v >> 8);
        p[at + 1] = uint8_t(v);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, uint16_t(v >> 16));
        put16(at + 2, uint16_t(v));
    };
    put32(0, 0x0041FFF0);
    put32(4, 0x00000400);
    for (size_t v = 8; v < 0x400; v += 4) put32(v, 0x00000500);
    const uint16_t code[] = {
        0x41F9, 0x0040, 0x0000,  // lea $400000,a0
        0x20C0,                  // loop: move.l d0,(a0)+
        0x5280,                  // addq.l #1,d0
        0xB1FC, 0x0041, 0xF000,  // cmpa.l #$41F000,a0
        0x66F4,                  // bne.s loop
        0x60EC,                  // bra.s start
    };
    for (size_t i = 0; i < sizeof code / sizeof code[0]; i++) put16(0x400 + 2 * i, code[i]);
    put16(0x500, 0x4E73);  // rte
    return p;
}

// A ROM set of the board's full size: the busy program, an idling sound
// program and patterned graphics everywhere else. Built once per process.
const std::string& bench_set() {
    static std::string path;
    if (!path.empty()) return path;
    std::error_code ec;
    std::filesystem::create_directories(FE_BENCH_SET_DIR, ec);
    const std::string zip = std::string(FE_BENCH_SET_DIR) + "/busy-" + std::to_string(::getpid()) + ".zip";
    romset::content c;
    c.program = busy_program();
    c.sound_program = {0x00, 0x00, 0xFF, 0xF0, 0x00, 0xC0, 0x00, 0x10, 0x4E, 0x71, 0x60, 0xFE};
    c.fill = romset::fill_kind::pattern;
    std::string err;
    if (!romset::build_set(zip, c, err)) {
        std::fprintf(stderr, "benchmark set: %s\n", err.c_str());
        return path;
    }
    path = zip;
    static const std::string removed_at_exit = zip;
    std::atexit([] {
        std::error_code e;
        std::filesystem::remove(removed_at_exit, e);
    });
    return path;
}

struct loaded_game {
    bool ok = false;
    std::string set;
    loaded_game() {
        set = bench_set();
        char err[512] = "";
        ok = !set.empty() && vashmere_game.load_rom(set.c_str(), err, sizeof err);
        if (!set.empty() && !ok) std::fprintf(stderr, "benchmark set: %s\n", err);
        if (ok) vashmere_game.reset();
    }
    ~loaded_game() { vashmere_game.unload(); }
};

double run_frame_seconds(int frames) {
    static int16_t samples[2 * 1024 + 16];
    char err[300];
    int n = 0;
    const auto t0 = bench_clock::now();
    for (int i = 0; i < frames; i++) vashmere_game.run_frame(samples, &n, err, sizeof err);
    return seconds_since(t0) / frames;
}

// The game step as the frontend runs it: four frames, then a snapshot of the
// real machine; the counter is the snapshot's time over one frame's time.
void BM_snapshot_over_run_frame(benchmark::State& state) {
    loaded_game game;
    if (!game.ok) {
        state.SkipWithError("cannot load the benchmark set");
        return;
    }
    rewind_ring r{};
    rewind_create(&r, 64);
    run_frame_seconds(8);
    rewind_push(&r, &vashmere_game);  // the first snapshot is whole
    double frame_s = 0, snap_s = 0, save_s = 0;
    for (auto _ : state) {
        frame_s += run_frame_seconds(rewind_interval);
        const auto t0 = bench_clock::now();
        rewind_push(&r, &vashmere_game);
        snap_s += seconds_since(t0);
        // The machine state alone, as the snapshot's part that the ring does not do.
        size_t size = 0;
        const auto t1 = bench_clock::now();
        uint8_t* blob = vashmere_game.save_state(&size);
        save_s += seconds_since(t1);
        std::free(blob);
    }
    const double n = double(state.iterations());
    state.counters["save_state_us"] = 1e6 * save_s / n;
    state.counters["run_frame_us"] = 1e6 * frame_s / n;
    state.counters["snapshot_us"] = 1e6 * snap_s / n;
    state.counters["snapshot_over_run_frame"] = snap_s / frame_s;
    state.counters["packed_bytes"] = r.count > 1 ? double(r.bytes_used) / r.count : 0;
    rewind_free(&r);
}
BENCHMARK(BM_snapshot_over_run_frame)->Unit(benchmark::kMillisecond);

// A machine state like that of a running sound board: the signal processor's
// two megabytes of delay memory full of sound, of which each snapshot period
// rewrites 16 KB; the counter is over the real machine's frame measured here.
std::vector<uint8_t> g_sound_state;
uint8_t* sound_state_save(size_t* size) {
    uint8_t* b = static_cast<uint8_t*>(std::malloc(g_sound_state.size()));
    if (b) std::memcpy(b, g_sound_state.data(), g_sound_state.size());
    *size = g_sound_state.size();
    return b;
}

void BM_snapshot_with_sound_memory_over_run_frame(benchmark::State& state) {
    loaded_game game;
    if (!game.ok) {
        state.SkipWithError("cannot load the benchmark set");
        return;
    }
    size_t size = 0;
    uint8_t* blob = vashmere_game.save_state(&size);
    g_sound_state.assign(blob, blob + size);
    std::free(blob);
    std::mt19937 g(3);
    constexpr size_t delay_bytes = 2 * 1048576;
    const size_t delay_at = g_sound_state.size() > delay_bytes ? (g_sound_state.size() - delay_bytes) / 2 : 0;
    for (size_t i = delay_at; i < delay_at + delay_bytes && i < g_sound_state.size(); i++)
        g_sound_state[i] = uint8_t(g());
    game_descriptor sound_game{};
    sound_game.save_state = sound_state_save;
    rewind_ring r{};
    rewind_create(&r, 64);
    run_frame_seconds(8);
    rewind_push(&r, &sound_game);
    size_t write_at = 0;
    double frame_s = 0, snap_s = 0;
    for (auto _ : state) {
        frame_s += run_frame_seconds(rewind_interval);
        for (size_t i = 0; i < 16384; i++) g_sound_state[delay_at + (write_at + i) % delay_bytes] = uint8_t(g());
        write_at = (write_at + 16384) % delay_bytes;
        const auto t0 = bench_clock::now();
        rewind_push(&r, &sound_game);
        snap_s += seconds_since(t0);
    }
    const double n = double(state.iterations());
    state.counters["run_frame_us"] = 1e6 * frame_s / n;
    state.counters["snapshot_us"] = 1e6 * snap_s / n;
    state.counters["snapshot_over_run_frame"] = snap_s / frame_s;
    state.counters["packed_bytes"] = r.count > 1 ? double(r.bytes_used) / r.count : 0;
    rewind_free(&r);
    g_sound_state.clear();
    g_sound_state.shrink_to_fit();
}
BENCHMARK(BM_snapshot_with_sound_memory_over_run_frame)->Unit(benchmark::kMillisecond);

// The sound board's end-to-end set (tests/board/sound_set.h) as the frontend runs
// a game: started (reset, a new rewind ring primed), then frames with a snapshot
// every fourth one, first long enough for the delay line to have gone once round
// the ES5510's whole delay memory (so the two megabytes hold sound everywhere and
// each snapshot period rewrites about 4 KB of them, as a reverb does), then the
// measured frames; both CPUs busy, the voice playing. The effects variant then puts
// a full 160-instruction effects program in the signal processor (31 delay lines
// reading the sound there and writing it back, about 125 KB a period). The
// counters: the snapshot's mean and worst time, the mean over a run_frame's time and
// over a frame's budget at real time (1 / 58.97 s), the same spread over the four
// frames of a period, the worst frame that takes a snapshot (its run_frame and the
// snapshot) against that budget from the game's start on, the priming at the
// start, and the packed size.
void snapshot_with_the_sound_board(benchmark::State& state, bool effects_program) {
    const std::string failed = sound_set_game::load(FE_BENCH_SET_DIR, "sound");
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    const double budget_s = 1.0 / sound_set::frame_rate;
    vashmere_game.reset();
    rewind_ring r{};
    rewind_create(&r, 64);
    const auto t_prime = bench_clock::now();
    rewind_prime(&r, &vashmere_game);
    const double prime_s = seconds_since(t_prime);
    double snap_s = 0, snap_max = 0, frame_s = 0, worst_frame = 0;
    // One snapshot period: three frames, the fourth and its snapshot.
    auto period = [&]() {
        const double before = run_frame_seconds(rewind_interval - 1);
        const double last = run_frame_seconds(1);
        const auto t0 = bench_clock::now();
        rewind_push(&r, &vashmere_game);
        const double snap = seconds_since(t0);
        worst_frame = std::max(worst_frame, last + snap);
        return std::pair<double, double>(before * (rewind_interval - 1) + last, snap);
    };
    const int fill_periods = int(es5510_device::delay_words / 500 / rewind_interval) + 2;
    for (int i = 0; i < fill_periods; i++) period();
    if (effects_program) {
        es5510_device& dsp = adapter_machine()->es5510;
        es5510_effects::load([&dsp](uint32_t reg, uint8_t v) { dsp.host_write(reg, v); });
        for (int i = 0; i < 4; i++) period();
    }
    size_t busy = 0;
    for (int16_t w : adapter_machine()->es5510.delay_memory) busy += w != 0;
    for (auto _ : state) {
        const auto [frames, snap] = period();
        frame_s += frames;
        snap_s += snap;
        snap_max = std::max(snap_max, snap);
    }
    const double n = double(state.iterations());
    state.counters["snapshot_us"] = 1e6 * snap_s / n;
    state.counters["snapshot_max_us"] = 1e6 * snap_max;
    state.counters["snapshot_over_budget"] = snap_s / n / budget_s;
    state.counters["per_frame_over_budget"] = snap_s / n / rewind_interval / budget_s;
    state.counters["worst_snapshot_frame_over_budget"] = worst_frame / budget_s;
    state.counters["prime_ms"] = 1e3 * prime_s;
    state.counters["run_frame_us"] = 1e6 * frame_s / (n * rewind_interval);
    state.counters["snapshot_over_run_frame"] = snap_s * rewind_interval / frame_s;
    state.counters["packed_bytes"] = r.count > 1 ? double(r.bytes_used) / r.count : 0;
    state.counters["delay_words_busy"] = double(busy);
    rewind_free(&r);
    vashmere_game.unload();
}
void BM_snapshot_with_the_sound_board(benchmark::State& state) { snapshot_with_the_sound_board(state, false); }
BENCHMARK(BM_snapshot_with_the_sound_board)->Unit(benchmark::kMillisecond);

void BM_snapshot_with_the_effects_program(benchmark::State& state) { snapshot_with_the_sound_board(state, true); }
BENCHMARK(BM_snapshot_with_the_effects_program)->Unit(benchmark::kMillisecond);

// Loading a full-size set (archive, check, regions, graphics decoding,
// start) up to the first frame's picture, as the program does at start.
void BM_load_to_first_frame(benchmark::State& state) {
    const std::string set = bench_set();
    if (set.empty()) {
        state.SkipWithError("cannot build the benchmark set");
        return;
    }
    std::vector<uint32_t> picture(size_t(vashmere_game.width) * size_t(vashmere_game.height));
    static int16_t samples[2 * 1024 + 16];
    double load_s = 0, frame_s = 0;
    for (auto _ : state) {
        char err[512] = "";
        int n = 0;
        const auto t0 = bench_clock::now();
        if (!vashmere_game.load_rom(set.c_str(), err, sizeof err)) {
            state.SkipWithError(err);
            break;
        }
        vashmere_game.reset();
        load_s += seconds_since(t0);
        const auto t1 = bench_clock::now();
        vashmere_game.run_frame(samples, &n, err, sizeof err);
        vashmere_game.get_frame_xrgb8888(picture.data());
        frame_s += seconds_since(t1);
        vashmere_game.unload();
    }
    const double n = double(state.iterations());
    state.counters["load_ms"] = 1e3 * load_s / n;
    state.counters["first_frame_ms"] = 1e3 * frame_s / n;
}
BENCHMARK(BM_load_to_first_frame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
