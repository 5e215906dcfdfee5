// Start-up decoding of a full-size graphics set, and a busy frame: four
// playfields scrolled per line, text and pivot layers, several hundred zoomed
// sprites and blending.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>

#include "board/rom_regions.h"
#include "tests/video/video_rig.h"

namespace {

double peak_rss_mib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void fill_random(std::vector<uint8_t>& v, uint32_t seed) {
    std::mt19937 g(seed);
    for (auto& b : v) b = uint8_t(g());
}

// Graphics regions of the board's full size with arbitrary content.
void full_size_regions(graphics_regions& rom) {
    rom.sprite_gfx.assign(rom_regions::sprite_gfx_bytes, 0);
    rom.sprite_gfx_hi.assign(rom_regions::sprite_gfx_hi_bytes, 0);
    rom.tile_gfx.assign(rom_regions::tile_gfx_bytes, 0);
    rom.tile_gfx_hi.assign(rom_regions::tile_gfx_hi_bytes, 0);
    fill_random(rom.sprite_gfx, 1);
    fill_random(rom.sprite_gfx_hi, 2);
    fill_random(rom.tile_gfx, 3);
    fill_random(rom.tile_gfx_hi, 4);
}

void BM_start_up_full_size_set(benchmark::State& state) {
    video_rig rig(0, 0);
    full_size_regions(rig.rom);
    const double before = peak_rss_mib();
    for (auto _ : state) {
        rig.start();
        benchmark::DoNotOptimize(rig.video.merged_sprites.data());
    }
    state.counters["peak_rss_MiB"] = peak_rss_mib();
    state.counters["peak_rss_before_MiB"] = before;
    state.counters["sprite_tiles"] = double(rig.video.gfx_list ? (*rig.video.gfx_list)[2]->total : 0);
    state.counters["playfield_tiles"] = double(rig.video.gfx_list ? (*rig.video.gfx_list)[3]->total : 0);
}
BENCHMARK(BM_start_up_full_size_set)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first start-up of a video object (nothing kept from an earlier one),
// then every sprite and playfield tile decoded, as if a game showed each of
// them once: the whole decode, wherever it happens.
void BM_first_start_up(benchmark::State& state) {
    std::unique_ptr<video_rig> rig = std::make_unique<video_rig>(0, 0);
    full_size_regions(rig->rom);
    double start_s = 0, decode_s = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<video_rig>(0, 0);
        fresh->rom = std::move(rig->rom);
        rig = std::move(fresh);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        rig->start();
        const auto t1 = std::chrono::steady_clock::now();
        for (size_t n : {size_t(2), size_t(3)}) {
            mv::gfx_set_t& set = *(*rig->video.gfx_list)[n];
            for (uint32_t t = 0; t < set.total; t++)
                if (set.is_dirty(t)) set.decode_tile(t);
            benchmark::DoNotOptimize(set.tile_pixels(set.total - 1));
        }
        start_s += std::chrono::duration<double>(t1 - t0).count();
        decode_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    }
    state.counters["start_ms"] = 1e3 * start_s / double(state.iterations());
    state.counters["every_tile_ms"] = 1e3 * decode_s / double(state.iterations());
}
BENCHMARK(BM_first_start_up)->Unit(benchmark::kMillisecond)->Iterations(3);

struct busy_scene : video_rig {
    std::mt19937 rng{7};
    busy_scene() : video_rig(4096, 4096) {
        fill_random(rom.sprite_gfx, 11);
        fill_random(rom.sprite_gfx_hi, 12);
        fill_random(rom.tile_gfx, 13);
        fill_random(rom.tile_gfx_hi, 14);
        start();
        for (uint32_t i = 0; i < 8192; i++) set_palette(i, rng() & 0xffffff);
        // Playfields 1-4 (and 5, 6) with random tiles, colours, categories and extra planes.
        for (uint32_t w = 0; w < 0x3000; w += 2) {
            playfield[w] = uint16_t(rng() & 0xfff);
            playfield[w + 1] = uint16_t(1 + rng() % 4095);
            video.playfield_written(w);
        }
        // Text: a third of the tiles show a character; characters and pivot RAM random.
        for (auto& w : chars) w = uint16_t(rng());
        for (auto& w : pivot) w = uint16_t(rng() & 0x0f0f);
        for (uint32_t w = 0; w < 4096; w++) text[w] = uint16_t(rng() % 3 == 0 ? (rng() & 0x7fff) | 1 : 0);
        video.post_load();
        // Line RAM: per-line row scroll and zoom on every playfield, priorities with both blend
        // modes, the pivot layer on the lower half, blending sprite groups.
        for (int L = 0; L < 256; L++) {
            line_word(0x0c00, L) = 0xf;  // row scroll
            line_word(0x0e00, L) = 0xf;  // playfield priorities
            line_word(0x0800, L) = 0xf;  // zoom
            line_word(0x0400, L) = 3;    // sprite blend and alpha
            line_word(0x0600, L) = 0xa;  // text and sprite priorities
            for (int n = 0; n < 4; n++) {
                line_word(0xa000 + 0x200 * n, L) = uint16_t((L * (n + 1) * 3) & 0xffff);
                line_word(0x8000 + 0x200 * n, L) = uint16_t(((L / 4) & 0x3f) << 8 | 0x80);
            }
            line_word(0xb000, L) = 0x2006;
            line_word(0xb200, L) = 0x6005;  // blend mode A
            line_word(0xb400, L) = 0x2003;
            line_word(0xb600, L) = 0xa002;  // blend mode B
            line_word(0x7200, L) = 0x2009;
            line_word(0x6000, L) = L < 128 ? 0x00f9 : 0xa0f9;  // groups 0 (A) and 1 (B); pivot below
            line_word(0x6200, L) = 0x8888;
            line_word(0x7600, L) = 0x7541;
        }
        // 600 zoomed sprites in blocks of four, all over the visible area.
        for (uint32_t e = 0; e < 600; e++) {
            const bool block_start = e % 4 == 0;
            sprite_entry_words(e, {uint16_t(1 + rng() % 4095), uint16_t(block_start ? (rng() & 0x3f3f) : 0),
                                   uint16_t(block_start ? 30 + rng() % 330 : 0),
                                   uint16_t(block_start ? 20 + rng() % 230 : 0),
                                   uint16_t((rng() & 0x3ff) | (e % 4 != 3 ? 0xc800 : 0)), 0, 0, 0});
        }
        video.buffer_sprites();
        video.buffer_sprites();
    }
};

void BM_busy_frame(benchmark::State& state) {
    busy_scene s;
    uint32_t n = 0;
    for (auto _ : state) {
        // A few stores between frames, as a game makes them.
        s.text[n & 0xfff] ^= 0x0200;
        s.video.text_written(n & 0xfff);
        s.video.playfield_written((n * 37) % 0x3000);
        n++;
        s.video.screen_update();
        s.video.buffer_sprites();
        benchmark::DoNotOptimize(s.video.bitmap.pixels.data());
    }
    state.counters["sprites"] = double(s.video.sprite_count());
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_busy_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
