/* Double-precision arithmetic through libgcc's soft-float routines; results compared as bits. */
#include "out.h"

static uint64_t bits(double d) {
    union { double d; uint64_t u; } x;
    x.d = d;
    return x.u;
}

static double my_sqrt(double x) {
    if (x <= 0) return 0;
    double r = x > 1 ? x / 2 : 1;
    for (int i = 0; i < 60; i++) r = 0.5 * (r + x / r);
    return r;
}

int cprog_main(void) {
    double acc = 0.0, prod = 1.0;
    for (int i = 1; i <= 200; i++) {
        double x = (double)i / 7.0;
        acc += x * x - 1.0 / (double)i;
        prod *= 1.0 + 1.0 / (double)(i * i);
    }
    out_u64(bits(acc));
    out_u64(bits(prod));
    out_nl();
    for (int i = 0; i < 20; i++) {
        double v = (double)(i * 37 - 300) * 0.125;
        out_u64(bits(my_sqrt(v < 0 ? -v : v)));
        out_u32((uint32_t)(int32_t)(v * 3.5));
        out_u32((uint32_t)(v > 1.5));
        if (i % 4 == 3) out_nl();
    }
    double pi = 0.0;
    for (int k = 0; k < 500; k++) pi += (k & 1 ? -4.0 : 4.0) / (2.0 * k + 1.0);
    out_u64(bits(pi));
    out_u32((uint32_t)(int32_t)(pi * 1000000.0));
    out_nl();
    return 0;
}
