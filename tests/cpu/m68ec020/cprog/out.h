/* Output shared by the 68020 build and the host build of each program: text written
 * to a byte buffer, so both builds can be compared byte for byte. */
#ifndef CPROG_OUT_H
#define CPROG_OUT_H
#include <stdint.h>

#ifdef CPROG_HOST
extern char *cprog_out;
#define OUT_PTR cprog_out
#else
/* The bench reads the text back from this address. */
#define OUT_BASE ((volatile char *)0x00300000)
static volatile char *cprog_cursor = OUT_BASE;
#define OUT_PTR cprog_cursor
#endif

static inline void out_char(char c) { *OUT_PTR++ = c; }
static inline void out_str(const char *s) { while (*s) out_char(*s++); }
static inline void out_hex(uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; i--) out_char("0123456789abcdef"[(v >> (4 * i)) & 15]);
}
static inline void out_u32(uint32_t v) { out_hex(v, 8); out_char(' '); }
static inline void out_u64(uint64_t v) { out_hex(v, 16); out_char(' '); }
static inline void out_nl(void) { out_char('\n'); }

int cprog_main(void);
#endif
