// Small in-place text helpers.
#pragma once
#include <cstddef>

// Removes leading spaces and tabs and trailing spaces, tabs, carriage returns
// and line feeds, in place. Returns the new length.
size_t str_trim(char* text);

// Copies src into dst of dst_size bytes, cutting it to fit; always terminates
// when dst_size > 0. Returns true when nothing was cut.
bool str_copy(char* dst, size_t dst_size, const char* src);
