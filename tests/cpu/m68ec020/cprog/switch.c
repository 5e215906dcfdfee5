/* Dense switches (jump tables read PC-relative with a scaled index) and function tables. */
#include "out.h"

/* Exercises multiway branches and indirect calls: a chain of arithmetic selected by code, a
   character classifier whose results index a counter array, and a walk through a function table
   steered by its own value. */
static uint32_t op(uint32_t code, uint32_t a, uint32_t b) {
    switch (code) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return a * b;
    /* Division by zero is undefined in C, so b = 0 gets a fixed result instead. */
    case 3: return b ? a / b : 0xFFFFFFFFu;
    case 4: return a & b;
    case 5: return a | b;
    case 6: return a ^ b;
    case 7: return a << (b & 31);
    case 8: return a >> (b & 31);
    case 9: return ~a;
    case 10: return a == b;
    case 11: return a < b;
    case 12: return (uint32_t)((int32_t)a < (int32_t)b);
    case 13: return a > b ? a : b;
    case 14: return a < b ? a : b;
    case 15: return (a >> 16) | (a << 16);
    default: return 0xDEADBEEFu;
    }
}

static int classify(int c) {
    switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return 1;
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': return 2;
    case ' ': case '\t': case '\n': return 3;
    case '.': case ',': case ';': case ':': return 4;
    /* Vowels have already returned 1, so 5 means the remaining lowercase letters. */
    default: return c >= 'a' && c <= 'z' ? 5 : 0;
    }
}

typedef uint32_t (*fn_t)(uint32_t);
static uint32_t f0(uint32_t x) { return x * 7u; }
static uint32_t f1(uint32_t x) { return x ^ 0x5A5A5A5Au; }
static uint32_t f2(uint32_t x) { return x + (x >> 3); }
static uint32_t f3(uint32_t x) { return x - 1000u; }
static const fn_t table[4] = {f0, f1, f2, f3};

int cprog_main(void) {
    uint32_t a = 0x12345678u, b = 0x9u;
    for (uint32_t i = 0; i < 400; i++) {
        /* i % 18 also yields 16 and 17, which reach the default case. */
        uint32_t r = op(i % 18, a, b);
        out_u32(r);
        if (i % 8 == 7) out_nl();
        /* Results become later operands, so one wrong result spreads. Round 1 computes 0x12345681
           - 0x12345678 = 9. */
        b = a;
        a = r + i;
    }
    const char *text = "the quick brown fox, 12 jumps; over 3 lazy dogs.\n";
    int counts[6] = {0};
    for (const char *p = text; *p; p++) counts[classify(*p)]++;
    for (int i = 0; i < 6; i++) out_u32((uint32_t)counts[i]);
    out_nl();
    uint32_t x = 1;
    /* Bits 5 and 6 of x pick the function: 1 becomes 7, then 49 through f0, and 49 >> 5 = 1 picks
       f1. */
    for (int i = 0; i < 100; i++) x = table[(x >> 5) & 3](x);
    out_u32(x);
    out_nl();
    return 0;
}
