// File and folder helpers: whole-file reads, the atomic rewrite used for every
// file the frontend replaces, folder creation and folder listings. Failures
// come back as the result (false, null, -1); the callers decide what to say.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct dir_entry {
    char name[512];  // UTF-8
    int is_dir;      // 1 for a folder
};

// Opens a file by its UTF-8 path with a C mode text (at most 8 characters).
// Only regular files open: reading a pipe or a device could block forever.
// On failure errno holds the system's reason (EISDIR for a folder).
FILE* fopen_utf8(const char* path, const char* mode);

// Reads a whole file into a malloc'ed buffer one byte longer than the file,
// NUL-terminated; *size gets the length without the terminator. Null, with
// errno holding the reason, when the file cannot be opened or read whole, or
// memory runs out. Free with free().
unsigned char* read_file(const char* path, size_t* size);

// The size of a file without reading it (a file far over what the caller reads
// is then never read into memory). False, with errno the reason, when it
// cannot be opened.
bool file_size_of(const char* path, uint64_t* size);

// Writes data to a temporary file of this write's own beside the path
// ("<name>.<process id>-<serial>.tmp", created only where no file of that name
// is), flushes it to the disk, then moves it over the path, so the target is
// either the old file or the complete new one, and no other write (of this
// program or another copy of it) is ever renamed into place by this one. A
// target that exists and is not a regular file (a folder, a pipe, a device)
// is refused. On failure the temporary file is removed, errno holds the
// system's reason (plat_error_not_regular for a pipe or device), and err,
// when given, receives what failed.
bool write_file_atomic(const char* path, const void* data, size_t size, char* err = nullptr,
                       size_t err_size = 0);
// Called by write_file_atomic once its temporary file is written and closed, just
// before it is moved into place (null: nothing). Tests hold a write there while
// another runs whole.
void write_file_atomic_before_move(void (*hook)(const char* temporary, void* user), void* user);

bool file_exists(const char* path);  // exists and is not a folder
bool dir_exists(const char* path);   // exists and is a folder

// Whether the system says nothing is at the path (ENOENT, or ENOTDIR for a
// file on the way). A path it will not look at (a folder on the way that may
// not be entered) may well exist: that is not missing, and `why`, when given,
// gets the system's reason (0 when the path names something).
bool path_missing(const char* path, int* why = nullptr);

// Whether an error number says nothing is there (ENOENT, or ENOTDIR for a
// file on the way), as opposed to the system refusing to look or to open.
bool error_means_missing(int why);

// Whether a place of a search holds a file at `candidate`. One passed over
// for anything but nothing being there (a folder on the way that may not be
// entered, a loop of links, a folder of the file's name) is logged as
// "<search> search passed over <candidate>: <reason>", so that "none found"
// is not all the user learns of it. A path through a file where a folder
// should be holds nothing, as one through a folder that is not there.
bool search_place_holds(const char* candidate, const char* search);

// Creates a folder and its missing parents. True when the folder exists
// afterwards. Otherwise errno holds the system's reason for the first step
// that failed (the parent that could not be made, not the folders below it
// that then could not be either), and `failed`, when given, that step's path.
bool make_dirs(const char* path, char* failed = nullptr, size_t failed_size = 0);

// Makes the folder of a file about to be written when it is not there (a
// subfolder of the data folder that could not be made at start, or was
// removed since). False, with errno the reason of the step that failed, when
// it cannot be had: a write into it would only say the folder is missing.
bool make_parent_dirs(const char* path);

// Folders before files; within each, names compared without regard to case.
int dir_entry_compare(const dir_entry* a, const dir_entry* b);

// The visible entries of a folder (no ".", "..", dot files, nor special files),
// sorted with dir_entry_compare, in a malloc'ed array (free with free()).
// Returns the count, or -1 (errno the reason) when the folder cannot be read.
int list_dir(const char* folder, dir_entry** entries);

// The places the ROM browser offers as roots: "/" and the home folder.
int list_drives(dir_entry** entries);
