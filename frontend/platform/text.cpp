#include "frontend/platform/text.h"

#include <cstring>

size_t str_trim(char* text) {
    if (!text) return 0;
    size_t start = 0;
    while (text[start] == ' ' || text[start] == '\t') start++;
    size_t len = std::strlen(text + start);
    if (start > 0) std::memmove(text, text + start, len + 1);
    while (len > 0) {
        char c = text[len - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
        len--;
    }
    text[len] = '\0';
    return len;
}

bool str_copy(char* dst, size_t dst_size, const char* src) {
    if (dst_size == 0) return false;
    if (!src) src = "";
    size_t len = std::strlen(src);
    bool fits = len < dst_size;
    if (!fits) len = dst_size - 1;
    std::memcpy(dst, src, len);
    dst[len] = '\0';
    return fits;
}

static bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* parse_int32(const char* text, int32_t* out) {
    const char* p = text;
    while (is_space(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return nullptr;
    // Accumulate the magnitude with a ceiling just past the 32-bit range.
    const int64_t ceiling = int64_t(INT32_MAX) + 2;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > ceiling) magnitude = ceiling;
    }
    int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = int32_t(v);
    return p;
}

int parse_int32_list(const char* text, int32_t* out, int max) {
    int n = 0;
    const char* p = text;
    while (n < max) {
        const char* end = parse_int32(p, &out[n]);
        if (!end) break;
        n++;
        if (*end != ',') break;
        p = end + 1;
    }
    return n;
}
