// The save-state and rewind budgets at exactly their sizes: a thumbnail of
// 1,024 pixels on either side, a rewind ring charged exactly its budget; and
// every slot's own file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontend/platform/paths.h"
#include "frontend/state/rewind_ring.h"
#include "frontend/state/state_container.h"
#include "frontend/state/state_slots.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

game_descriptor limits_game() {
    game_descriptor g{};
    g.id = "limits";
    return g;
}

// A container of a picture of w x h (thumbnail w/2 x h/2) and a 5-byte blob.
std::vector<uint8_t> container_of(int32_t w, int32_t h) {
    static const uint8_t blob[] = {1, 2, 3, 4, 5};
    const std::vector<uint32_t> picture(size_t(w > 0 ? w : 1) * size_t(h > 0 ? h : 1), 0x00FFFFFFu);
    state_contents c{};
    c.game_id = "limits";
    c.picture = picture.data();
    c.picture_width = w;
    c.picture_height = h;
    c.blob = blob;
    c.blob_size = sizeof blob;
    size_t size = 0;
    uint8_t* made = state_container_make(c, &size);
    std::vector<uint8_t> out;
    if (made) out.assign(made, made + size);
    std::free(made);
    return out;
}

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void reseal(std::vector<uint8_t>& b) {
    const uint32_t crc = state_crc32(b.data(), b.size() - 4);
    for (int i = 0; i < 4; i++) b[b.size() - 4 + i] = uint8_t(crc >> (8 * i));
}

TEST(state_limits, a_thumbnail_of_1024_on_either_side_is_kept_and_1025_is_not) {
    const game_descriptor g = limits_game();
    struct row {
        int32_t w, h;            // the picture
        int32_t thumb_w, thumb_h;  // 0: no container is made
    };
    const row rows[] = {
        {2048, 2, 1024, 1}, {2, 2048, 1, 1024}, {2048, 2048, 1024, 1024}, {2, 2, 1, 1},
        {2050, 2, 0, 0},    {2, 2050, 0, 0},    {1, 2, 0, 0},             {2, 1, 0, 0},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> c = container_of(r.w, r.h);
        if (!r.thumb_w) {
            EXPECT_TRUE(c.empty()) << r.w << "x" << r.h;
            continue;
        }
        ASSERT_EQ(c.size(), 88u + size_t(r.thumb_w) * size_t(r.thumb_h) * 2 + 5) << r.w << "x" << r.h;
        state_summary sum{};
        size_t blob_size = 0;
        char err[160] = "";
        const uint8_t* blob = state_parse(c.data(), c.size(), &g, &sum, &blob_size, err, sizeof err);
        ASSERT_NE(blob, nullptr) << r.w << "x" << r.h << ": " << err;
        EXPECT_EQ(blob_size, 5u);
        EXPECT_EQ(blob[4], 5);
        EXPECT_EQ(sum.thumb_width, r.thumb_w);
        EXPECT_EQ(sum.thumb_height, r.thumb_h);
    }
    // A header that claims one more on either side of a container that has
    // room for it is damaged all the same.
    for (bool width : {true, false}) {
        std::vector<uint8_t> c = container_of(2050, 2050);
        ASSERT_TRUE(c.empty());
        c = container_of(2048, 2048);
        // 1,025 x 1,024 or 1,024 x 1,025 pixels: 2,048 bytes more before the blob.
        c.insert(c.begin() + 80 + 1024 * 1024 * 2, 2048, 0);
        put16(c, width ? 76 : 78, 1025);
        reseal(c);
        char err[160] = "";
        EXPECT_EQ(state_parse(c.data(), c.size(), &g, nullptr, nullptr, err, sizeof err), nullptr);
        EXPECT_STREQ(err, "file is damaged (thumbnail)") << (width ? "width" : "height");
    }
}

uint8_t* entry_of(uint32_t packed) { return static_cast<uint8_t*>(std::calloc(1, packed + rewind_entry_head)); }

TEST(state_limits, a_rewind_ring_charged_exactly_its_budget_keeps_every_snapshot) {
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, 1));
    ASSERT_EQ(r.budget_bytes, 1048576u);
    // Two snapshots of 524,280 packed bytes charge 524,288 each: the budget exactly.
    rewind_push_entry(&r, entry_of(524280), 524280);
    rewind_push_entry(&r, entry_of(524280), 524280);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.bytes_used, 1048576u);
    EXPECT_EQ(r.head, 0);
    // One byte over: the oldest goes.
    rewind_push_entry(&r, entry_of(1), 1);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.head, 1);
    EXPECT_EQ(r.bytes_used, 524288u + 9u);
    rewind_free(&r);

    // One snapshot that alone charges the budget exactly stays with the one before it gone.
    ASSERT_TRUE(rewind_create(&r, 16));
    rewind_push_entry(&r, entry_of(100), 100);
    rewind_push_entry(&r, entry_of(16u * 1048576u - 8u), 16u * 1048576u - 8u);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.bytes_used, 16u * 1048576u);
    rewind_free(&r);
}

TEST(state_limits, every_slot_has_its_own_file) {
    const char* const names[slot_count] = {
        "autosave.fest", "slot01.fest", "slot02.fest", "slot03.fest", "slot04.fest", "slot05.fest",
        "slot06.fest",   "slot07.fest", "slot08.fest", "slot09.fest", "slot10.fest",
    };
    temp_folder t;
    game_descriptor g = limits_game();
    std::set<std::string> paths;
    for (int slot = 0; slot < slot_count; slot++) {
        ASSERT_NE(slot_file_name(slot), nullptr) << slot;
        EXPECT_STREQ(slot_file_name(slot), names[slot]) << slot;
        char path[fe_path_max];
        ASSERT_TRUE(slot_path(t.path.c_str(), &g, slot, path, sizeof path)) << slot;
        EXPECT_EQ(std::string(path), t / "limits-00000000/" + names[slot]);
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), size_t(slot_count));
    EXPECT_EQ(slot_file_name(-1), nullptr);
    EXPECT_EQ(slot_file_name(slot_count), nullptr);
}

}  // namespace
