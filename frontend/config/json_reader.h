// A small strict JSON reader: just what a game profile needs. The cursor
// keeps the first error; once it is set, later reads do nothing useful.
#pragma once
#include <cstddef>

struct json_cursor {
    const char* pos;
    const char* end;
    bool error;
    char message[160];
    const char* error_pos;  // where the first error was found
};

json_cursor json_begin(const char* text, size_t length);

// Sets the error flag with a message, unless an error is already set. Returns false.
bool json_fail(json_cursor* c, const char* message);

void json_skip_space(json_cursor* c);

// True when the next character is ch; it is then consumed.
bool json_accept(json_cursor* c, char ch);

// Reads one string at the position into buffer (capacity counts the NUL;
// what does not fit is read and dropped). With no buffer the string is only
// skipped. Escapes: \n \t \r, \uXXXX (the character when below 128, else
// "?"), any other escaped character stands for itself.
bool json_read_string(json_cursor* c, char* buffer, size_t capacity);

// Reads a number: optional sign, digits, fraction and exponent. NaN,
// infinities and hexadecimal forms are refused ("expected a number"), as is
// a value too large for a double.
bool json_read_number(json_cursor* c, double* out);

// Reads true, false or null: *out is 1, 0 or -1. Anything else: "expected true or false".
bool json_read_bool_or_null(json_cursor* c, int* out);

// Skips one value of any kind; containers may nest at most 32 levels below depth.
bool json_skip_value(json_cursor* c, int depth);

// 1 + the line feeds before the position.
int json_line_of(const char* text, const char* position);
