// Rewind snapshot packing: whole snapshots and differences rebuild the exact
// blobs, across size changes, and damaged entries are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <zlib.h>

#include "frontend/state/rewind_codec.h"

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
