// A save state read without its game (its thumbnail's sides then only have to be
// within the container's limits): one cut short is named truncated, never damaged,
// at the smallest thumbnails as at any other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/state/state_container.h"

namespace {

uint8_t* one_blob(size_t* size) {
    auto* p = static_cast<uint8_t*>(std::malloc(8));
    for (int i = 0; i < 8; i++) p[i] = uint8_t('A' + i);
    *size = 8;
    return p;
}

std::string reason_of(const std::vector<uint8_t>& b) {
    char err[200] = "untouched";
    size_t blob_size = 0;
    EXPECT_EQ(state_parse(b.data(), b.size(), nullptr, nullptr, &blob_size, err, sizeof err), nullptr);
    return err;
}

TEST(StateCutShortWithoutGame, ACopyCutShortIsTruncatedWhateverItsThumbnailsSides) {
    // Thumbnails of 1 x 1, 6 x 1, 1 x 3 and 6 x 3 (half the picture's sides).
    for (int w : {2, 12})
        for (int h : {2, 6}) {
            game_descriptor g{};
            g.id = "vashmere";
            g.version = "1.0";
            g.width = w;
            g.height = h;
            g.save_state = one_blob;
            std::vector<uint32_t> picture(size_t(w) * size_t(h), 0x00336699u);
            size_t size = 0;
            uint8_t* c = state_build(&g, picture.data(), 42, &size);
            ASSERT_NE(c, nullptr);
            const std::vector<uint8_t> whole(c, c + size);
            std::free(c);
            const std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
            EXPECT_EQ(reason_of(cut), "file is truncated (" + std::to_string(cut.size()) + " of " +
                                          std::to_string(whole.size()) + " bytes)")
                << "picture " << w << " x " << h;
        }
}

}  // namespace
