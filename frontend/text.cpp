/*
 * Trims and copies C strings inside buffers the caller owns, allocating nothing.
 */
#include "frontend/text.h"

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
    // One byte stays free for the terminator: with dst_size 4, "abcde" is cut to "abc" and the
    // result is false.
    if (!fits) len = dst_size - 1;
    std::memcpy(dst, src, len);
    dst[len] = '\0';
    return fits;
}
