#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "mv/state_stream.h"

using namespace mv;

TEST(StateStream, FieldsAreLittleEndianWithoutGaps) {
    state_writer w;
    w.write<uint8_t>(0xAB);
    w.write<int16_t>(-2);
    w.write<uint32_t>(0x11223344);
    w.write<int64_t>(0x0102030405060708LL);
    w.write_float(1.0f);
    const std::vector<uint8_t> want = {0xAB, 0xFE, 0xFF, 0x44, 0x33, 0x22, 0x11, 8, 7, 6, 5, 4,
                                       3,    2,    1,    0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(w.data, want);

    state_reader r(w.data.data(), w.data.size());
    EXPECT_EQ(r.read<uint8_t>(), 0xAB);
    EXPECT_EQ(r.read<int16_t>(), -2);
    EXPECT_EQ(r.read<uint32_t>(), 0x11223344u);
    EXPECT_EQ(r.read<int64_t>(), 0x0102030405060708LL);
    EXPECT_EQ(r.read_float(), 1.0f);
    EXPECT_FALSE(r.error);
}

TEST(StateStream, TimeIsSixteenBytesWithPadding) {
    state_writer w;
    w.write_time({3, 5});
    const std::vector<uint8_t> want = {3, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(w.data, want);
    w.data[4] = 0x77;  // padding is ignored on read
    state_reader r(w.data.data(), w.data.size());
    EXPECT_EQ(r.read_time(), (emu_time_t{3, 5}));
    EXPECT_FALSE(r.error);
}

TEST(StateStream, ShortReadYieldsZeroSetsFlagAndKeepsPosition) {
    const uint8_t blob[] = {0x10, 0x20};
    state_reader r(blob, sizeof blob);
    EXPECT_EQ(r.read<uint32_t>(), 0u);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.position, 0u);
    EXPECT_EQ(r.read<uint8_t>(), 0x10);  // a smaller field still fits
    EXPECT_EQ(r.position, 1u);
    uint8_t buf[4] = {1, 2, 3, 4};
    EXPECT_FALSE(r.read_bytes(buf, 4));
    EXPECT_EQ(buf[0] | buf[1] | buf[2] | buf[3], 0);
    EXPECT_TRUE(r.read_time().is_zero());
    EXPECT_EQ(r.position, 1u);
    EXPECT_TRUE(r.error);  // nothing clears the flag
}

TEST(StateStream, PositionPastSizeNeverReads) {
    const uint8_t blob[] = {1};
    state_reader r(blob, 1, 5);
    EXPECT_EQ(r.read<uint8_t>(), 0);
    EXPECT_TRUE(r.error);
}

TEST(StateStream, BulkArraysWriteTheBytesOfTheirElementsInTurn) {
    const uint16_t words[] = {0x1122, 0x3344, 0xFFFE};
    const int16_t samples[] = {-2, 3};
    const uint32_t longs[] = {0xA1B2C3D4};
    const uint8_t bytes[] = {9, 8, 7};
    state_writer each, bulk;
    for (uint16_t w : words) each.write(w);
    for (int16_t s : samples) each.write(s);
    for (uint32_t l : longs) each.write(l);
    for (uint8_t b : bytes) each.write(b);
    bulk.write_span(words, 3);
    bulk.write_span(samples, 2);
    bulk.write_span(longs, 1);
    bulk.write_span(bytes, 3);
    EXPECT_EQ(bulk.data, each.data);

    state_reader r(bulk.data.data(), bulk.data.size());
    uint16_t w2[3];
    int16_t s2[2];
    uint32_t l2[1];
    uint8_t b2[3];
    EXPECT_TRUE(r.read_span(w2, 3));
    EXPECT_TRUE(r.read_span(s2, 2));
    EXPECT_TRUE(r.read_span(l2, 1));
    EXPECT_TRUE(r.read_span(b2, 3));
    EXPECT_TRUE(std::equal(std::begin(words), std::end(words), w2));
    EXPECT_TRUE(std::equal(std::begin(samples), std::end(samples), s2));
    EXPECT_EQ(l2[0], longs[0]);
    EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), b2));
    EXPECT_FALSE(r.error);
    // An array that does not fit reads as zeros, sets the flag and keeps the position.
    uint16_t past[2] = {5, 5};
    state_reader short_r(bulk.data.data(), 3);
    EXPECT_FALSE(short_r.read_span(past, 2));
    EXPECT_EQ(past[0] | past[1], 0);
    EXPECT_TRUE(short_r.error);
    EXPECT_EQ(short_r.position, 0u);
}

TEST(StateStream, AWriterStartsEmptyWhateverTheOneBeforeLeft) {
    std::vector<uint8_t> kept;
    {
        state_writer w;
        w.data.assign(200000, 0xAB);  // a large state
        w.write<uint8_t>(1);
        kept.swap(w.data);  // taken by the caller, as a machine save does
        w.data.assign(100000, 0xCD);  // what the caller gave back
    }
    state_writer next;
    EXPECT_TRUE(next.data.empty());
    next.write<uint16_t>(0x0201);
    EXPECT_EQ(next.data, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(kept.size(), 200001u);
}

// With a sink the stream arrives as a run of pieces: the same bytes in the same
// order, small fields gathered, large arrays handed over where they lie.
TEST(StateStream, ASinkGetsTheSameBytesInPieces) {
    std::vector<uint16_t> big(6000);
    for (size_t i = 0; i < big.size(); i++) big[i] = uint16_t(i * 7);
    const uint8_t mid[3000] = {1, 2, 3};
    auto write_all = [&](state_writer& w) {
        for (int i = 0; i < 1500; i++) w.write<uint32_t>(uint32_t(i));  // 6000 bytes of fields
        w.write_span(big.data(), big.size());
        w.write_time({7, 9});
        w.write_bytes(mid, sizeof mid);
        w.write_bool(true);
    };
    state_writer whole;
    write_all(whole);

    struct piece {
        const uint8_t* at;
        size_t size;
    };
    struct taken {
        std::vector<uint8_t> bytes;
        std::vector<piece> pieces;
    } got;
    state_writer w([](void* context, const uint8_t* bytes, size_t size) {
        auto& t = *static_cast<taken*>(context);
        t.bytes.insert(t.bytes.end(), bytes, bytes + size);
        t.pieces.push_back({bytes, size});
    }, &got);
    write_all(w);
    EXPECT_EQ(w.size(), whole.size()) << "before the flush";
    w.flush();
    w.flush();  // nothing more to hand over
    EXPECT_EQ(got.bytes, whole.data);
    EXPECT_EQ(w.size(), whole.size());
    EXPECT_TRUE(w.data.empty());
    bool big_as_it_lies = false;
    for (const piece& p : got.pieces) {
        if (p.at == reinterpret_cast<const uint8_t*>(big.data())) big_as_it_lies = p.size == 12000;
        else EXPECT_LE(p.size, 4096u);
    }
    EXPECT_TRUE(big_as_it_lies);
    EXPECT_GE(got.pieces.size(), 3u);
}

// An array written with its marks is the same bytes in the same place of the
// stream whoever takes it; a marked sink gets it whole with the marks, or with
// none when the writer is told they do not hold for its consumer.
TEST(StateStream, AMarkedArrayGoesToTheMarkedSinkWithMarksOnlyWhereTheyHold) {
    std::vector<uint16_t> big(6000);
    for (size_t i = 0; i < big.size(); i++) big[i] = uint16_t(i * 5 + 1);
    const uint8_t marks[24] = {0, 1, 0, 0, 1};  // one per 256 words
    auto write_all = [&](state_writer& w) {
        w.write<uint32_t>(0xA1B2C3D4);
        w.write_marked_span(big.data(), big.size(), marks, 256);
        w.write<uint16_t>(0x0506);
    };
    state_writer whole;
    write_all(whole);
    {
        state_writer plain;
        plain.write<uint32_t>(0xA1B2C3D4);
        plain.write_span(big.data(), big.size());
        plain.write<uint16_t>(0x0506);
        EXPECT_EQ(whole.data, plain.data);
    }
    struct taken {
        std::vector<uint8_t> bytes;
        size_t marked_at = 0, marked_size = 0, block = 0, marked_calls = 0;
        const uint8_t* marks = nullptr;
    };
    auto put = [](void* context, const uint8_t* bytes, size_t size) {
        auto& t = *static_cast<taken*>(context);
        t.bytes.insert(t.bytes.end(), bytes, bytes + size);
    };
    auto put_marked = [](void* context, const uint8_t* bytes, size_t size, const uint8_t* m, size_t block) {
        auto& t = *static_cast<taken*>(context);
        t.marked_at = t.bytes.size();
        t.marked_size = size;
        t.block = block;
        t.marks = m;
        t.marked_calls++;
        t.bytes.insert(t.bytes.end(), bytes, bytes + size);
    };
    for (const bool hold : {true, false}) {
        taken got;
        state_writer w(put, &got, put_marked, hold);
        write_all(w);
        w.flush();
        EXPECT_EQ(got.bytes, whole.data) << hold;
        ASSERT_EQ(got.marked_calls, 1u) << hold;
        EXPECT_EQ(got.marked_at, 4u);
        EXPECT_EQ(got.marked_size, 12000u);
        EXPECT_EQ(got.block, 512u) << "marks count bytes";
        EXPECT_EQ(got.marks, hold ? marks : nullptr);
    }
    // Without a marked sink the array is a piece like any other.
    taken got;
    state_writer w(put, &got);
    write_all(w);
    w.flush();
    EXPECT_EQ(got.bytes, whole.data);
    EXPECT_EQ(got.marked_calls, 0u);
}
