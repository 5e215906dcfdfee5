// An in-memory key/value store for settings.ini. It keeps every entry of the
// file, known to the program or not, in the order it was first added, so a
// rewrite keeps what the program does not use. Keys are (section, key) pairs
// compared exactly.
#pragma once
#include <cstddef>
#include <cstdint>

// The sizes of an entry's texts, terminator included: a longer section, key
// or value is cut to fit.
constexpr size_t ini_section_size = 48;
constexpr size_t ini_key_size = 64;
constexpr size_t ini_value_size = 2048;

struct ini_entry {
    char section[ini_section_size];  // NUL-terminated, cut to fit
    char key[ini_key_size];
    // NUL-terminated, cut to ini_value_size - 1 characters, in a block of
    // its own that the store owns: a store holds each value at its length,
    // not in room for the longest one.
    char* value;
    uint32_t hash;  // of section and key, to skip most comparisons
};

struct ini_store {
    ini_entry* entries = nullptr;
    int count = 0;
    int capacity = 0;
    // Lines of the text read that the store does not hold as they stand: no
    // "=" and no section, a NUL inside, an empty key, a name or value cut to
    // fit, a header with no usable name ("[]", "[ ]", "[audio" without its "]") and
    // every entry after one up to the next header, past the entry limit. A
    // rewrite would lose them (the settings add the values they cannot read).
    int lost_lines = 0;
    // The file exists but was not read (it could not be, or it is over the
    // size limit): what it holds is the user's, so it is never written over
    // while the program runs.
    bool leave_file = false;
};

// Limits that keep a hostile file from taking the program's time or memory:
// a real settings.ini is a few kilobytes.
constexpr size_t ini_max_file_size = 1 << 20;
constexpr int ini_max_entries = 4096;

// What the read of a settings file found.
enum class ini_file { read, missing, unreadable, too_large };

// Parses a whole file into the store (a repeated pair replaces the earlier
// value in place). A file over the size limit is not read at all; for one that
// cannot be read, *error_number (when given) gets the system's reason.
ini_file ini_load_file(ini_store* store, const char* path, int* error_number);

// ini_load_file, true when the file was read.
bool ini_load(ini_store* store, const char* path);

// Parses text, as ini_load does with a file's contents.
void ini_parse(ini_store* store, const char* text, size_t size);

// The value, or null when the pair is absent.
const char* ini_get(const ini_store* store, const char* section, const char* key);

// A text read as an integer in automatic base (decimal, "0x" hexadecimal,
// leading 0 octal) from its start, trailing text ignored, saturated to 32
// bits. False (out unchanged) when no digits can be read.
bool ini_parse_int(const char* text, int32_t* out);

// The value read as an integer in automatic base (decimal, "0x" hexadecimal,
// leading 0 octal) from its start, trailing text ignored, saturated to 32 bits.
// The default when the entry is missing or empty or no digits can be read.
int32_t ini_get_int(const ini_store* store, const char* section, const char* key, int32_t def);

// Replaces the value of an existing entry or appends one; false when the
// store cannot grow.
bool ini_set(ini_store* store, const char* section, const char* key, const char* value);
bool ini_set_int(ini_store* store, const char* section, const char* key, int32_t value);

// The file text: the header line, the entries of no section, then each
// section (in the order of its first entry) after a blank line, its entries
// as "key = value" lines.
// Null when memory fails; free with free().
char* ini_format(const ini_store* store, size_t* size);

// Writes the store with the atomic file write; false when memory or the write fails.
bool ini_write(const ini_store* store, const char* path);

// Releases the entries and their values and zeroes the store.
void ini_free(ini_store* store);
