// Arbitrary contents in every RAM block the video reads: the frame is drawn
// without host faults (the sanitizer build checks that) and the same for two
// videos given the same contents.
#include <gtest/gtest.h>

#include <random>

#include "tests/video/video_rig.h"

namespace {

struct random_rig : video_rig {
    explicit random_rig(uint32_t seed) : video_rig(16, 16) {
        std::mt19937 g(seed);
        for (auto* region : {&rom.sprite_gfx, &rom.sprite_gfx_hi, &rom.tile_gfx, &rom.tile_gfx_hi})
            for (auto& b : *region) b = uint8_t(g());
        start();
        for (auto* block : {&text, &chars, &line, &playfield, &pivot, &sprite})
            for (auto& w : *block) w = uint16_t(g());
        for (auto& c : palette) c = g();
        for (auto& w : playfield_ctrl) w = uint16_t(g());
        for (auto& w : video_ctrl) w = uint16_t(g());
        video.post_load();
    }
};

TEST(RandomRam, FramesDrawWithoutFaultsAndDeterministically) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        random_rig a(seed), b(seed);
        for (int frame = 0; frame < 4; frame++) {
            // The walk latches the flip from the random sprite list; force both ways too.
            if (frame == 2) a.video.flip_screen = b.video.flip_screen = uint8_t(1 - a.video.flip_screen);
            a.video.screen_update();
            b.video.screen_update();
            a.video.buffer_sprites();
            b.video.buffer_sprites();
            ASSERT_EQ(a.video.bitmap.pixels, b.video.bitmap.pixels) << "seed " << seed << " frame " << frame;
            EXPECT_LE(a.video.sprite_count(), 1024u);
        }
        // Something was drawn: the composed area is not left as it started.
        size_t drawn = 0;
        for (int y = 31; y <= 254; y++)
            for (int x = 46; x <= 365; x++) drawn += a.video.bitmap.pix(x, y) != 0;
        EXPECT_GT(drawn, 0u) << "seed " << seed;
    }
}

}  // namespace
