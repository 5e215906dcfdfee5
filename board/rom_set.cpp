#include "board/rom_set.h"

#include "mv/large_buffer.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equal_nocase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// First row whose name equals `name` regardless of case.
const rom_entry* find_row(const char* name) {
    if (!name) return nullptr;
    for (const rom_entry& e : rom_set_files)
        if (equal_nocase(e.name, name)) return &e;
    return nullptr;
}

// The archive's directory, read once: entries whose stat fails stay empty and
// never match.
struct directory {
    std::vector<std::optional<zip_entry_stat>> entries;

    explicit directory(const zip_archive& z) {
        const uint32_t n = z.num_files();
        entries.resize(n);
        for (uint32_t i = 0; i < n; i++) {
            zip_entry_stat st;
            if (z.file_stat(i, st)) {
                st.name = rom_entry_base_name(st.name);
                entries[i] = std::move(st);
            }
        }
    }
    const zip_entry_stat* find(const char* name) const {
        for (const auto& e : entries)
            if (e && equal_nocase(e->name, name)) return &*e;
        return nullptr;
    }
};

std::string open_failure(const char* path) {
    return std::string("Cannot open \"") + (path ? path : "") + "\" as a zip archive.";
}

// Byte interleave: dst[offset + 2j] = a[j], dst[offset + 2j + 1] = b[j].
void place_byte_pair(std::vector<uint8_t>& dst, size_t offset, const std::vector<uint8_t>& a,
                     const std::vector<uint8_t>& b) {
    const size_t units = std::min({a.size(), b.size(), (dst.size() - std::min(offset, dst.size())) / 2});
    for (size_t j = 0; j < units; j++) {
        dst[offset + 2 * j] = a[j];
        dst[offset + 2 * j + 1] = b[j];
    }
}

// 16-bit interleave: dst[offset + 4j .. +1] = a[2j .. +1], dst[offset + 4j + 2 .. +3] = b[2j .. +1].
void place_word_pair(std::vector<uint8_t>& dst, size_t offset, const std::vector<uint8_t>& a,
                     const std::vector<uint8_t>& b) {
    const size_t units = std::min({a.size() / 2, b.size() / 2, (dst.size() - std::min(offset, dst.size())) / 4});
    for (size_t j = 0; j < units; j++) {
        dst[offset + 4 * j] = a[2 * j];
        dst[offset + 4 * j + 1] = a[2 * j + 1];
        dst[offset + 4 * j + 2] = b[2 * j];
        dst[offset + 4 * j + 3] = b[2 * j + 1];
    }
}

void place_copy(std::vector<uint8_t>& dst, size_t offset, const std::vector<uint8_t>& a) {
    if (offset >= dst.size()) return;
    const size_t n = std::min(a.size(), dst.size() - offset);
    std::copy_n(a.begin(), n, dst.begin() + ptrdiff_t(offset));
}

enum class layout : uint8_t { byte_pair, word_pair, copy };

// How the graphics rows land in their byte regions.
struct gfx_step {
    std::vector<uint8_t> rom_regions::*region;
    size_t region_size;  // nonzero on a region's first step: resize and zero it first
    uint8_t first_row;
    uint8_t second_row;  // pairs only
    layout how;
    uint32_t offset;
};

constexpr gfx_step gfx_steps[] = {
    {&rom_regions::sprite_gfx, rom_regions::sprite_gfx_bytes, 4, 5, layout::byte_pair, 0x000000},
    {&rom_regions::sprite_gfx, 0, 6, 7, layout::byte_pair, 0x400000},
    {&rom_regions::sprite_gfx, 0, 8, 9, layout::byte_pair, 0x800000},
    {&rom_regions::sprite_gfx, 0, 10, 11, layout::byte_pair, 0xC00000},
    {&rom_regions::sprite_gfx_hi, rom_regions::sprite_gfx_hi_bytes, 12, 0, layout::copy, 0x000000},
    {&rom_regions::sprite_gfx_hi, 0, 13, 0, layout::copy, 0x200000},
    {&rom_regions::sprite_gfx_hi, 0, 14, 0, layout::copy, 0x400000},
    {&rom_regions::sprite_gfx_hi, 0, 15, 0, layout::copy, 0x600000},
    {&rom_regions::tile_gfx, rom_regions::tile_gfx_bytes, 16, 17, layout::word_pair, 0x000000},
    {&rom_regions::tile_gfx, 0, 18, 19, layout::word_pair, 0x400000},
    {&rom_regions::tile_gfx_hi, rom_regions::tile_gfx_hi_bytes, 20, 0, layout::copy, 0x000000},
    {&rom_regions::tile_gfx_hi, 0, 21, 0, layout::copy, 0x200000},
};

struct sample_step {
    uint8_t row;
    uint32_t first_word;
};
constexpr sample_step sample_steps[] = {{24, 0x200000}, {25, 0x400000}, {26, 0x700000}};

constexpr size_t sound_program_base = 0x80000;

bool read_row(rom_reader& rd, size_t row, std::vector<uint8_t>& bytes) {
    return rom_read_entry(rd, rom_set_files[row].name, bytes);
}

bool assemble(rom_reader& rd, rom_regions& regions) {
    // Program: four byte lanes of one 32-bit word, row 0 the most significant.
    std::array<std::vector<uint8_t>, 4> lanes;
    for (size_t k = 0; k < 4; k++)
        if (!read_row(rd, k, lanes[k])) return false;
    mv::assign_large(regions.program, rom_regions::program_words, uint32_t(0));
    const size_t words = std::min({rom_regions::program_words, lanes[0].size(), lanes[1].size(),
                                   lanes[2].size(), lanes[3].size()});
    for (size_t i = 0; i < words; i++)
        regions.program[i] = uint32_t(lanes[0][i]) << 24 | uint32_t(lanes[1][i]) << 16 |
                             uint32_t(lanes[2][i]) << 8 | uint32_t(lanes[3][i]);
    for (auto& l : lanes) std::vector<uint8_t>().swap(l);

    std::vector<uint8_t> first, second;
    for (const gfx_step& s : gfx_steps) {
        std::vector<uint8_t>& region = regions.*(s.region);
        if (s.region_size) mv::assign_large(region, s.region_size, uint8_t(0));
        if (!read_row(rd, s.first_row, first)) return false;
        if (s.how != layout::copy && !read_row(rd, s.second_row, second)) return false;
        switch (s.how) {
        case layout::byte_pair: place_byte_pair(region, s.offset, first, second); break;
        case layout::word_pair: place_word_pair(region, s.offset, first, second); break;
        case layout::copy: place_copy(region, s.offset, first); break;
        }
    }

    // Sound program: high byte from row 22, low byte from row 23, from word 0x80000.
    mv::assign_large(regions.sound_program, rom_regions::sound_program_words, uint16_t(0));
    if (!read_row(rd, 22, first) || !read_row(rd, 23, second)) return false;
    const size_t sound_words = std::min({first.size(), second.size(), rom_regions::sound_program_words - sound_program_base});
    for (size_t j = 0; j < sound_words; j++)
        regions.sound_program[sound_program_base + j] = uint16_t(first[j] << 8 | second[j]);

    // Samples: each ROM byte in the upper half of its word.
    mv::assign_large(regions.samples, rom_regions::samples_words, uint16_t(0));
    for (const sample_step& s : sample_steps) {
        if (!read_row(rd, s.row, first)) return false;
        const size_t n = std::min(first.size(), rom_regions::samples_words - s.first_word);
        for (size_t j = 0; j < n; j++) regions.samples[s.first_word + j] = uint16_t(first[j] << 8);
    }
    return true;
}

}  // namespace

std::string rom_entry_base_name(const std::string& entry_name) {
    size_t cut = entry_name.rfind('/');
    if (cut == std::string::npos) cut = entry_name.rfind('\\');
    return cut == std::string::npos ? entry_name : entry_name.substr(cut + 1);
}

int zip_find_entry(const zip_archive& archive, const char* name) {
    if (!name) return -1;
    const uint32_t n = archive.num_files();
    for (uint32_t i = 0; i < n && i <= uint32_t(INT32_MAX); i++) {
        zip_entry_stat st;
        if (!archive.file_stat(i, st)) continue;
        if (equal_nocase(rom_entry_base_name(st.name), name)) return int(i);
    }
    return -1;
}

bool rom_read_entry(rom_reader& reader, const char* name, std::vector<uint8_t>& bytes) {
    const rom_entry* row = find_row(name);
    const int index = row ? zip_find_entry(reader.archive, name) : -1;
    bool ok = false;
    if (index >= 0) {
        // The declared size is checked first, and extraction never goes past the
        // table's size, so a hostile entry cannot make us hold more than that.
        zip_entry_stat st;
        if (reader.archive.file_stat(uint32_t(index), st) && st.size == row->size &&
            reader.archive.extract(uint32_t(index), bytes, row->size))
            ok = bytes.size() == row->size && zip_crc32(bytes) == row->crc32;
    }
    if (!ok) {
        bytes.clear();
        reader.error = std::string(name ? name : "") + ": read error or CRC mismatch.";
    }
    return ok;
}

bool rom_set_check(const char* path, std::string& error) {
    zip_archive z;
    if (!path || !*path || !z.open(path)) {
        error = open_failure(path);
        return false;
    }
    const directory dir(z);
    z.close();

    std::string missing, wrong;
    for (const rom_entry& row : rom_set_files) {
        const zip_entry_stat* e = dir.find(row.name);
        if (!e) {
            missing += ' ';
            missing += row.name;
        } else if (e->size != row.size || e->crc32 != row.crc32) {
            wrong += ' ';
            wrong += row.name;
        }
    }

    // Without the fourth program file the archive may be a recognisable other set.
    if (!dir.find(rom_set_files[3].name)) {
        for (const rom_marker& m : rom_set_markers) {
            if (dir.find(m.file)) {
                error = std::string("This looks like ") + m.description +
                        ", not Vashmere (World). Select the Ostrel 'vashmere' set.";
                return false;
            }
        }
    }

    if (missing.empty() && wrong.empty()) return true;
    std::string text = "Not the Ostrel 'vashmere' set.";
    if (!missing.empty()) text += " Missing:" + missing;
    if (!wrong.empty()) text += " Wrong size/CRC:" + wrong;
    error = std::move(text);
    return false;
}

bool rom_set_load(const char* path, rom_regions& regions, std::string& error) {
    if (!rom_set_check(path, error)) return false;
    zip_archive z;
    if (!path || !*path || !z.open(path)) {
        error = "Cannot open the archive.";
        return false;
    }
    rom_reader reader{z, error};
    const bool ok = assemble(reader, regions);
    z.close();
    return ok;
}

void copy_error_text(const std::string& text, char* buf, size_t size) {
    if (!buf || size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    // Step back to the start of a code point when the cut falls inside one.
    if (n < text.size())
        while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) n--;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

bool rom_set_check(const char* path, char* error, size_t error_size) {
    std::string text;
    const bool ok = rom_set_check(path, text);
    if (!ok) copy_error_text(text, error, error_size);
    return ok;
}

bool rom_set_load(const char* path, rom_regions& regions, char* error, size_t error_size) {
    std::string text;
    const bool ok = rom_set_load(path, regions, text);
    if (!ok) copy_error_text(text, error, error_size);
    return ok;
}
