#include <gtest/gtest.h>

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
