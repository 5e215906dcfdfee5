// Builds ROM sets for tests: ZIP archives holding the 27 files of the board's file
// table, each at its exact size, with content from a main-CPU program image, a
// sound-CPU program image, raw bytes per file, or a byte pattern that differs per
// file and per offset (so lane, interleave and offset mistakes show). The last four
// bytes of every file are set so that its CRC-32 equals the table's.
//
// Typical use from a test (link romset_builder_lib):
//
//     romset::content c;
//     c.program = bytes_of_assembled_68ec020_program;   // CPU address 0 first
//     c.fill = romset::fill_kind::zero;                 // fast and small
//     std::string err;
//     ASSERT_TRUE(romset::build_set(dir + "/set.zip", c, err)) << err;
//     // rom_set_load(path, regions, err) now succeeds, program words hold the image.
//
// Broken sets for the check's and the loader's failure paths come from a
// `romset::variant`, or from editing the entry list of set_entries before write_zip.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace romset {

constexpr int row_count = 27;
// The bytes of every file that make its CRC-32 right: the last four of the file.
constexpr size_t crc_patch_size = 4;

enum class fill_kind {
    pattern,  // pattern_byte(row, offset, seed): every file and offset distinct
    zero,     // zeros: compresses to almost nothing, builds fastest
};

// What goes into the files. Bytes that nothing below covers get `fill`.
struct content {
    // Main-CPU image, CPU address 0 first: CPU byte a lands in file `a % 4` (rows 0-3)
    // at offset a / 4. At most 2 MB - 16 bytes (the last long word of each lane file
    // holds its CRC bytes).
    std::vector<uint8_t> program;
    // Sound-CPU image from the sound ROM's first byte (the board maps it at the sound
    // program's word 0x80000): even bytes to row 22, odd bytes to row 23.
    std::vector<uint8_t> sound_program;
    // Raw contents from byte 0 of a row's file; for rows 0-3 and 22-23 this replaces
    // what program / sound_program would give that file.
    std::map<int, std::vector<uint8_t>> rows;
    fill_kind fill = fill_kind::pattern;
    uint32_t seed = 0;  // varies the pattern: different seeds give different files
};

// The pattern byte at `offset` of row `row`'s file.
uint8_t pattern_byte(int row, uint32_t offset, uint32_t seed);

// The table's size, name and CRC-32 of a row (0-26).
uint32_t row_size(int row);
const char* row_name(int row);
uint32_t row_crc32(int row);

// The exact bytes of row `row`'s file for `c`. False (with a message) for a row out of
// range or content that does not fit before the CRC bytes.
bool row_file(int row, const content& c, std::vector<uint8_t>& out, std::string& error);

// Sets data[pos .. pos + 3] so that the CRC-32 of `data` becomes `target`.
// False when the four bytes do not lie inside `data`.
bool force_crc32(std::vector<uint8_t>& data, size_t pos, uint32_t target);

// Ways to break an entry while its directory record still shows the table's size
// and CRC-32 (so the check passes and only the read fails).
enum class damage {
    none,
    corrupt_stream,  // the compressed bytes are mangled
    crc_mismatch,    // one data byte differs from what the CRC-32 was recorded over
    data_longer,     // the stream holds more bytes than recorded
    data_shorter,    // the stream holds fewer bytes than recorded
    one_byte_longer,   // exactly one byte more than recorded: the edge a reader must still see
    one_byte_shorter,  // exactly one byte fewer
};

// One archive entry: its full name (folders included) and its data.
struct entry {
    std::string name;
    std::vector<uint8_t> data;
    damage harm = damage::none;
    bool stored = false;  // kept as it is (method 0) rather than deflated; corrupt_stream then changes its data
};

// The 27 entries of a complete set, in table order, under the table's names.
bool set_entries(const content& c, std::vector<entry>& out, std::string& error);

// Writes the entries, in order, as a ZIP archive of deflated entries (level 0-9;
// 0 still uses the deflate method) but for those marked stored. Duplicate names
// are written as given.
bool write_zip(const std::string& path, const std::vector<entry>& entries, std::string& error,
               int level = 1);

// Broken variants of a set, applied to the entries of set_entries.
struct variant {
    std::vector<int> missing;      // rows left out
    std::vector<int> wrong_size;   // rows written one byte longer than the table says
    std::vector<int> wrong_crc;    // rows at the right size with one byte changed
    std::map<int, damage> damaged;  // rows whose data is damaged (directory still right)
    std::vector<int> markers;      // marker rows (0-2) added at the end as extra files
    std::string folder;            // prefix of every entry name, e.g. "roms/" or "a\\b/"
    bool upper_case = false;       // entry names in upper case
};

// A whole set (optionally broken) written to `path`.
bool build_set(const std::string& path, const content& c, const variant& v, std::string& error,
               int level = 1);
bool build_set(const std::string& path, const content& c, std::string& error, int level = 1);

// The usual set for running programs: the two CPU images (either may be empty) and
// zeros everywhere else.
bool build_program_set(const std::string& path, const std::vector<uint8_t>& program,
                       const std::vector<uint8_t>& sound_program, std::string& error);

// Whole-file helpers.
bool read_file(const std::string& path, std::vector<uint8_t>& out, std::string& error);
bool write_file(const std::string& path, const std::vector<uint8_t>& data, std::string& error);

}  // namespace romset
