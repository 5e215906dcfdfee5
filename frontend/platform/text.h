// Small in-place text helpers.
#pragma once
#include <cstddef>
#include <cstdint>

// Removes leading spaces and tabs and trailing spaces, tabs, carriage returns
// and line feeds, in place. Returns the new length.
size_t str_trim(char* text);

// Copies src into dst of dst_size bytes, cutting it to fit; always terminates
// when dst_size > 0. Returns true when nothing was cut.
bool str_copy(char* dst, size_t dst_size, const char* src);

// Reads a decimal integer saturated to 32 bits, as "%d" would without its
// overflow: leading white space and a sign are taken. Returns the end of the
// number, or null when there are no digits.
const char* parse_int32(const char* text, int32_t* out);

// Reads up to max numbers as "%d,%d,..." does: white space may precede each
// number, a comma must follow it directly. Returns how many were read.
int parse_int32_list(const char* text, int32_t* out, int max);
