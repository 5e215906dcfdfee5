/* A mixed workload built at -O0, -O2 and -Os: loops, calls, arrays, 64-bit values. */
#include "out.h"

/* Fills a static array with pseudo-random items, then runs passes over it for a 64-bit total, a
   bit count, the best score and a hash. The second pass inverts the masks of negative scores, so
   the hash sees changed masks while the total and count use the originals. */
struct item { uint16_t id; int16_t score; uint32_t mask; };
static struct item items[40];

static int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

static uint32_t popcount(uint32_t v) {
    uint32_t n = 0;
    /* v & (v - 1) clears the lowest set bit, so the loop runs once per set bit. */
    while (v) { v &= v - 1; n++; }
    return n;
}

int cprog_main(void) {
    uint32_t s = 1;
    for (int i = 0; i < 40; i++) {
        /* This xorshift needs a non-zero s; zero would stay zero. */
        s ^= s << 13; s ^= s >> 17; s ^= s << 5;
        items[i].id = (uint16_t)i;
        items[i].score = (int16_t)clampi((int32_t)(s % 2001u) - 1000, -500, 500);
        items[i].mask = s;
    }
    int64_t total = 0;
    uint32_t bitsum = 0;
    for (int i = 0; i < 40; i++) {
        total += (int64_t)items[i].score * (int64_t)items[i].mask;
        bitsum += popcount(items[i].mask);
        if (items[i].score < 0) items[i].mask = ~items[i].mask;
    }
    out_u64((uint64_t)total);
    out_u32(bitsum);
    out_nl();
    int best = 0;
    for (int i = 1; i < 40; i++)
        if (items[i].score > items[best].score) best = i;
    out_u32(items[best].id);
    out_u32((uint32_t)items[best].score);
    uint64_t h = 0;
    /* The uint16_t cast stops sign extension: a score of -1 fills bits 40 to 55 only. */
    for (int i = 0; i < 40; i++) h = (h * 1000003u) ^ items[i].mask ^ ((uint64_t)(uint16_t)items[i].score << 40);
    out_u64(h);
    out_nl();
    return best;
}
