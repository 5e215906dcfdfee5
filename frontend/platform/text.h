// Small in-place text helpers.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Removes leading spaces and tabs and trailing spaces, tabs, carriage returns
// and line feeds, in place. Returns the new length.
size_t str_trim(char* text);

// Copies src into dst of dst_size bytes, cutting it to fit; always terminates
// when dst_size > 0. Returns true when nothing was cut.
bool str_copy(char* dst, size_t dst_size, const char* src);

// What a text cut to fit its buffer (a toast, a question, an error box, a
// reason) ends with, so that nobody takes its last words for the whole.
constexpr char text_cut_mark[] = "... (cut)";

// As str_copy, except that a text which does not fit keeps its longest start
// (whole UTF-8 characters) that leaves room for text_cut_mark, and ends with
// the mark. Returns true when nothing was cut.
bool str_copy_marked(char* dst, size_t dst_size, const char* src);

// Formats into dst as vsnprintf does, cutting as str_copy_marked does.
// Returns true when nothing was cut.
bool vformat_marked(char* dst, size_t dst_size, const char* format, va_list args);
bool format_marked(char* dst, size_t dst_size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Formats into dst as vsnprintf does, keeping the format's own words: a text
// that does not fit has its longest "%s" arguments (the names in it: a file,
// a device) shortened in their middle, with "...", down to
// fitted_argument_min bytes each, before anything else (of names as long as
// each other, the first in the text gives way first); only what still does
// not fit (or a format of arguments alone, which has no words of its own) is
// cut as str_copy_marked cuts. Returns true when nothing was shortened or cut.
constexpr size_t fitted_argument_min = 16;
bool vformat_fitted(char* dst, size_t dst_size, const char* format, va_list args);
bool format_fitted(char* dst, size_t dst_size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Reads a decimal integer saturated to 32 bits, as "%d" would without its
// overflow: leading white space and a sign are taken. Returns the end of the
// number, or null when there are no digits.
const char* parse_int32(const char* text, int32_t* out);

// Reads up to max numbers as "%d,%d,..." does: white space may precede each
// number, a comma must follow it directly. Returns how many were read.
int parse_int32_list(const char* text, int32_t* out, int max);
