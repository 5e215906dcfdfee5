/* CRC-32 (table and bitwise), FNV-1a and a rolling hash over a generated buffer. */
#include "out.h"

/* Generates 4096 bytes and prints several checksums of them. The two CRC routines compute the same
   function in different ways, so their results over the buffer agree. The table must be filled by
   make_table before crc_table is called. */
static uint32_t table[256];
static uint8_t data[4096];

static void make_table(void) {
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        /* Each entry is the effect of eight single-bit steps on one byte, which lets crc_table
           take a byte per lookup. */
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
}
static uint32_t crc_table(const uint8_t *p, uint32_t n) {
    uint32_t c = 0xFFFFFFFFu;
    while (n--) c = table[(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
static uint32_t crc_bits(const uint8_t *p, uint32_t n) {
    uint32_t c = 0xFFFFFFFFu;
    while (n--) {
        c ^= *p++;
        /* 0u - (c & 1) is all ones or zero, so the polynomial is applied without a branch. */
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}
static uint32_t fnv1a(const uint8_t *p, uint32_t n) {
    uint32_t h = 0x811C9DC5u;
    while (n--) { h ^= *p++; h *= 16777619u; }
    return h;
}
static uint64_t fnv1a64(const uint8_t *p, uint32_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    while (n--) { h ^= *p++; h *= 0x100000001B3ull; }
    return h;
}

int cprog_main(void) {
    make_table();
    uint32_t s = 7;
    for (int i = 0; i < 4096; i++) { s = s * 1664525u + 1013904223u; data[i] = (uint8_t)(s >> 24); }
    /* The standard check input for CRC-32; the expected result is cbf43926. */
    out_u32(crc_table((const uint8_t *)"123456789", 9));
    out_u32(crc_table(data, 4096));
    out_u32(crc_bits(data, 4096));
    out_u32(fnv1a(data, 4096));
    out_u64(fnv1a64(data, 4096));
    out_nl();
    uint32_t roll = 0;
    for (int i = 0; i < 4096; i++) roll = (roll << 5 | roll >> 27) ^ data[i];
    out_u32(roll);
    out_nl();
    return (int)(crc_table(data, 100) & 0xFF);
}
