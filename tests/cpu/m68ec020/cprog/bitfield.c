/* Bit-field structures: GCC reads and writes them with BFEXTU, BFEXTS and BFINS at -m68020. */
#include "out.h"

/* Fills two arrays of bit-field structures from a pseudo-random sequence, prints the fields, and
   updates them in place so that stores must wrap or sign-extend at the field's width. A running
   sum of the updated fields is printed last and its low byte returned. */
struct packet {
    unsigned kind : 3;
    unsigned length : 11;
    signed delta : 7;
    unsigned flag : 1;
    unsigned tail : 10;
};

struct wide {
    uint32_t a : 17;
    uint32_t b : 15;
    int32_t c : 13;
    uint32_t d : 19;
};

static uint32_t seed = 99u;
static uint32_t next(void) {
    seed = seed * 69069u + 1u;
    return seed;
}

int cprog_main(void) {
    struct packet p[64];
    struct wide w[32];
    for (int i = 0; i < 64; i++) {
        uint32_t r = next();
        p[i].kind = r & 7;
        p[i].length = (r >> 3) & 0x7FF;
        /* The 7 bits give 0 to 127, so the result spans -64 to 63, exactly what the signed field
           holds. */
        p[i].delta = (int)((r >> 14) & 0x7F) - 64;
        p[i].flag = (r >> 21) & 1;
        p[i].tail = r >> 22;
    }
    uint32_t sum = 0;
    for (int i = 0; i < 64; i++) {
        out_u32(p[i].kind);
        out_u32(p[i].length);
        out_u32((uint32_t)p[i].delta);
        out_u32(p[i].flag);
        out_u32(p[i].tail);
        /* Wraps modulo 2048: length 10 with delta -20 becomes 2038. */
        p[i].length += p[i].delta;
        p[i].kind ^= p[i].flag;
        sum += p[i].length + p[i].kind * 3u + (uint32_t)p[i].delta;
        out_nl();
    }
    for (int i = 0; i < 32; i++) {
        uint32_t r = next(), q = next();
        w[i].a = r;
        w[i].b = r >> 17;
        w[i].c = (int32_t)(q & 0x1FFF) - 4096;
        w[i].d = q >> 13;
    }
    for (int i = 0; i < 32; i++) {
        int32_t c = w[i].c * 3 / 2 - (int32_t)(w[i].a & 7);
        /* Three halves of 4095 is 6142, too large for 13 signed bits, so the value is clamped
           before the store. */
        w[i].c = c > 4095 ? 4095 : c < -4096 ? -4096 : c;
        w[i].d += w[i].b;
        out_u32(w[i].a);
        out_u32(w[i].b);
        out_u32((uint32_t)w[i].c);
        out_u32(w[i].d);
        sum ^= w[i].d + (uint32_t)w[i].c;
        out_nl();
    }
    out_u32(sum);
    out_nl();
    return (int)(sum & 0xFF);
}
