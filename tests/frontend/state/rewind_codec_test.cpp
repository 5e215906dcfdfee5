// Rewind snapshot packing: whole snapshots and differences rebuild the exact
// blobs, across size changes, and damaged entries are refused; the newest blob
// rewritten in place writes and logs only the blocks that differ, and an undone
// rewrite leaves it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <zlib.h>

#include "frontend/state/rewind_codec.h"
#include "frontend/state/rewind_image.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 g(seed);
    bytes v(n);
    for (auto& b : v) b = uint8_t(g());
    return v;
}

struct codec_fixture : ::testing::Test {
    rewind_codec* c = rewind_codec_create();
    void TearDown() override { rewind_codec_free(c); }

    // Packs `newer` as the difference from `older`, then rebuilds `older` from it.
    bytes round_trip(const bytes& newer, const bytes& older) {
        uint8_t* e = rewind_pack_difference(c, newer.data(), newer.size(), older.data(), older.size());
        EXPECT_NE(e, nullptr);
        if (!e) return {};
        EXPECT_EQ(rewind_entry_raw_size(e), newer.size());
        size_t n = 0;
        uint8_t* back = rewind_unpack_previous(c, e, newer.data(), newer.size(), &n);
        bytes out;
        if (back) out.assign(back, back + n);
        EXPECT_NE(back, nullptr);
        std::free(back);
        std::free(e);
        return out;
    }
};

}  // namespace

TEST_F(codec_fixture, whole_snapshots_unpack_to_their_blob) {
    for (size_t n : {size_t(1), size_t(7), size_t(4096), size_t(300001)}) {
        const bytes blob = random_bytes(n, uint32_t(n));
        uint8_t* e = rewind_pack_whole(c, blob.data(), blob.size());
        ASSERT_NE(e, nullptr);
        size_t size = 0;
        uint8_t* back = rewind_unpack_whole(c, e, &size);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(bytes(back, back + size), blob) << n;
        std::free(back);
        std::free(e);
    }
    EXPECT_EQ(rewind_pack_whole(c, nullptr, 4), nullptr);
}

TEST_F(codec_fixture, differences_rebuild_the_older_blob_exactly) {
    const bytes base = random_bytes(100000, 1);
    struct edit {
        const char* name;
        size_t at, length;  // bytes of the newer blob changed there
        size_t added, cut;  // bytes added to or taken from the newer blob's end
    };
    const edit cases[] = {
        {"equal", 0, 0, 0, 0},
        {"first byte", 0, 1, 0, 0},
        {"last byte", 99999, 1, 0, 0},
        {"a run across word edges", 4093, 21, 0, 0},
        {"scattered single bytes", 0, 0, 0, 0},  // filled below
        {"everything", 0, 100000, 0, 0},
        {"newer is longer", 500, 3, 13, 0},
        {"newer is shorter", 500, 3, 0, 9},
        {"newer is much shorter", 0, 0, 0, 99990},
        {"newer ends in an odd tail", 99990, 10, 0, 3},
    };
    for (const edit& e : cases) {
        bytes newer = base;
        for (size_t i = e.at; i < e.at + e.length && i < newer.size(); i++) newer[i] ^= 0x5A;
        if (!std::strcmp(e.name, "scattered single bytes"))
            for (size_t i = 3; i < newer.size(); i += 997) newer[i] ^= 1;
        const bytes tail = random_bytes(e.added, 9);
        newer.insert(newer.end(), tail.begin(), tail.end());
        newer.erase(newer.end() - std::ptrdiff_t(e.cut), newer.end());
        EXPECT_EQ(round_trip(newer, base), base) << e.name;
        EXPECT_EQ(round_trip(base, newer), newer) << e.name << " (backwards)";
    }
    EXPECT_EQ(round_trip(base, bytes()), bytes()) << "an empty older blob";
}

TEST_F(codec_fixture, a_small_change_packs_small) {
    const bytes older = random_bytes(2000000, 3);
    bytes newer = older;
    for (size_t i = 1000000; i < 1004000; i++) newer[i] = 0;
    uint8_t* e = rewind_pack_difference(c, newer.data(), newer.size(), older.data(), older.size());
    ASSERT_NE(e, nullptr);
    EXPECT_LT(rewind_entry_packed_size(e), 4000u + 200u);
    std::free(e);
}

TEST_F(codec_fixture, damaged_or_mismatched_entries_are_refused) {
    const bytes older = random_bytes(5000, 4);
    bytes newer = older;
    newer[100] ^= 0xFF;
    uint8_t* e = rewind_pack_difference(c, newer.data(), newer.size(), older.data(), older.size());
    ASSERT_NE(e, nullptr);
    size_t n = 0;
    // The difference belongs to a blob of newer's size only.
    EXPECT_EQ(rewind_unpack_previous(c, e, newer.data(), newer.size() - 1, &n), nullptr);
    // A cut stream.
    const uint32_t packed = rewind_entry_packed_size(e);
    e[4] = uint8_t(packed / 2);
    e[5] = uint8_t((packed / 2) >> 8);
    e[6] = e[7] = 0;
    EXPECT_EQ(rewind_unpack_previous(c, e, newer.data(), newer.size(), &n), nullptr);
    EXPECT_EQ(rewind_unpack_whole(c, e, &n), nullptr);
    std::free(e);
    // Well-formed streams whose records do not fit the blobs.
    const std::vector<std::vector<uint32_t>> bad = {
        {10, 0, 20},   // a record longer than the older blob
        {10, 8, 0},    // keeps more than the newer blob holds (it has 5 bytes)
        {10, 0, 2},    // then keeps the rest, past the newer blob's end
        {10, 0},       // a record head cut short
    };
    const bytes small = random_bytes(5, 6);
    for (const auto& words : bad) {
        bytes stream;
        for (uint32_t w : words)
            for (int b = 0; b < 4; b++) stream.push_back(uint8_t(w >> (8 * b)));
        if (words.size() == 3 && words[2] <= 20) stream.resize(stream.size() + words[2], 0xAA);
        uLongf packed_n = compressBound(uLong(stream.size()));
        bytes entry(rewind_entry_head + packed_n);
        ASSERT_EQ(compress2(entry.data() + rewind_entry_head, &packed_n, stream.data(), uLong(stream.size()), 1), Z_OK);
        entry.resize(rewind_entry_head + packed_n);
        entry[0] = uint8_t(small.size());
        for (int b = 0; b < 4; b++) entry[4 + b] = uint8_t(packed_n >> (8 * b));
        EXPECT_EQ(rewind_unpack_previous(c, entry.data(), small.data(), small.size(), &n), nullptr) << words[1];
    }
}

namespace {

// Rewrites the image with `next` in pieces of the given sizes (the last repeated).
void rewrite(rewind_image& im, const bytes& next, std::vector<size_t> pieces) {
    rewind_image_begin(im);
    for (size_t at = 0, k = 0; at < next.size(); k++) {
        const size_t n = std::min(pieces[std::min(k, pieces.size() - 1)], next.size() - at);
        rewind_image_put(im, next.data() + at, n);
        at += n;
    }
}

struct rewrite_case {
    const char* what;
    size_t old_size;
    std::vector<size_t> changed_at;  // bytes flipped in the new blob
    size_t new_size;
    std::vector<uint32_t> blocks;  // blocks logged
};

TEST(RewindImage, OnlyTheBlocksThatDifferAreWrittenAndTheirOldBytesLogged) {
    const rewrite_case cases[] = {
        {"equal", 5000, {}, 5000, {}},
        {"one byte", 5000, {300}, 5000, {1}},
        {"two bytes of one block", 5000, {512, 767}, 5000, {2}},
        {"block edges", 5000, {255, 256, 4999}, 5000, {0, 1, 19}},
        {"longer: the added bytes are not logged", 5000, {10}, 7000, {0}},
        {"shorter: the cut bytes are the old tail", 5000, {2000}, 3000, {7}},
        {"from nothing", 0, {}, 3000, {}},
    };
    for (const rewrite_case& c : cases) {
        SCOPED_TRACE(c.what);
        const bytes old = random_bytes(c.old_size, 1);
        bytes next = random_bytes(c.new_size, 1);  // the same bytes where the two overlap
        for (size_t at : c.changed_at) next[at] ^= 0x40;
        for (const std::vector<size_t>& pieces : {std::vector<size_t>{1 << 20}, std::vector<size_t>{7, 300, 1},
                                                   std::vector<size_t>{4096}}) {
            rewind_image im;
            im.bytes = old;
            rewrite(im, next, pieces);
            ASSERT_TRUE(rewind_image_end(im));
            EXPECT_EQ(im.bytes, next);
            EXPECT_EQ(im.old_size, c.old_size);
            EXPECT_EQ(im.changed, c.blocks);
            for (size_t k = 0; k < im.changed.size(); k++) {
                const size_t from = size_t(im.changed[k]) * rewind_block;
                const size_t to = std::min(from + rewind_block, c.old_size);
                EXPECT_TRUE(std::equal(old.begin() + std::ptrdiff_t(from), old.begin() + std::ptrdiff_t(to),
                                       im.old_blocks.begin() + std::ptrdiff_t(k * rewind_block)));
            }
            if (c.new_size < c.old_size) {
                EXPECT_EQ(im.old_tail, bytes(old.begin() + std::ptrdiff_t(c.new_size), old.end()));
            }

            // The packed difference rebuilds the old blob, in place and as a copy.
            rewind_codec* codec = rewind_codec_create();
            uint8_t* entry = rewind_pack_changes(codec, im);
            if (c.new_size == 0) {
                EXPECT_EQ(entry, nullptr);
            } else {
                ASSERT_NE(entry, nullptr);
                size_t n = 0;
                uint8_t* copy = rewind_unpack_previous(codec, entry, next.data(), next.size(), &n);
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(bytes(copy, copy + n), old);
                std::free(copy);
                ASSERT_TRUE(rewind_rebuild_previous(codec, entry, im));
                EXPECT_EQ(im.bytes, old);
            }
            std::free(entry);
            rewind_codec_free(codec);
        }
    }
}

// A blob of fields, then an array handed over with its marks, then more fields.
struct marked_blob {
    bytes head, array, tail;
    bytes whole() const {
        bytes b = head;
        b.insert(b.end(), array.begin(), array.end());
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    }
};

constexpr size_t mark_block = 512;

void rewrite_marked(rewind_image& im, const marked_blob& b, const uint8_t* marks) {
    rewind_image_begin(im);
    rewind_image_put(im, b.head.data(), b.head.size());
    rewind_image_put_marked(im, b.array.data(), b.array.size(), marks, mark_block);
    rewind_image_put(im, b.tail.data(), b.tail.size());
}

// Where the blob holds the state the marks run from and the array lies where it
// lay, its blocks marked zero are taken as they stand (so a change the marks do not
// show stays unseen: they are trusted, not read); in any other case every byte is
// compared. The log is that of the bytes written either way.
TEST(RewindImage, UnmarkedBlocksAreSkippedOnlyWhereTheMarksHold) {
    const marked_blob first{random_bytes(1000, 4), random_bytes(16 * mark_block, 5), random_bytes(300, 6)};
    marked_blob next = first;
    next.head[10] ^= 1;
    next.array[2 * mark_block + 3] ^= 1;
    next.array[9 * mark_block + 500] ^= 1;
    next.array[12 * mark_block] ^= 1;  // where the marks say nothing was written
    uint8_t marks[16] = {};
    marks[2] = marks[5] = marks[9] = 1;
    const size_t at = first.head.size();
    const auto block_of = [at](size_t i) { return uint32_t((at + i) / rewind_block); };

    const struct {
        const char* what;
        uint64_t epoch;
        bool marks_given;
        size_t head_change;  // bytes added to the head of the first blob
        size_t array_change; // bytes cut from the end of the first blob's array
        bool skips;
    } cases[] = {
        {"marks that hold", 7, true, 0, 0, true},
        {"no epoch", 0, true, 0, 0, false},
        {"no marks", 7, false, 0, 0, false},
        {"the array lay elsewhere", 7, true, 8, 0, false},
        {"the array was shorter", 7, true, 0, mark_block, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        marked_blob before = first;
        before.head.resize(first.head.size() + c.head_change, 0x55);
        before.array.resize(first.array.size() - c.array_change);
        rewind_image im;
        rewrite_marked(im, before, nullptr);
        ASSERT_TRUE(rewind_image_end(im));
        ASSERT_EQ(im.bytes, before.whole());
        im.epoch = c.epoch;
        rewrite_marked(im, next, c.marks_given ? marks : nullptr);
        ASSERT_TRUE(rewind_image_end(im));
        bytes expected = next.whole();
        if (c.skips) {
            expected[at + 12 * mark_block] ^= 1;  // left as it was
            EXPECT_EQ(im.changed, (std::vector<uint32_t>{0, block_of(2 * mark_block + 3), block_of(9 * mark_block + 500)}));
        } else if (!c.head_change && !c.array_change) {
            EXPECT_EQ(im.changed, (std::vector<uint32_t>{0, block_of(2 * mark_block + 3), block_of(9 * mark_block + 500),
                                                         block_of(12 * mark_block)}));
        }
        EXPECT_EQ(im.bytes, expected);
        // Undone, the blob and its log are the first again.
        rewind_image_undo(im);
        EXPECT_EQ(im.bytes, before.whole());
        EXPECT_EQ(im.epoch, 0u);
    }
}

TEST(RewindImage, AnUndoneRewritePutsTheBlobBack) {
    const bytes old = random_bytes(10000, 2);
    for (const size_t new_size : {size_t(10000), size_t(14000), size_t(6000)}) {
        SCOPED_TRACE(new_size);
        bytes next = random_bytes(new_size, 3);
        rewind_image im;
        im.bytes = old;
        // Undone part way, and after the end.
        for (const bool ended : {false, true}) {
            rewind_image_begin(im);
            rewind_image_put(im, next.data(), next.size() / 2);
            if (ended) {
                rewind_image_put(im, next.data() + next.size() / 2, next.size() - next.size() / 2);
                ASSERT_TRUE(rewind_image_end(im));
                EXPECT_EQ(im.bytes, next);
            }
            rewind_image_undo(im);
            EXPECT_EQ(im.bytes, old) << (ended ? "after the end" : "part way");
            EXPECT_TRUE(im.changed.empty());
        }
    }
}

}  // namespace
