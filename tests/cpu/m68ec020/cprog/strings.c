/* String and memory routines written out in C, and the library calls GCC makes itself. */
#include "out.h"

/* Puts one text through hand-written string routines: it is copied into buf, measured, split into
   words that are sorted and printed, then reversed. buf is then refilled with byte values and
   hashed after two overlapping moves. */
static uint32_t my_strlen(const char *s) { const char *p = s; while (*p) p++; return (uint32_t)(p - s); }
static char *my_strcpy(char *d, const char *s) { char *r = d; while ((*d++ = *s++)) {} return r; }
static int my_strcmp(const char *a, const char *b) {
    while (*a && *a == *b) { a++; b++; }
    return (int)(unsigned char)*a - (int)(unsigned char)*b;
}
static void my_reverse(char *s) {
    uint32_t n = my_strlen(s);
    /* For an empty string n / 2 is 0, so the wrapped n - 1 never becomes an index. */
    for (uint32_t i = 0; i < n / 2; i++) { char t = s[i]; s[i] = s[n - 1 - i]; s[n - 1 - i] = t; }
}
/* The copy direction depends on which pointer is lower, so overlapping source bytes are read
   before they are overwritten. */
static void my_memmove(void *dst, const void *src, uint32_t n) {
    unsigned char *d = dst; const unsigned char *s = src;
    if (d < s) { for (uint32_t i = 0; i < n; i++) d[i] = s[i]; }
    else { while (n--) d[n] = s[n]; }
}

static char buf[256];
static char words[16][24];

int cprog_main(void) {
    const char *text = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu";
    my_strcpy(buf, text);
    out_u32(my_strlen(buf));
    int n = 0, k = 0;
    /* The terminator closes a word just as a space does before the loop ends, so the last of the
       12 words is counted too. */
    for (const char *p = buf;; p++) {
        if (*p == ' ' || *p == 0) {
            words[n][k] = 0;
            n++;
            k = 0;
            if (*p == 0) break;
        } else if (k < 23) {
            words[n][k++] = *p;
        }
    }
    out_u32((uint32_t)n);
    out_nl();
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (my_strcmp(words[i], words[j]) > 0) {
                char t[24];
                my_strcpy(t, words[i]);
                my_strcpy(words[i], words[j]);
                my_strcpy(words[j], t);
            }
    for (int i = 0; i < n; i++) { out_str(words[i]); out_char(','); }
    out_nl();
    my_reverse(buf);
    out_str(buf);
    out_nl();
    for (int i = 0; i < 256; i++) buf[i] = (char)i;
    /* Needs the downward copy: buf[202] becomes 199, while buf[203] keeps 203. */
    my_memmove(buf + 3, buf, 200);
    my_memmove(buf + 50, buf + 60, 100);
    uint32_t h = 0;
    for (int i = 0; i < 256; i++) h = h * 33u + (unsigned char)buf[i];
    out_u32(h);
    out_nl();
    return 0;
}
