/* Structure copies, structures passed and returned by value, arrays of structures. */
#include "out.h"

/* Moves structures of several sizes by value and prints what arrives. Payloads are generated from
   a seed, stored in eight records, rotated with whole-record copies and reduced to one number each
   for printing. */
struct big { uint32_t w[19]; uint16_t h[3]; uint8_t b[5]; };
struct pair { int32_t x, y; };
struct rec { char name[12]; struct pair pos; uint16_t flags; struct big payload; };

/* x is summed but y is subtracted, so the 50 steps in main end at x = 3675 and y = -875. */
static struct pair add(struct pair a, struct pair b) {
    struct pair r = {a.x + b.x, a.y - b.y};
    return r;
}

static struct big make(uint32_t s) {
    struct big b;
    for (int i = 0; i < 19; i++) b.w[i] = s * (uint32_t)(i + 1);
    for (int i = 0; i < 3; i++) b.h[i] = (uint16_t)(s >> i);
    for (int i = 0; i < 5; i++) b.b[i] = (uint8_t)(s + (uint32_t)i);
    return b;
}

/* Folds in the members one by one, not the raw bytes, so padding and byte order do not affect the
   result. */
static uint32_t digest(const struct big *b) {
    uint32_t d = 0;
    for (int i = 0; i < 19; i++) d = d * 31u + b->w[i];
    for (int i = 0; i < 3; i++) d = d * 31u + b->h[i];
    for (int i = 0; i < 5; i++) d = d * 31u + b->b[i];
    return d;
}

static struct rec recs[8];

int cprog_main(void) {
    struct pair p = {0, 0};
    for (int i = 0; i < 50; i++) {
        struct pair q = {i * 3, i - 7};
        p = add(p, q);
    }
    out_u32((uint32_t)p.x);
    out_u32((uint32_t)p.y);
    out_nl();
    for (int i = 0; i < 8; i++) {
        struct rec r;
        for (int k = 0; k < 12; k++) r.name[k] = (char)('a' + (i + k) % 26);
        r.pos.x = i;
        r.pos.y = -i;
        r.flags = (uint16_t)(0x8000 >> i);
        r.payload = make(0x1000u + (uint32_t)i);
        recs[i] = r;
    }
    /* Rotates left by one: the record built with i = 1 is printed first and that with i = 0 last. */
    struct rec tmp = recs[0];
    for (int i = 0; i < 7; i++) recs[i] = recs[i + 1];
    recs[7] = tmp;
    for (int i = 0; i < 8; i++) {
        out_u32(digest(&recs[i].payload));
        out_u32((uint32_t)recs[i].pos.x);
        out_u32(recs[i].flags);
        for (int k = 0; k < 12; k++) out_char(recs[i].name[k]);
        out_nl();
    }
    return 0;
}
