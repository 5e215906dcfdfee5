// Emulated frames per host second with a main CPU that never idles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "board/w5_machine.h"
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
