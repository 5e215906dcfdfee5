// The assembled multi-precision program (programs/arith_multiprecision.s) run through
// the core's own run loop from the reset exception: 128-bit sums and differences
// chained through ADDX and SUBX in register and memory forms, an 8-digit decimal
// difference chained through SBCD, a decimal conversion with DIVU and OR, a DIVS, a
// table sum with ADD.W (An)+ and SUBA, and two divides by zero through vector 5. The
// host computes every result and the flags the chains leave.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "bench_bus.h"

using m68k_bench::bench;

namespace {

using u128 = unsigned __int128;

constexpr uint32_t done_flag = 0x1F00;

struct inputs {
    u128 x, y;
    uint32_t a, b;  // BCD
    uint16_t v;
    uint32_t dividend;
    uint16_t divisor;
    uint16_t table[8];
};

void poke128(bench& b, uint32_t at, u128 v) {
    for (int i = 0; i < 16; i++) b.poke(at + uint32_t(i), uint8_t(v >> (8 * (15 - i))));
}
uint32_t peek_long(const bench& b, uint32_t at) { return (uint32_t(b.peek_word(at)) << 16) | b.peek_word(at + 2); }
u128 peek128(const bench& b, uint32_t at) {
    u128 v = 0;
    for (int i = 0; i < 16; i++) v = (v << 8) | b.peek(at + uint32_t(i));
    return v;
}

bool run_program(bench& b, const inputs& in) {
    b.reset();
    if (!b.load_program("arith_multiprecision")) return false;
    poke128(b, 0x2000, in.x);
    poke128(b, 0x2010, in.y);
    b.poke_long(0x2030, in.a);
    b.poke_long(0x2034, in.b);
    b.poke_word(0x2040, in.v);
    b.poke_long(0x2044, in.dividend);
    b.poke_word(0x2048, in.divisor);
    for (uint32_t i = 0; i < 8; i++) b.poke_word(0x2050 + 2 * i, in.table[i]);
    for (int chunk = 0; chunk < 400 && b.peek(done_flag) != 0xFF; chunk++) {
        b.run_cycles(256, 64);  // short slices: the states split and resume all along
        b.log.clear();
    }
    return b.peek(done_flag) == 0xFF;
}

// The flags of a 128-bit sum or difference as one operation.
uint16_t add_flags(u128 x, u128 y) {
    const u128 r = x + y, top = u128(1) << 127;
    const bool c = r < x, v = ((x & top) == (y & top)) && ((r & top) != (x & top));
    return uint16_t((c ? 0x11 : 0) | ((r & top) ? 0x08 : 0) | (r == 0 ? 0x04 : 0) | (v ? 0x02 : 0));
}
uint16_t sub_flags(u128 x, u128 y) {
    const u128 r = x - y, top = u128(1) << 127;
    const bool c = y > x, v = ((x & top) != (y & top)) && ((r & top) != (x & top));
    return uint16_t((c ? 0x11 : 0) | ((r & top) ? 0x08 : 0) | (r == 0 ? 0x04 : 0) | (v ? 0x02 : 0));
}

uint32_t bcd_to_int(uint32_t v) {
    uint32_t n = 0;
    for (int i = 7; i >= 0; i--) n = n * 10 + ((v >> (4 * i)) & 15);
    return n;
}
uint32_t int_to_bcd(uint32_t n) {
    uint32_t v = 0;
    for (int i = 0; i < 8; i++, n /= 10) v |= (n % 10) << (4 * i);
    return v;
}

void check(const inputs& in) {
    bench b;
    ASSERT_TRUE(run_program(b, in)) << "the program did not finish (or is not built)";
    const u128 sum = in.x + in.y, diff = in.x - in.y, back = in.y - in.x;
    EXPECT_TRUE(peek128(b, 0x2100) == sum) << "ADDX.L -(Ay),-(Ax) chain";
    EXPECT_TRUE(peek128(b, 0x2110) == diff) << "SUB.L/SUBX.L chain";
    EXPECT_TRUE(peek128(b, 0x2120) == sum) << "ADD.L/ADDX.L chain";
    EXPECT_TRUE(peek128(b, 0x2130) == back) << "SUBX.L -(Ay),-(Ax) chain";
    EXPECT_EQ(b.peek_word(0x2180) & 0x1F, add_flags(in.x, in.y));
    EXPECT_EQ(b.peek_word(0x2182) & 0x1F, sub_flags(in.x, in.y));
    EXPECT_EQ(b.peek_word(0x2184) & 0x1F, add_flags(in.x, in.y));
    EXPECT_EQ(b.peek_word(0x2186) & 0x1F, sub_flags(in.y, in.x));
    // Decimal: a - b modulo 10^8, X and C on a borrow, Z only when all 8 digits are 0.
    const uint32_t a = bcd_to_int(in.a), bb = bcd_to_int(in.b);
    const uint32_t want_bcd = int_to_bcd(a >= bb ? a - bb : 100000000u + a - bb);
    EXPECT_EQ(peek_long(b, 0x2140), want_bcd) << std::hex << in.a << " - " << in.b;
    EXPECT_EQ(b.peek_word(0x2188) & 0x15, (a < bb ? 0x11 : 0) | (a == bb ? 0x04 : 0));
    // The decimal conversion.
    char digits[6];
    std::snprintf(digits, sizeof digits, "%05u", unsigned(in.v));
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(b.peek(0x2150 + i), uint8_t(digits[i])) << i;
    // DIVS: quotient and remainder, or the overflow that leaves the dividend.
    const int64_t xs = int32_t(in.dividend), ss = int16_t(in.divisor);
    const int64_t q = xs / ss, r = xs % ss;
    const uint16_t divs_flags = b.peek_word(0x218A) & 0x0F;
    if (q < -32768 || q > 32767) {
        EXPECT_EQ(peek_long(b, 0x2160), in.dividend);
        EXPECT_EQ(divs_flags, 0x0A);
    } else {
        EXPECT_EQ(peek_long(b, 0x2160), ((uint32_t(r) & 0xFFFF) << 16) | (uint32_t(q) & 0xFFFF));
        EXPECT_EQ(divs_flags, ((q & 0xFFFF) == 0 ? 0x04 : 0) | ((q & 0x8000) ? 0x08 : 0));
    }
    uint16_t total = 0;
    for (uint16_t w : in.table) total = uint16_t(total + w);
    EXPECT_EQ(b.peek_word(0x2170), total);
    EXPECT_EQ(peek_long(b, 0x2172), 16u);
    EXPECT_EQ(b.peek_word(0x218C), 2) << "both divides by zero reached the handler";
    EXPECT_EQ(peek_long(b, 0x2176), 0x12345678u) << "a zero divisor leaves the dividend";
}

u128 make(uint64_t hi, uint64_t lo) { return (u128(hi) << 64) | lo; }

TEST(ArithPrograms, MultiPrecisionChainsAndConversions) {
    check({make(0x0123456789ABCDEF, 0xFEDCBA9876543210), make(0x1111111122222222, 0x3333333344444444), 0x12345678,
           0x00345679, 65535, uint32_t(-100), 7, {1, 2, 3, 4, 5, 6, 7, 0xFFFF}});
}

TEST(ArithPrograms, CarriesAndBorrowsRunThroughEveryLong) {
    // All ones plus one: a zero sum with a carry out (Z kept through the whole chain).
    check({make(~0ull, ~0ull), 1, 0x00000000, 0x00000001, 0, 100, uint16_t(-7), {0x8000, 0x8000, 0, 0, 0, 0, 0, 1}});
    // Equal numbers: the difference is zero with Z set and no borrow.
    check({make(0x8000000000000000, 0), make(0x8000000000000000, 0), 0x99999999, 0x99999999, 10000, 0x00010000, 1,
           {0}});
    // Zero low longs under a nonzero high long clear Z; the signed overflow at bit 127.
    check({make(0x7FFFFFFFFFFFFFFF, 0xFFFFFFFF00000000), make(0, 0x0000000100000000), 0x50000000, 0x50000001, 9, 0xFFFF8000, 1,
           {0x1234, 0x4321}});
}

}  // namespace
