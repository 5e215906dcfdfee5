// Fitting one line of interface text into a width: a smaller size down to a
// floor, or a shorter text with "..." where the cut is (at the end, or in the
// middle so a path keeps its start and its file name). Texts are UTF-8 and
// never cut inside a character.
#pragma once
#include <cstddef>

// The text itself when it is at most max_width wide at the size, else the
// longest start of it followed by "..." that is (just "..." at worst).
void text_elide_end(const char* text, int size, int max_width, char* out, size_t out_size);

// As text_elide_end, keeping the start and the end and putting "..." between.
void text_elide_middle(const char* text, int size, int max_width, char* out, size_t out_size);

// The largest size from `size` down to `min_size` at which the text is at
// most max_width wide (min_size when none is).
int text_fit_size(const char* text, int size, int min_size, int max_width);

// Lays a text out in lines at most max_width wide, breaking at spaces (a
// word wider than a line is cut where the line is full); "\n" ends a line. Writes each line's
// start and length (spaces at a break belong to no line) and returns how many
// there are, at most max_lines.
struct text_line {
    size_t start, length;
};
int text_wrap(const char* text, int size, int max_width, text_line* lines, int max_lines);
