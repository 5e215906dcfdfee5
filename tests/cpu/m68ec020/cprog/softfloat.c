/* Soft-float arithmetic: IEEE-754 doubles added, multiplied and divided with round to
 * nearest even, written out on 64-bit integers (the toolchain's own soft-float helpers
 * return their results in FPU registers, which a 68EC020 does not have). */
#include "out.h"

/* Computes on doubles held as raw 64-bit patterns. Each operation splits its operands with unpack,
   works on integer mantissas, and hands a sign, exponent and significand to round_pack, which does
   the rounding. Bits lost on the way are folded into bit 0, so that round_pack can still tell an
   exact half from slightly more. The main program runs sums, products, square roots and a series
   for pi through these routines, then range and rounding edge cases. */
typedef uint64_t f64;

static const f64 f64_inf = 0x7FF0000000000000ull;

/* A right shift that sets bit 0 if a 1 was shifted out. The early returns also keep both shift
   counts within 1 to 63, as C requires. */
static uint64_t shift_right_jam(uint64_t v, int n) {
    if (n <= 0) return v;
    if (n >= 64) return v != 0;
    return (v >> n) | ((v << (64 - n)) != 0);
}

/* Returns 0 for both 0 and 1, so callers rule out zero first. */
static int leading_bit(uint64_t v) {
    int p = 63;
    while (p > 0 && !(v >> p)) p--;
    return p;
}

/* sig has its leading 1 at bit 62; exp is the biased exponent less one. */
static f64 round_pack(uint64_t sign, int32_t exp, uint64_t sig) {
    /* At 0x7FD the value is still finite unless rounding carries into bit 63, which the signed
       test detects. */
    if (exp >= 0x7FD) {
        if (exp > 0x7FD || (int64_t)(sig + 0x200) < 0) return (sign << 63) | f64_inf;
    }
    /* Below the normal range the significand is shifted down to the fixed subnormal scale, keeping
       the sticky bit for the rounding. */
    if (exp < 0) {
        sig = shift_right_jam(sig, -exp);
        exp = 0;
    }
    uint64_t round_bits = sig & 0x3FF;
    sig = (sig + 0x200) >> 10;
    /* The low ten bits were exactly half a unit, so the rounded-up result is made even. */
    if (round_bits == 0x200) sig &= ~(uint64_t)1;
    if (sig == 0) exp = 0;
    /* The addition lets the leading 1, now at bit 52, raise the exponent by one, which is why exp
       comes in one low. For 1.0, 1022 becomes 1023. A carry from rounding moves up the same way. */
    return (sign << 63) + ((uint64_t)exp << 52) + sig;
}

/* Splits a finite non-zero value into a 53-bit mantissa (bit 52 set) and a biased exponent. */
static void unpack(f64 x, uint64_t *sign, int32_t *exp, uint64_t *mant) {
    *sign = x >> 63;
    *exp = (int32_t)((x >> 52) & 0x7FF);
    *mant = x & 0xFFFFFFFFFFFFFull;
    if (*exp == 0) {
        /* A subnormal is normalised, so its exponent may go below 1: a mantissa of 1 gets exponent
           -51. */
        int p = leading_bit(*mant);
        *mant <<= 52 - p;
        *exp = 1 - (52 - p);
    } else {
        *mant |= 1ull << 52;
    }
}

static int is_zero(f64 x) { return (x << 1) == 0; }

static f64 sf_add(f64 a, f64 b) {
    /* For two zeros the AND gives -0 only if both are negative. */
    if (is_zero(a)) return is_zero(b) ? (a & b) : b;
    if (is_zero(b)) return a;
    uint64_t sa, sb, ma, mb;
    int32_t ea, eb;
    unpack(a, &sa, &ea, &ma);
    unpack(b, &sb, &eb, &mb);
    /* Puts the larger magnitude in a, so ma - mb cannot go negative and the result takes a's sign. */
    if (ea < eb || (ea == eb && ma < mb)) {
        uint64_t t = sa; sa = sb; sb = t;
        t = ma; ma = mb; mb = t;
        int32_t e = ea; ea = eb; eb = e;
    }
    /* The leading 1 moves to bit 61, leaving bit 62 for a carry and nine low bits for rounding. */
    ma <<= 9;
    mb = shift_right_jam(mb << 9, ea - eb);
    uint64_t s = sa == sb ? ma + mb : ma - mb;
    if (s == 0) return 0;
    int p = leading_bit(s);
    /* Moves the leading 1 to bit 62 and adjusts the exponent to match: 1 + 1 has p = 62, so exp is
       1023 and packs as 1024, which is 2.0. */
    return round_pack(sa, ea + p - 61 - 1, s << (62 - p));
}

static f64 sf_neg(f64 a) { return a ^ (1ull << 63); }
static f64 sf_sub(f64 a, f64 b) { return sf_add(a, sf_neg(b)); }

static f64 sf_mul(f64 a, f64 b) {
    uint64_t sign = (a ^ b) >> 63;
    if (is_zero(a) || is_zero(b)) return sign << 63;
    uint64_t sa, sb, ma, mb;
    int32_t ea, eb;
    unpack(a, &sa, &ea, &ma);
    unpack(b, &sb, &eb, &mb);
    /* 106-bit product from 32-bit halves. */
    uint64_t a0 = ma & 0xFFFFFFFFu, a1 = ma >> 32, b0 = mb & 0xFFFFFFFFu, b1 = mb >> 32;
    uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    /* Sums the three parts that overlap at bit 32; its own upper half carries into hi. */
    uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    uint64_t lo = (p00 & 0xFFFFFFFFu) | (mid << 32);
    uint64_t hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    /* Leading bit at 105 or 104 of hi:lo; bring it to bit 62. */
    int top = hi >> 41 ? 105 : 104;
    int shift = top - 62;
    /* The lower bits of lo that fall out are kept as a sticky bit. */
    uint64_t sig = (hi << (64 - shift)) | (lo >> shift) | ((lo << (64 - shift)) != 0);
    int32_t exp = (ea - 1023) + (eb - 1023) + (top - 104) + 0x3FE;
    return round_pack(sign, exp, sig);
}

static f64 sf_div(f64 a, f64 b) {
    uint64_t sign = (a ^ b) >> 63;
    if (is_zero(b)) return (sign << 63) | f64_inf;
    if (is_zero(a)) return sign << 63;
    uint64_t sa, sb, ma, mb;
    int32_t ea, eb;
    unpack(a, &sa, &ea, &ma);
    unpack(b, &sb, &eb, &mb);
    uint64_t rem = ma, q = 0;
    /* Both mantissas have bit 52 set, so rem starts below 2 * mb, and each pass keeps it there.
       The first quotient bit is the integer part. */
    for (int i = 0; i < 64; i++) {
        q <<= 1;
        if (rem >= mb) { rem -= mb; q |= 1; }
        rem <<= 1;
    }
    uint64_t sticky = rem != 0;
    /* Bit 63 is set when ma >= mb. Otherwise the ratio lies between a half and one, the leading 1
       is already at bit 62, and the exponent drops by one. */
    if (q >> 63) return round_pack(sign, ea - eb + 0x3FE, (q >> 1) | (q & 1) | sticky);
    return round_pack(sign, ea - eb - 1 + 0x3FE, q | sticky);
}

static f64 sf_from_i32(int32_t v) {
    if (v == 0) return 0;
    uint64_t sign = v < 0;
    /* Widening before the negation gives INT32_MIN its magnitude of 2^31. */
    uint64_t m = sign ? (uint64_t)0 - (uint64_t)(int64_t)v : (uint64_t)v;
    int p = leading_bit(m);
    return round_pack(sign, 1023 + p - 1, m << (62 - p));
}

/* Truncates toward zero; the value must lie within the 32-bit range. */
static int32_t sf_to_i32(f64 a) {
    int32_t e = (int32_t)((a >> 52) & 0x7FF) - 1023;
    /* Magnitudes below 1 leave here, zeros and subnormals included, so the implied leading 1 added
       next is right. */
    if (e < 0) return 0;
    uint64_t m = (a & 0xFFFFFFFFFFFFFull) | (1ull << 52);
    uint64_t whole = e >= 52 ? m << (e - 52) : m >> (52 - e);
    int32_t r = (int32_t)whole;
    return a >> 63 ? -r : r;
}

static int sf_less(f64 a, f64 b) {
    if (is_zero(a) && is_zero(b)) return 0;
    if ((a ^ b) >> 63) return (int)(a >> 63);
    /* With equal signs the bit patterns order by magnitude, which is reversed for negatives. */
    return a >> 63 ? a > b : a < b;
}

static f64 sf_sqrt(f64 x) {
    if (!sf_less(0, x)) return 0;
    f64 one = sf_from_i32(1), half = sf_div(one, sf_from_i32(2));
    f64 r = sf_less(one, x) ? sf_mul(x, half) : one;
    /* Newton's step, the mean of r and x / r, for a fixed 60 rounds; the start value is positive,
       so the division is defined. */
    for (int i = 0; i < 60; i++) r = sf_mul(half, sf_add(r, sf_div(x, r)));
    return r;
}

int cprog_main(void) {
    f64 one = sf_from_i32(1), seven = sf_from_i32(7);
    f64 acc = 0, prod = one;
    for (int32_t i = 1; i <= 200; i++) {
        f64 fi = sf_from_i32(i);
        f64 x = sf_div(fi, seven);
        acc = sf_add(acc, sf_sub(sf_mul(x, x), sf_div(one, fi)));
        prod = sf_mul(prod, sf_add(one, sf_div(one, sf_from_i32(i * i))));
    }
    out_u64(acc);
    out_u64(prod);
    out_nl();
    f64 eighth = sf_div(one, sf_from_i32(8)), three_half = sf_div(seven, sf_from_i32(2));
    for (int32_t i = 0; i < 20; i++) {
        f64 v = sf_mul(sf_from_i32(i * 37 - 300), eighth);
        f64 mag = v >> 63 ? sf_neg(v) : v;
        out_u64(sf_sqrt(mag));
        out_u32((uint32_t)sf_to_i32(sf_mul(v, three_half)));
        out_u32((uint32_t)sf_less(sf_div(sf_from_i32(3), sf_from_i32(2)), v));
        if (i % 4 == 3) out_nl();
    }
    f64 pi = 0, four = sf_from_i32(4), two = sf_from_i32(2);
    for (int32_t k = 0; k < 500; k++) {
        f64 term = sf_div(four, sf_add(sf_mul(two, sf_from_i32(k)), one));
        pi = k & 1 ? sf_sub(pi, term) : sf_add(pi, term);
    }
    out_u64(pi);
    out_u32((uint32_t)sf_to_i32(sf_mul(pi, sf_from_i32(1000000))));
    out_nl();
    /* Tiny and huge values: subnormal results, overflow to infinity, exact halves. */
    f64 tiny = 0x0010000000000000ull, huge = 0x7FE0000000000000ull;
    out_u64(sf_div(tiny, sf_from_i32(3)));
    out_u64(sf_mul(huge, two));
    out_u64(sf_mul(tiny, sf_div(one, sf_from_i32(1 << 20))));
    /* Adds 2^-53, half a unit in the last place of 1.0, so the tie goes to even and stays 1.0. The
       slightly larger addend after it rounds up to 0x3FF0000000000001. */
    out_u64(sf_add(one, 0x3CA0000000000000ull));
    out_u64(sf_add(one, 0x3CA0000000000001ull));
    out_nl();
    return 0;
}
