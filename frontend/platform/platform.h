// The few operating-system services the path, file and log helpers rest on.
// Paths are UTF-8 and passed to the system as they are; "/" is the only
// separator (a backslash is an ordinary character in a file name here).
#pragma once
#include <cstddef>
#include <cstdio>

// What a path names: nothing (or something we may not look at), a folder,
// a regular file, or another kind of node (device, pipe, socket).
enum class plat_node { none, folder, file, other };

// For none, `why` (when given) gets the system's reason: ENOENT or ENOTDIR
// when nothing is there, another one (EACCES for a folder on the way that
// may not be entered) when the system would not look; 0 otherwise.
plat_node plat_node_kind(const char* path, int* why = nullptr);

// The error number of a path that names something other than a regular file
// or a folder (a pipe, a device, a socket): the system has none of its own
// for it, and ENXIO, which opening one gives, reads "No such device or
// address". plat_error_text gives "Not a regular file".
constexpr int plat_error_not_regular = 0x10000;

// Opens a file with a C mode text ("r", "w", "a", each with "+", "b" and,
// for "w", "x": the file must not exist yet). Only a regular file opens:
// opening a pipe or a device would block or never end; errno is then
// plat_error_not_regular.
FILE* plat_fopen(const char* path, const char* mode);

// Flushes the stream's buffer and the file's data to the disk. False on any failure.
bool plat_flush_to_disk(FILE* f);

// Creates one folder; an existing folder counts as success.
bool plat_make_dir(const char* path);

// Whether files can be made in an existing folder; when not, the system's
// reason (such as "Read-only file system") goes into `why`.
bool plat_dir_writable(const char* path, char* why, size_t why_size);

// Moves a file over another, replacing it in one step.
bool plat_move_replace(const char* from, const char* to);

// Makes a completed move survive a crash by syncing the folder that holds
// the path. Best effort: some file systems cannot sync a folder.
void plat_sync_parent(const char* path);

bool plat_remove(const char* path);

// This process's id, for names no other copy of the program uses at once.
unsigned long plat_process_id();

// Calls visit(name, is_dir, user) for each entry of a folder that a listing
// shows: not ".", "..", dot files (hidden here), nor anything that is neither
// a regular file nor a folder once links are followed. False when the folder
// cannot be read.
bool plat_enumerate(const char* folder, void (*visit)(const char* name, bool is_dir, void* user),
                    void* user);

// The path with every symbolic link, "." and ".." resolved, as the system
// resolves it; the path must exist. False when it cannot be resolved or does not fit.
bool plat_real_path(const char* path, char* out, size_t size);

// The current working folder, absolute. False when it cannot be told or does not fit.
bool plat_current_dir(char* out, size_t size);

// The system's reason for an error number ("Read-only file system", ...), and
// "Not a regular file" for plat_error_not_regular.
const char* plat_error_text(int error_number);

// An environment variable, or null when it is unset.
const char* plat_getenv(const char* name);

// The local wall-clock time as "%H:%M:%S" into a buffer of at least 9 bytes.
void plat_local_time_hms(char* out, size_t size);
