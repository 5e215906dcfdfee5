// Emulated frames per host second with a main CPU that never idles, alone and with
// the sound board busy as well (with the set's short signal-processor program and with
// a full effects program); saving and loading the machine state.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "board/w5_machine.h"
#include "tests/board/sound_set.h"
#include "tests/sound/es5510_effects_program.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

std::unique_ptr<w5_machine> busy_machine() {
    romset::content c;
    std::string err;
    if (!romset::read_file(std::string(BOARD_PROG_DIR) + "/busy_loop.bin", c.program, err)) return nullptr;
    c.fill = romset::fill_kind::zero;
    std::error_code ec;
    std::filesystem::create_directories(BOARD_ROMSET_DIR, ec);
    const std::string zip = std::string(BOARD_ROMSET_DIR) + "/bench" + std::to_string(::getpid()) + ".zip";
    if (!romset::build_set(zip, c, err)) return nullptr;
    auto m = std::make_unique<w5_machine>();
    const bool ok = m->load_roms(zip.c_str(), err);
    std::filesystem::remove(zip, ec);
    if (!ok) return nullptr;
    m->start();
    return m;
}

void BM_BusyFrames(benchmark::State& state) {
    auto m = busy_machine();
    if (!m) {
        state.SkipWithError("cannot build the busy test set");
        return;
    }
    m->run_frame();
    for (auto _ : state) m->run_frame();
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["main_cpu_instructions_per_frame"] =
        double(m->maincpu.interpreted_count) / double(m->frame_count ? m->frame_count : 1);
}
BENCHMARK(BM_BusyFrames)->Unit(benchmark::kMillisecond);

// The sound board's end-to-end set: the main CPU never idles, the sound CPU polls the
// shared RAM and the ES5505 without pause and takes the DUART's timer interrupts, the
// ES5505 plays a voice of its 32 and the ES5510 runs its program once per output
// sample. The counter real_time_factor is frames per second over the board's 58.97.
std::unique_ptr<w5_machine> sound_machine() {
    std::error_code ec;
    std::filesystem::create_directories(BOARD_ROMSET_DIR, ec);
    const std::string zip = std::string(BOARD_ROMSET_DIR) + "/sound_bench" + std::to_string(::getpid()) + ".zip";
    std::string err;
    auto m = std::make_unique<w5_machine>();
    const bool ok = sound_set::build(SOUND_SET_PROG_DIR, zip, err) && m->load_roms(zip.c_str(), err);
    std::filesystem::remove(zip, ec);
    if (!ok) return nullptr;
    m->start();
    return m;
}

// The sound set's frames, with the set's short signal-processor program or, once the
// sound program has started, a full 160-instruction effects program (delay-line reads
// and writes, multiply-accumulates, saturating adds) in its place, as a game's echo or
// reverb has, loaded through the processor's host interface.
void sound_frames(benchmark::State& state, bool effects_program) {
    auto m = sound_machine();
    if (!m) {
        state.SkipWithError("cannot build the sound set");
        return;
    }
    // Past the setup: the note plays and the processor runs.
    for (int i = 0; i < 4; i++) m->run_frame();
    if (m->dsp_halt || m->samples.empty()) {
        state.SkipWithError("the sound program did not start");
        return;
    }
    if (effects_program) {
        es5510_effects::load([&m](uint32_t r, uint8_t v) { m->es5510.host_write(r, v); });
        m->run_frame();
    }
    const uint64_t first = m->frame_count;
    for (auto _ : state) m->run_frame();
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["real_time_factor"] =
        benchmark::Counter(double(state.iterations()) / sound_set::frame_rate, benchmark::Counter::kIsRate);
    state.counters["samples_per_frame"] = double(m->samples.size() / 2);
    state.counters["frames"] = double(m->frame_count - first);
}

void BM_SoundBusyFrames(benchmark::State& state) { sound_frames(state, false); }
BENCHMARK(BM_SoundBusyFrames)->Unit(benchmark::kMillisecond);

void BM_SoundEffectsFrames(benchmark::State& state) { sound_frames(state, true); }
BENCHMARK(BM_SoundEffectsFrames)->Unit(benchmark::kMillisecond);

void BM_SaveState(benchmark::State& state) {
    auto m = busy_machine();
    if (!m) {
        state.SkipWithError("cannot build the busy test set");
        return;
    }
    m->run_frame();
    std::vector<uint8_t> blob;
    for (auto _ : state) m->save_state(blob);
    state.counters["bytes"] = double(blob.size());
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond);

void BM_LoadState(benchmark::State& state) {
    auto m = busy_machine();
    if (!m) {
        state.SkipWithError("cannot build the busy test set");
        return;
    }
    m->run_frame();
    std::vector<uint8_t> blob;
    m->save_state(blob);
    for (auto _ : state) benchmark::DoNotOptimize(m->load_state(blob.data(), blob.size()));
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMillisecond);

}  // namespace
