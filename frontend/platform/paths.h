// Path text helpers. Paths are NUL-terminated UTF-8 of at most fe_path_max
// bytes including the terminator; "/" separates folders.
#pragma once
#include <cstddef>

constexpr size_t fe_path_max = 2048;

// folder + "/" + name, or folder + name when the folder already ends in "/"
// (an empty folder gives "/" + name). False, with out left empty, when the
// result does not fit: a cut path could name some other file.
bool path_join(char* out, size_t out_size, const char* folder, const char* name);

// The part after the last "/" (the whole path when there is none).
const char* path_basename(const char* path);

// The path up to its last "/": "/x" gives "/", "x.zip" gives "", "/a/b/" gives
// "/a/b". Returns the new length, or -1 (out empty) when the path does not fit.
int path_dirname(const char* path, char* out, size_t out_size);

// The native separator, "/".
const char* path_separator();

// The user's home folder: USERPROFILE when set, else HOME. False when neither
// is set or the folder does not fit.
bool user_profile_dir(char* out, size_t out_size);
