// The playfield tiles' coverage for every pen value: a tile of one value shows under
// each extra-plane mask exactly when the value has a bit of that mask (1), and is
// clear everywhere otherwise (2), the highest value 0x3F as much as any other.
#include <gtest/gtest.h>

#include "tests/video/video_rig.h"

namespace {

TEST(TileCoverage, ATileOfOneValueIsShownOrClearUnderEachMaskByThatValueAlone) {
    constexpr uint8_t masks[4] = {0x0f, 0x1f, 0x2f, 0x3f};
    video_rig rig(1, 64);
    for (uint32_t v = 0; v < 64; v++) rig.fill_tile(v, uint8_t(v));
    rig.start();
    const auto& cov = rig.video.tile_coverage;
    for (uint32_t v = 0; v < 64; v++)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(cov[k][v], (v & masks[k]) ? 1 : 2) << "value 0x" << std::hex << v << " mask 0x" << int(masks[k]);
}

}  // namespace
