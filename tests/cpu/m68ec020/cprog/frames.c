/* Local arrays of every frame size, indexed by variables: below the frame pointer a
 * small array sits within a byte displacement, a larger one needs a word and a
 * frame of more than 32 KB a long one, so an unoptimised build addresses them with
 * the brief index format and with the full format's negative word and long base
 * displacements. Pointers into the middle of arrays walk them with negative indexes,
 * and tables of pointers give the compiler a chance at memory-indirect forms. */
#include "out.h"

static uint32_t mix32(uint32_t h, uint32_t v) {
    h ^= v;
    h *= 0x01000193u;
    return h ^ (h >> 15);
}

/* A byte and a word index register, sign-extended when used as an index. */
static uint32_t small_frame(int n) {
    int8_t bytes[12];
    int16_t words[12];
    int32_t longs[12];
    for (int i = 0; i < 12; i++) {
        bytes[i] = (int8_t)(i * 37 - n);
        words[i] = (int16_t)(i * -1111 + n);
        longs[i] = bytes[i] * words[i];
    }
    uint32_t h = 0;
    for (short k = 11; k >= 0; k--) h = mix32(h, (uint32_t)(longs[k] + bytes[11 - k] - words[k]));
    return h;
}

/* 300 bytes of locals: the arrays lie beyond a byte displacement from the frame. */
static uint32_t word_frame(int n) {
    uint8_t text[160];
    uint16_t counts[64];
    for (int i = 0; i < 64; i++) counts[i] = 0;
    for (int i = 0; i < 160; i++) text[i] = (uint8_t)((i * 7 + n) ^ (i >> 2));
    for (int i = 0; i < 160; i++) counts[text[i] & 63] += (uint16_t)(i + 1);
    uint32_t h = 0;
    for (int i = 63; i >= 0; i--) h = mix32(h, counts[i] ^ text[(i * 5) % 160]);
    return h;
}

/* More than 32 KB of locals: long base displacements. */
static uint32_t long_frame(int n) {
    int32_t table[9000];
    int16_t marks[600];
    for (int i = 0; i < 9000; i++) table[i] = (int32_t)((uint32_t)i * 2654435761u) >> (i & 7);
    for (int i = 0; i < 600; i++) marks[i] = (int16_t)(table[i * 15 + n] >> 16);
    uint32_t h = 0;
    for (int i = 0; i < 600; i += 7) h = mix32(h, (uint32_t)marks[i] + (uint32_t)table[8999 - i]);
    return h;
}

/* A pointer into the middle of each array, read at negative and positive offsets. */
static uint32_t centred(int n) {
    int32_t values[41];
    int16_t halves[41];
    for (int i = 0; i < 41; i++) {
        values[i] = (i - 20) * (i - 20) * (n + 3) - 400;
        halves[i] = (int16_t)(values[i] / 3);
    }
    const int32_t *v = &values[20];
    const int16_t *hv = &halves[20];
    uint32_t h = 0;
    for (int k = -20; k <= 20; k++) h = mix32(h, (uint32_t)(v[k] - v[-k] + hv[k] * k));
    return h;
}

/* Rows reached through a table of pointers, on the stack and in static memory. */
static int32_t grid_a[5][6], grid_b[5][6];
static int32_t *const static_rows[5] = {grid_b[0], grid_b[1], grid_b[2], grid_b[3], grid_b[4]};

static uint32_t pointer_tables(int n) {
    int32_t *rows[5];
    for (int r = 0; r < 5; r++) {
        rows[r] = grid_a[r];
        for (int c = 0; c < 6; c++) {
            grid_a[r][c] = r * 10 + c - n;
            grid_b[r][c] = (r + 1) * (c - 3);
        }
    }
    uint32_t h = 0;
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 6; c++) h = mix32(h, (uint32_t)(rows[r][c] * static_rows[4 - r][5 - c]));
    return h;
}

struct cell {
    int16_t x, y;
    uint32_t tag;
};

/* An array of structures in the frame: scaled index plus a field offset. */
static uint32_t struct_frame(int n) {
    struct cell cells[48];
    for (int i = 0; i < 48; i++) {
        cells[i].x = (int16_t)(i - 24);
        cells[i].y = (int16_t)(n - i * 3);
        cells[i].tag = (uint32_t)i * 0x9E3779B9u;
    }
    uint32_t h = 0;
    for (int i = 47; i >= 0; i -= 3) h = mix32(h, cells[i].tag + (uint32_t)(cells[47 - i].x * cells[i].y));
    return h;
}

int cprog_main(void) {
    uint32_t all = 0;
    for (int n = 0; n < 3; n++) {
        const uint32_t r[6] = {small_frame(n), word_frame(n), long_frame(n),
                               centred(n),     pointer_tables(n), struct_frame(n)};
        for (int i = 0; i < 6; i++) {
            out_u32(r[i]);
            all = mix32(all, r[i]);
        }
        out_nl();
    }
    return (int)(all & 0x7FFFFFFF);
}
