/* 32- and 64-bit integer arithmetic: multiply, divide, modulo and shifts of every width. */
#include "out.h"

/* Prints integer results as hex text: first for each pair of edge values, then for 200
   pseudo-random draws, then for shifts by each count below the width, and last for narrow signed
   types. The draws share one seed, so adding, dropping or moving a call to next changes the
   numbers after it. */
static uint32_t seed = 12345u;
static uint32_t next(void) {
    seed = seed * 1103515245u + 12345u;
    /* Folds the high half into the weaker low bits of the result only; the stored seed stays
       unfolded. */
    return seed ^ (seed >> 16);
}

static const uint32_t edges[] = {0u, 1u, 2u, 3u, 7u, 0x7Fu, 0x80u, 0xFFu, 0x7FFFu, 0x8000u, 0xFFFFu,
                                 0x10000u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
#define NEDGE (sizeof edges / sizeof edges[0])

static void div32(uint32_t a, uint32_t b) {
    if (b == 0) return;
    out_u32(a / b);
    out_u32(a % b);
    int32_t sa = (int32_t)a, sb = (int32_t)b;
    /* INT32_MIN / -1 would be 2^31, which does not fit and is undefined in C. */
    if (!(sa == INT32_MIN && sb == -1)) {
        out_u32((uint32_t)(sa / sb));
        out_u32((uint32_t)(sa % sb));
    }
}

static void div64(uint64_t a, uint64_t b) {
    if (b == 0) return;
    out_u64(a / b);
    out_u64(a % b);
    int64_t sa = (int64_t)a, sb = (int64_t)b;
    if (!(sa == INT64_MIN && sb == -1)) {
        out_u64((uint64_t)(sa / sb));
        out_u64((uint64_t)(sa % sb));
    }
}

int cprog_main(void) {
    uint32_t acc = 0;
    for (unsigned i = 0; i < NEDGE; i++) {
        for (unsigned j = 0; j < NEDGE; j++) {
            uint32_t a = edges[i], b = edges[j];
            out_u32(a * b);
            out_u64((uint64_t)a * b);
            /* Through int32_t the operands are signed: 0xFFFFFFFF times 2 gives -2 here but
               0x1FFFFFFFE in the line above. */
            out_u64((uint64_t)((int64_t)(int32_t)a * (int32_t)b));
            div32(a, b);
            acc += a * 3u - b;
        }
        out_nl();
    }
    for (int k = 0; k < 200; k++) {
        /* One call per statement: the order of two calls in one expression is
         * unspecified, and the host and 68020 builds must draw the same numbers. */
        uint32_t a = next();
        uint32_t b = next();
        /* Varies the size of the divisor; it can leave 0, which div32 and div64 skip. */
        b >>= next() & 31;
        uint64_t x = (uint64_t)next() << 32;
        x |= next();
        uint64_t y = (uint64_t)next() << 32;
        y |= next();
        y >>= next() & 63;
        out_u32(a * b);
        div32(a, b);
        out_u64(x * y);
        div64(x, y);
        div64(x, (uint64_t)b);
        out_u32((uint32_t)(x / (b | 1u)));
        out_nl();
    }
    for (unsigned s = 0; s < 32; s++) {
        uint32_t v = 0x9ABCDEF1u ^ s;
        out_u32(v << s);
        out_u32(v >> s);
        out_u32((uint32_t)((int32_t)v >> s));
        /* A rotate left; s = 0 is split off because v >> 32 is undefined. */
        out_u32(s ? (v << s) | (v >> (32 - s)) : v);
    }
    out_nl();
    for (unsigned s = 0; s < 64; s++) {
        uint64_t v = 0x9ABCDEF123456789ull ^ s;
        out_u64(v << s);
        out_u64(v >> s);
        out_u64((uint64_t)((int64_t)v >> s));
    }
    out_nl();
    int16_t h = -1234;
    uint16_t uh = 54321;
    int8_t c = -100;
    out_u32((uint32_t)(h * (int32_t)uh));
    out_u32((uint32_t)((int32_t)h / 7));
    /* c is promoted to int first, so the product is -1000000, not an 8-bit wrap. */
    out_u32((uint32_t)(c * c * c));
    out_u32(acc);
    out_nl();
    return (int)(acc & 0x7FFF);
}
