// The ROM set "vashmere": checking that an archive is exactly the expected set of
// 27 files (from its directory alone), and assembling the seven ROM regions from
// it as the board's buses see them.
//
// Files are found by their name without folder and without regard to ASCII letter
// case; when several entries match, the first in directory order is the one used.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "board/rom_regions.h"
#include "board/zip_archive.h"

// One expected file of the set.
struct rom_entry {
    const char* name;  // file name inside the archive, without folder
    uint32_t size;     // exact size in bytes
    uint32_t crc32;    // standard ZIP CRC-32 of the file's bytes
};

// A file that belongs to another set and not to this one.
struct rom_marker {
    const char* file;
    const char* description;  // that set's name as the message gives it
};

constexpr size_t rom_set_file_count = 27;
constexpr size_t rom_set_marker_count = 3;
// Row order is the order of the check's lists and of the assembly's reads.
extern const std::array<rom_entry, rom_set_file_count> rom_set_files;
// Tried in order when the fourth program file (row 3) is absent.
extern const std::array<rom_marker, rom_set_marker_count> rom_set_markers;

// Index of the first entry, in directory order, whose name without folder equals
// `name` regardless of ASCII case; -1 when there is none. The folder part ends at
// the last slash; a name without a slash loses everything up to its last backslash.
int zip_find_entry(const zip_archive& archive, const char* name);

// The name an entry is compared by (see zip_find_entry).
std::string rom_entry_base_name(const std::string& entry_name);

// An open archive and the error text its reads report into.
struct rom_reader {
    zip_archive& archive;
    std::string& error;
};

// Reads the set's file `name` into `bytes` (replacing its contents). True only when
// the entry exists, decompresses, and its data has the table's size and CRC-32;
// otherwise the error text becomes "<name>: read error or CRC mismatch.". The
// entry's declared size is compared with the table's before anything is extracted.
bool rom_read_entry(rom_reader& reader, const char* name, std::vector<uint8_t>& bytes);
// The same straight into out[0, size), where size must be the table's size of
// the file; on false, out may hold part of the data.
bool rom_read_entry(rom_reader& reader, const char* name, uint8_t* out, size_t size);

// True when the archive at `path` (UTF-8, may be null) holds the whole set with
// the right sizes and CRC-32s; otherwise replaces `error` with what is wrong.
// Nothing is decompressed. `error` is untouched on success.
bool rom_set_check(const char* path, std::string& error);

// The check, then the assembly of every region of `regions`. On false, `error`
// names the failure and the regions are half built (the regions before the
// failed file whole, the one it belongs to zeros but for the files placed
// before it, the later ones as they were): discard them.
bool rom_set_load(const char* path, rom_regions& regions, std::string& error);

// The same two on an archive held in memory, which must stay unchanged until
// they return; `name` stands for the path in the messages.
bool rom_set_check(std::span<const uint8_t> archive, const char* name, std::string& error);
bool rom_set_load(std::span<const uint8_t> archive, const char* name, rom_regions& regions, std::string& error);

// The check and the assembly of a file with a caller-supplied (text, size)
// buffer, filled as copy_error_text does on failure.
bool rom_set_check(const char* path, char* error, size_t error_size);
bool rom_set_load(const char* path, rom_regions& regions, char* error, size_t error_size);

// Copies `text` into buf[size] with a terminating NUL. A text that does not fit is
// cut before the code point that would overflow, never inside a UTF-8 sequence.
void copy_error_text(const std::string& text, char* buf, size_t size);
