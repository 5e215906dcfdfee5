// Large buffers: sized without a write where the filling code asks for it,
// and like a vector everywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mv/large_buffer.h"

namespace {

bool all_zero(const mv::large_buffer<uint16_t>& b) {
    return std::all_of(b.begin(), b.end(), [](uint16_t w) { return w == 0; });
}

TEST(LargeBuffer, SizedUnwrittenItSaysWhetherItsElementsReadZero) {
    mv::large_buffer<uint16_t> b;
    EXPECT_TRUE(b.size_uninitialised(3 << 20));  // fresh storage: zeros
    EXPECT_EQ(b.size(), size_t(3) << 20);
    EXPECT_TRUE(all_zero(b));
    std::fill(b.begin(), b.end(), uint16_t(0x1234));
    EXPECT_FALSE(b.size_uninitialised(1000));  // kept storage: its elements as they were
    EXPECT_EQ(b.size(), 1000u);
    EXPECT_FALSE(b.size_uninitialised(2000));
    EXPECT_EQ(b[1999], 0x1234);
    EXPECT_TRUE(b.size_uninitialised((3 << 20) + 1));  // larger: fresh again
    EXPECT_TRUE(all_zero(b));
}

TEST(LargeBuffer, ResizeAndAssignAreAVectorsAndCopiesAreDeep) {
    mv::large_buffer<uint16_t> b = {1, 2, 3};
    b.resize(2);
    b.resize(5);  // the elements given back within the storage are zeros again
    EXPECT_EQ(std::vector<uint16_t>(b.begin(), b.end()), (std::vector<uint16_t>{1, 2, 0, 0, 0}));
    b.resize(1 << 20);  // grown into new storage, the old elements kept
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[(1 << 20) - 1], 0);
    b.assign(4, 7);
    EXPECT_EQ(std::vector<uint16_t>(b.begin(), b.end()), (std::vector<uint16_t>(4, 7)));

    const std::vector<uint16_t> v = {9, 8, 7};
    mv::large_buffer<uint16_t> c = v;
    mv::large_buffer<uint16_t> d = c;
    d[0] = 1;
    EXPECT_EQ(c[0], 9);  // a copy owns its elements
    c = b;
    EXPECT_EQ(c.size(), 4u);
    mv::large_buffer<uint16_t> e = std::move(d);
    EXPECT_EQ(e.size(), 3u);
    EXPECT_TRUE(d.empty());
    e.assign(e.begin() + 1, e.end());  // from its own elements
    EXPECT_EQ(std::vector<uint16_t>(e.begin(), e.end()), (std::vector<uint16_t>{8, 7}));
    e = {};
    EXPECT_TRUE(e.empty());
    e = v;
    EXPECT_EQ(e[2], 7);
    e.clear();
    EXPECT_TRUE(e.empty());
    EXPECT_GE(e.capacity(), 3u);
}

}  // namespace
