// The parsed sprite list's reserved bytes: part of the machine state, kept as they
// were loaded, by the slots a later walk fills again as by those it leaves.
#include <gtest/gtest.h>

#include <vector>

#include "mv/state_stream.h"
#include "tests/video/video_rig.h"

namespace {

// Where the sprite list starts in the video's state block, and where a stored
// entry keeps its reserved bytes (byte 7, bytes 21-23 of its 24).
constexpr size_t off_sprite_list = 65734;
constexpr size_t reserved_at[] = {7, 21, 22, 23};

TEST(SpriteReserved, ALoadedSlotKeepsItsReservedBytesThroughTheNextWalk) {
    video_rig r;
    r.start();
    std::vector<uint8_t> blob = saved(r.video);
    ASSERT_GT(blob.size(), off_sprite_list + 6 * sprite_entry_stored_bytes);
    // Slot 0 is filled again by the walk below, slot 5 is past its end.
    for (size_t slot : {size_t(0), size_t(5)})
        for (size_t k = 0; k < std::size(reserved_at); k++)
            blob[off_sprite_list + slot * sprite_entry_stored_bytes + reserved_at[k]] = uint8_t(0xA0 + slot * 8 + k);
    mv::state_reader rd(blob.data(), blob.size());
    r.video.load_state(rd);
    ASSERT_FALSE(rd.error);

    r.sprite_entry_words(0, {1, 0, 100, 50, 0, 0, 0, 0});
    r.video.parse_sprites(r.sprite.data());
    ASSERT_EQ(r.video.sprite_count(), 1u);
    ASSERT_EQ(r.video.sprite_list[0].x, 100);
    const std::vector<uint8_t> after = saved(r.video);
    ASSERT_EQ(after.size(), blob.size());
    for (size_t slot : {size_t(0), size_t(5)})
        for (size_t k = 0; k < std::size(reserved_at); k++) {
            const size_t at = off_sprite_list + slot * sprite_entry_stored_bytes + reserved_at[k];
            EXPECT_EQ(after[at], blob[at]) << "slot " << slot << " byte " << reserved_at[k];
        }
}

}  // namespace
