/* The multiply and divide routines GCC calls on its own, for the 68000 build: the
 * cross libgcc is built for the 68020 (32-bit MULU.L and DIVU.L, BSR.L), which the
 * 68000 does not have. Built only from 16 x 16 multiplies (MULU.W), additions and
 * shifts by constants, so nothing here calls back into a helper; the 68000 build
 * links without libgcc, so a helper missing here fails the link. */
typedef unsigned long long u64;
typedef long long s64;
typedef unsigned long u32;
typedef long s32;

/* The low words of a and b multiplied: MULU.W itself, since GCC would otherwise call
 * __mulsi3 for a product it cannot prove fits 16 x 16 bits. */
static u32 mulu16(u32 a, u32 b) {
    __asm__("mulu.w %1,%0" : "+d"(a) : "d"(b));
    return a;
}

/* 32 x 32 -> 64 from four 16 x 16 products. */
static u64 mul32x32(u32 a, u32 b) {
    const u32 al = a & 0xFFFF, ah = a >> 16, bl = b & 0xFFFF, bh = b >> 16;
    const u32 ll = mulu16(al, bl), lh = mulu16(al, bh), hl = mulu16(ah, bl), hh = mulu16(ah, bh);
    const u32 mid = (ll >> 16) + (lh & 0xFFFF) + (hl & 0xFFFF);
    const u32 lo = (ll & 0xFFFF) | (mid << 16);
    const u32 hi = hh + (lh >> 16) + (hl >> 16) + (mid >> 16);
    return ((u64)hi << 32) | lo;
}

u32 __mulsi3(u32 a, u32 b) {
    const u32 al = a & 0xFFFF, ah = a >> 16, bl = b & 0xFFFF, bh = b >> 16;
    return mulu16(al, bl) + ((mulu16(al, bh) + mulu16(ah, bl)) << 16);
}

u64 __muldi3(u64 a, u64 b) {
    const u32 al = (u32)a, ah = (u32)(a >> 32), bl = (u32)b, bh = (u32)(b >> 32);
    /* The cross terms only reach the high word: their low 32 bits are enough. */
    const u32 cross = __mulsi3(al, bh) + __mulsi3(ah, bl);
    return mul32x32(al, bl) + ((u64)cross << 32);
}

/* Restoring division, one quotient bit per pass, at each width (the 32-bit one keeps
 * the programs' 32-bit divides at their own cost). A zero divisor gives an all-ones
 * quotient and the dividend as the remainder (the programs never divide by zero). */
#define RESTORING_DIVIDE(name, T, BITS)                                                    \
    static T name(T n, T d, T *rem) {                                                      \
        T q = 0, r = 0;                                                                     \
        for (int i = 0; i < BITS; i++) {                                                    \
            r = (r << 1) | (n >> (BITS - 1));                                               \
            n <<= 1;                                                                        \
            q <<= 1;                                                                        \
            if (r >= d) {                                                                   \
                r -= d;                                                                     \
                q |= 1;                                                                     \
            }                                                                               \
        }                                                                                   \
        *rem = r;                                                                           \
        return q;                                                                           \
    }
RESTORING_DIVIDE(udivmod32, u32, 32)
RESTORING_DIVIDE(udivmod64, u64, 64)

/* The unsigned and signed divides and remainders at one width; the signed forms round
 * towards zero, and the remainder takes the dividend's sign. */
#define DIVIDE_FORMS(U, S, udivmod, udiv, umod, sdiv, smod)                                \
    U udiv(U n, U d) {                                                                      \
        U r;                                                                                \
        return udivmod(n, d, &r);                                                           \
    }                                                                                       \
    U umod(U n, U d) {                                                                      \
        U r;                                                                                \
        udivmod(n, d, &r);                                                                  \
        return r;                                                                           \
    }                                                                                       \
    S sdiv(S n, S d) {                                                                      \
        U r;                                                                                \
        const U q = udivmod(n < 0 ? -(U)n : (U)n, d < 0 ? -(U)d : (U)d, &r);                \
        return (n < 0) != (d < 0) ? (S)-q : (S)q;                                           \
    }                                                                                       \
    S smod(S n, S d) {                                                                      \
        U r;                                                                                \
        udivmod(n < 0 ? -(U)n : (U)n, d < 0 ? -(U)d : (U)d, &r);                            \
        return n < 0 ? (S)-r : (S)r;                                                        \
    }
DIVIDE_FORMS(u32, s32, udivmod32, __udivsi3, __umodsi3, __divsi3, __modsi3)
DIVIDE_FORMS(u64, s64, udivmod64, __udivdi3, __umoddi3, __divdi3, __moddi3)
