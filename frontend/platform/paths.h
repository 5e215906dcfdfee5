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

// Whether the path starts at the root ("/...").
bool path_is_absolute(const char* path);

// The path as an absolute one: a relative path is taken from the current
// folder, "." steps are dropped and a ".." goes up as the file system goes
// up (from a symbolic link to the parent of its target, so the path names
// the file the system would open). Steps without a ".." after them keep the
// names the user gave, links included. A path remembered for a later run
// must not depend on the folder the program started in. False, with out
// empty, when the path is empty, the current folder cannot be told, or the
// result does not fit.
bool path_make_absolute(const char* path, char* out, size_t out_size);

// The native separator, "/".
const char* path_separator();

// The user's home folder: USERPROFILE when set, else HOME. A value that is
// empty or not absolute counts as unset (a relative home would move with the
// current folder). False when neither is set or the folder does not fit.
bool user_profile_dir(char* out, size_t out_size);

// The per-user data folder of an organisation and application:
// XDG_DATA_HOME/org/app, or HOME/.local/share/org/app when XDG_DATA_HOME is
// unset, empty or relative, as the base-directory convention says. Not
// created here. False when neither gives an absolute folder or it does not fit.
bool user_data_dir(const char* org, const char* app, char* out, size_t out_size);

// A path made to fit max_bytes (UTF-8, never cut inside a character) for a
// message: kept whole when it fits, else its start and its end with "..."
// between, so the file name at its end is never lost.
void path_elide_middle(const char* path, size_t max_bytes, char* out, size_t out_size);
