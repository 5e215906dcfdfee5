/* Deep recursion with many live registers: LINK/UNLK frames and MOVEM saves. */
#include "out.h"

/* Exercises the call stack with double, nested and mutual recursion, a 200-level chain holding
   live values, and a walk over a tree stored in an array. The results are printed; the tree must
   be filled before tree_sum walks it. */
static uint32_t fib(uint32_t n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static uint32_t ack(uint32_t m, uint32_t n) {
    if (m == 0) return n + 1;
    if (n == 0) return ack(m - 1, 1);
    /* The inner call's result is the outer call's argument, so it must finish first; ack(3, 3)
       ends at 61. */
    return ack(m - 1, ack(m, n - 1));
}

static int is_even(uint32_t n);
static int is_odd(uint32_t n) { return n == 0 ? 0 : is_even(n - 1); }
/* The two functions alternate down to 0, and whichever gets there decides: is_even(501) ends in
   is_odd(0), giving 0. */
static int is_even(uint32_t n) { return n == 0 ? 1 : is_odd(n - 1); }

/* Keeps many values live across the recursive calls. */
static uint32_t busy(uint32_t depth, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (depth == 0) return a ^ b ^ c ^ d;
    uint32_t e = a * 3u + b, f = b ^ (c << 1), g = c + d * 5u, h = d - a;
    uint32_t r = busy(depth - 1, e, f, g, h);
    return r + e - f + g * h + depth;
}

struct node { int left, right; uint32_t value; };
static struct node tree[127];

static uint32_t tree_sum(int i, int depth) {
    if (i < 0) return 0;
    return tree[i].value * (uint32_t)depth + tree_sum(tree[i].left, depth + 1) + tree_sum(tree[i].right, depth + 1);
}

int cprog_main(void) {
    for (uint32_t n = 0; n <= 20; n++) out_u32(fib(n));
    out_nl();
    for (uint32_t m = 0; m <= 2; m++)
        for (uint32_t n = 0; n <= 5; n++) out_u32(ack(m, n));
    out_u32(ack(3, 3));
    out_nl();
    out_u32((uint32_t)is_even(501));
    out_u32((uint32_t)is_odd(777));
    out_u32(busy(200, 1, 2, 3, 4));
    for (int i = 0; i < 127; i++) {
        /* Children of i sit at 2i + 1 and 2i + 2, and -1 marks none: node 62 has 125 and 126, node
           63 is a leaf. */
        tree[i].left = 2 * i + 1 < 127 ? 2 * i + 1 : -1;
        tree[i].right = 2 * i + 2 < 127 ? 2 * i + 2 : -1;
        tree[i].value = (uint32_t)i * 2654435761u;
    }
    out_u32(tree_sum(0, 1));
    out_nl();
    return 0;
}
