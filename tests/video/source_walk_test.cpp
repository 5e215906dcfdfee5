// The walk of a layer's source row: the closed forms for steps up to one and
// above one give the same pixels, end position and fraction as the column by
// column walk, for every kind of start, step and row width.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "video/source_walk.h"

TEST(SourceWalk, EveryStepAndStartMatchesTheColumnByColumnWalk) {
    std::mt19937 g(17);
    const int32_t steps[] = {0, 1, 0x4000, 0x8000, 0xc000, 0xffff, 0x10000, 0x10001, 0x18000, 0x30000, 0x7fff0000,
                             -1, -0x8000};
    const int32_t fracs[] = {0, 1, 0x8000, 0xffff, 0x10000, 0x12345, -1};
    const ptrdiff_t widths[] = {1, 3, 16, 319, 320, 321, 512};
    for (ptrdiff_t width : widths) {
        std::vector<uint16_t> row(static_cast<size_t>(width));
        std::vector<uint8_t> flags(static_cast<size_t>(width));
        for (auto& p : row) p = uint16_t(g());
        for (auto& f : flags) f = uint8_t(g());
        for (int32_t step : steps)
            for (int32_t frac : fracs)
                for (ptrdiff_t at : {ptrdiff_t(0), width / 2, width - 1})
                    for (int columns : {320, 17, 0}) {
                        source_walk a{row.data(), flags.data(), width, at, frac, step};
                        source_walk b = a;
                        uint16_t pa[320], pb[320];
                        uint8_t fa[320], fb[320];
                        walk_source_stepwise(a, columns, pa, fa);
                        walk_source(b, columns, pb, fb);
                        const auto what = ::testing::Message() << "width " << width << " step " << step << " frac "
                                                               << frac << " at " << at << " columns " << columns;
                        ASSERT_EQ(a.at, b.at) << what;
                        ASSERT_EQ(a.frac, b.frac) << what;
                        for (int x = 0; x < columns; x++) {
                            ASSERT_EQ(pa[x], pb[x]) << what << " column " << x;
                            ASSERT_EQ(fa[x], fb[x]) << what << " column " << x;
                        }
                    }
    }
}
