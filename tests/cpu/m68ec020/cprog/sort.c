/* Quicksort, merge sort and insertion sort on pseudo-random arrays, then binary search. */
#include "out.h"

/* Sorts three copies of one generated array with three algorithms, checks that they agree element
   by element, then probes the sorted result by binary search. Bounds named lo and hi are inclusive
   throughout. */
#define N 600
static int32_t a[N], b[N], c[N], tmp[N];

static void quick(int32_t *v, int lo, int hi) {
    while (lo < hi) {
        int32_t pivot = v[lo + (hi - lo) / 2];
        int i = lo, j = hi;
        while (i <= j) {
            while (v[i] < pivot) i++;
            while (v[j] > pivot) j--;
            if (i <= j) { int32_t t = v[i]; v[i] = v[j]; v[j] = t; i++; j--; }
        }
        /* Recursing into the shorter part and looping on the longer keeps the depth near log2 of
           the length, about 10 for 600 elements. */
        if (j - lo < hi - i) { quick(v, lo, j); lo = i; }
        else { quick(v, i, hi); hi = j; }
    }
}
/* tmp is shared by all calls and indexed like v, so hi must stay below N. Ties take the left
   element, which keeps equal values in order. */
static void merge(int32_t *v, int lo, int hi) {
    if (hi - lo < 1) return;
    int mid = (lo + hi) / 2;
    merge(v, lo, mid);
    merge(v, mid + 1, hi);
    int i = lo, j = mid + 1, k = lo;
    while (i <= mid && j <= hi) tmp[k++] = v[i] <= v[j] ? v[i++] : v[j++];
    while (i <= mid) tmp[k++] = v[i++];
    while (j <= hi) tmp[k++] = v[j++];
    for (k = lo; k <= hi; k++) v[k] = tmp[k];
}
static void insertion(int32_t *v, int n) {
    for (int i = 1; i < n; i++) {
        int32_t x = v[i];
        int j = i - 1;
        while (j >= 0 && v[j] > x) { v[j + 1] = v[j]; j--; }
        v[j + 1] = x;
    }
}
static int find(const int32_t *v, int n, int32_t key) {
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (v[mid] == key) return mid;
        if (v[mid] < key) lo = mid + 1; else hi = mid - 1;
    }
    return -1;
}

int cprog_main(void) {
    uint32_t s = 2024;
    for (int i = 0; i < N; i++) {
        s = s * 1103515245u + 12345u;
        /* s >> 8 is at most 2^24 - 1, so values run from -8388608 to 8388607. */
        a[i] = b[i] = c[i] = (int32_t)(s >> 8) - (1 << 23);
    }
    quick(a, 0, N - 1);
    merge(b, 0, N - 1);
    insertion(c, N);
    int same = 1;
    for (int i = 0; i < N; i++) same &= a[i] == b[i] && b[i] == c[i];
    out_u32((uint32_t)same);
    for (int i = 0; i < N; i += 37) out_u32((uint32_t)a[i]);
    out_nl();
    int found = 0;
    /* The 120 keys come from the sorted data itself, so each should be found. */
    for (int i = 0; i < N; i += 5) found += find(a, N, c[i]) >= 0;
    out_u32((uint32_t)found);
    out_u32((uint32_t)find(a, N, 12345));
    out_nl();
    return 0;
}
