/*
 * Trims, copies, formats and parses short texts held in caller-owned buffers. The cutting
 * functions share one result, true when the whole text fitted, and end what they write with a
 * terminator if the buffer has any room. format_marked passes its arguments to vformat_marked,
 * which leaves the cutting to str_copy_marked; parse_int32_list steps through its text by the end
 * pointer that parse_int32 returns.
 */
#include "frontend/platform/text.h"

#include <cstdio>
#include <cstring>
#include <string>

size_t str_trim(char* text) {
    if (!text) return 0;
    size_t start = 0;
    while (text[start] == ' ' || text[start] == '\t') start++;
    size_t len = std::strlen(text + start);
    // The two ranges overlap, hence memmove; the extra byte brings the terminator along.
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

bool str_copy_marked(char* dst, size_t dst_size, const char* src) {
    if (dst_size == 0) return false;
    if (!src) src = "";
    const size_t len = std::strlen(src);
    if (len < dst_size) {
        std::memcpy(dst, src, len + 1);
        return true;
    }
    const size_t mark = sizeof text_cut_mark - 1;
    if (dst_size <= mark) {  // no room for any of the text: as much of the mark as fits
        str_copy(dst, dst_size, text_cut_mark);
        return false;
    }
    // The mark takes 9 bytes and the terminator 1, so a dst_size of 16 keeps at most 6 bytes of
    // src, fewer if byte 6 falls inside a character.
    size_t keep = dst_size - 1 - mark;
    // Never inside a character, nor with a blank before the mark.
    while (keep > 0 && (static_cast<unsigned char>(src[keep]) & 0xC0) == 0x80) keep--;
    while (keep > 0 && (src[keep - 1] == ' ' || src[keep - 1] == '\n')) keep--;
    std::memcpy(dst, src, keep);
    std::memcpy(dst + keep, text_cut_mark, mark + 1);
    return false;
}

bool vformat_marked(char* dst, size_t dst_size, const char* format, va_list args) {
    if (dst_size == 0) return false;
    va_list again;
    // The first vsnprintf uses up args, so the copy for a second pass has to be made before it.
    va_copy(again, args);
    const int n = std::vsnprintf(dst, dst_size, format, args);
    bool whole = n >= 0 && size_t(n) < dst_size;
    if (n >= 0 && !whole) {
        // Formatted whole once more, then cut with the mark.
        std::string full(size_t(n) + 1, '\0');
        std::vsnprintf(full.data(), full.size(), format, again);
        str_copy_marked(dst, dst_size, full.c_str());
    } else if (n < 0) {
        dst[0] = '\0';
    }
    va_end(again);
    return whole;
}

bool format_marked(char* dst, size_t dst_size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool whole = vformat_marked(dst, dst_size, format, args);
    va_end(args);
    return whole;
}

static bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* parse_int32(const char* text, int32_t* out) {
    const char* p = text;
    while (is_space(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // A sign must be followed directly by a digit: "- 5" is refused. out is not written in that
    // case.
    if (*p < '0' || *p > '9') return nullptr;
    // Accumulate the magnitude with a ceiling just past the 32-bit range.
    const int64_t ceiling = int64_t(INT32_MAX) + 2;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        magnitude = magnitude * 10 + (*p - '0');
        // Clamping after each digit keeps the next multiplication within 64 bits however long the
        // number is. The ceiling, 2147483649, is beyond both limits, so "-2147483648" comes
        // through exact while "-3000000000" is held at -2147483649 and then raised to INT32_MIN.
        if (magnitude > ceiling) magnitude = ceiling;
    }
    int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = int32_t(v);
    return p;
}

// For "1, 2,x" the blank before 2 is skipped, x yields no number, and 2 is returned. Entries of
// out past the returned count are left as they were.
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
