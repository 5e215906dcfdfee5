/* A small number formatter: signed and unsigned decimal in 32 and 64 bits, hex, padding. */
#include "out.h"

/* Turns integers into text by peeling off the lowest digit into a scratch array and copying it out
   reversed. The formatters return the length and write no terminator, so cprog_main can append one
   after another to a line and end it with a 0 itself. */
static int fmt_u64(char *out, uint64_t v) {
    char t[24];
    int n = 0;
    /* The do loop gives the value 0 its one digit; the longest value has 20 digits, within t. */
    do { t[n++] = (char)('0' + (int)(v % 10u)); v /= 10u; } while (v);
    for (int i = 0; i < n; i++) out[i] = t[n - 1 - i];
    return n;
}
static int fmt_i64(char *out, int64_t v) {
    /* Negating as unsigned avoids overflow for the smallest value, whose magnitude 2^63 has no
       int64_t form. */
    if (v < 0) { out[0] = '-'; return 1 + fmt_u64(out + 1, (uint64_t)0 - (uint64_t)v); }
    return fmt_u64(out, (uint64_t)v);
}
static int fmt_u32(char *out, uint32_t v, int width, char pad) {
    char t[12];
    int n = 0;
    do { t[n++] = (char)('0' + v % 10u); v /= 10u; } while (v);
    int k = 0;
    while (k + n < width) out[k++] = pad;
    for (int i = 0; i < n; i++) out[k++] = t[n - 1 - i];
    return k;
}
static int fmt_hex(char *out, uint32_t v, int upper) {
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    char t[8];
    do { t[n++] = digits[v & 15]; v >>= 4; } while (v);
    for (int i = 0; i < n; i++) out[i] = t[n - 1 - i];
    return n;
}

int cprog_main(void) {
    static const int64_t vals[] = {0, 1, -1, 9, 10, -10, 123456789, -987654321, 2147483647,
                                   -2147483647 - 1, 4294967296LL, 999999999999LL,
                                   9223372036854775807LL, -9223372036854775807LL - 1};
    char line[64];
    for (unsigned i = 0; i < sizeof vals / sizeof vals[0]; i++) {
        int n = fmt_i64(line, vals[i]);
        line[n++] = ' ';
        /* Only the low 32 bits are shown, so -1 prints as 4294967295. */
        n += fmt_u32(line + n, (uint32_t)vals[i], 12, i & 1 ? '0' : ' ');
        line[n++] = ' ';
        n += fmt_hex(line + n, (uint32_t)(vals[i] >> 16), (int)(i & 1));
        line[n] = 0;
        out_str(line);
        out_nl();
    }
    uint64_t f = 1;
    /* 20! is the last factorial that fits in 64 bits. */
    for (uint32_t k = 1; k <= 20; k++) {
        f *= k;
        int n = fmt_u64(line, f);
        line[n] = 0;
        out_str(line);
        out_char(' ');
    }
    out_nl();
    return 0;
}
