#include "board/rom_set.h"

#include "board/rom_placement.h"
#include "mv/large_buffer.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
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

// Where an archive is read from: the file at `path`, or bytes in memory that
// `path` names in the messages.
struct archive_source {
    const char* path;
    bool in_memory = false;
    std::span<const uint8_t> bytes = {};

    const char* name() const { return path ? path : ""; }
    bool open(zip_archive& z) const {
        if (in_memory) return z.open_memory(bytes.data(), bytes.size());
        return path && *path && z.open(path);
    }
};

std::string open_failure(const char* path) {
    return std::string("Cannot open \"") + (path ? path : "") + "\" as a zip archive.";
}

// A region filled front to back, piece by piece. The bytes between pieces,
// which no file covers, become zeros as the filling passes them (nothing to
// write when the storage is fresh and reads zero already). When a file fails,
// the rest of the region is zeroed, so a region never shows data of an earlier
// load, nor part of the file that failed.
template <typename T>
class region_filler {
public:
    region_filler(mv::large_buffer<T>& r, size_t n) : region(r), zero(r.size_uninitialised(n)) {}

    // Where the piece at `offset` goes, once the gap before it is zeroed; at
    // most room(offset) elements fit there.
    T* at(size_t offset) {
        zero_up_to(offset);
        return region.data() + offset;
    }
    size_t room(size_t offset) const { return offset < region.size() ? region.size() - offset : 0; }
    void placed(size_t end) { filled = std::max(filled, std::min(end, region.size())); }
    void finish() { zero_up_to(region.size()); }
    bool fail() {
        zero = false;
        finish();
        return false;
    }

private:
    void zero_up_to(size_t end) {
        end = std::min(end, region.size());
        if (end <= filled) return;
        if (!zero) std::memset(region.data() + filled, 0, (end - filled) * sizeof(T));
        filled = end;
    }
    mv::large_buffer<T>& region;
    bool zero;
    size_t filled = 0;
};

enum class layout : uint8_t { byte_pair, word_pair, copy };

// How the graphics rows land in their byte regions.
struct gfx_step {
    mv::large_buffer<uint8_t> rom_regions::*region;
    size_t region_size;  // nonzero on a region's first step: the region starts there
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

// The set's files of one step of the assembly, read side by side a piece at a
// time: straight into a region where a file lands whole, else into a small
// buffer per file from which its bytes are interleaved into the region. Each
// piece is placed while it is still in the cache, and no file is held whole.
// Whatever goes wrong, the file named is the one that reading the files one
// after another would name: the first, in table order, that fails.
class step_files {
public:
    static constexpr size_t max_files = 4;
    static constexpr size_t piece = 32 * 1024;

    step_files(rom_reader& rd, zip_entry_reader* readers, uint8_t* buffers, std::initializer_list<uint8_t> rows)
        : rd(rd), readers(readers), buffers(buffers), count(rows.size()) {
        std::copy(rows.begin(), rows.end(), this->rows);
    }
    size_t size(size_t k) const { return rom_set_files[rows[k]].size; }
    // The smallest of the files' sizes: what all of them hold.
    size_t common_size() const {
        size_t n = size(0);
        for (size_t k = 1; k < count; k++) n = std::min(n, size(k));
        return n;
    }
    uint8_t* buffer(size_t k) { return buffers + k * piece; }

    // Finds and opens every file.
    bool open() {
        for (size_t k = 0; k < count; k++) {
            const int index = zip_find_entry(rd.archive, rom_set_files[rows[k]].name);
            if (index < 0 || !readers[k].open(rd.archive, uint32_t(index), size(k))) return fail(k);
        }
        return true;
    }
    // The next n bytes of file k into out.
    bool read(size_t k, uint8_t* out, size_t n) { return !failed && (readers[k].read(out, n) || fail(k)); }
    // The next n (at most a piece) bytes of every file into its buffer.
    bool read_all(size_t n) {
        for (size_t k = 0; k < count; k++)
            if (!read(k, buffer(k), n)) return false;
        return true;
    }
    // Reads every file to its end: true when each is whole, with its CRC-32.
    bool finish() {
        if (failed) return false;
        for (size_t k = 0; k < count; k++)
            if (!end(k)) return fail(k);
        return !failed;
    }

private:
    // File k failed: the files before it are read to their ends first, and the
    // first of all that fails is named.
    bool fail(size_t k) {
        if (failed) return false;
        for (size_t j = 0; j < k; j++)
            if (!end(j)) return refuse(j);
        return refuse(k);
    }
    bool refuse(size_t k) {
        failed = true;
        rd.error = std::string(rom_set_files[rows[k]].name) + ": read error or CRC mismatch.";
        return false;
    }
    bool end(size_t k) {
        if (ended[k]) return whole[k];
        ended[k] = true;
        zip_entry_reader& r = readers[k];
        bool ok = true;
        while (ok && r.remaining() > 0) ok = r.read(buffer(k), size_t(std::min<uint64_t>(piece, r.remaining())));
        ok = r.finish() && ok && r.crc() == rom_set_files[rows[k]].crc32;
        return whole[k] = ok;
    }

    rom_reader& rd;
    zip_entry_reader* readers;
    uint8_t* buffers;  // max_files pieces
    uint8_t rows[max_files] = {};
    size_t count;
    bool ended[max_files] = {};
    bool whole[max_files] = {};
    bool failed = false;
};

// Reads the first `bytes` bytes of every file of `f` side by side, handing
// each round to place(offset, n): bytes offset to offset + n of every file are
// then in its buffer.
template <typename Place>
bool read_in_pieces(step_files& f, size_t bytes, Place place) {
    for (size_t done = 0; done < bytes;) {
        const size_t n = std::min(step_files::piece, bytes - done);
        if (!f.read_all(n)) return false;
        place(done, n);
        done += n;
    }
    return true;
}

bool assemble(rom_reader& rd, rom_regions& regions) {
    zip_entry_reader readers[step_files::max_files];
    const std::unique_ptr<uint8_t[]> buffers(new uint8_t[step_files::max_files * step_files::piece]);

    // Program: four byte lanes of one 32-bit word, row 0 the most significant.
    // Its words are built aside (fresh storage: what no file covers reads zero)
    // and take the region's place only once all four files are read, so a
    // failed read leaves the program region as it was.
    {
        step_files f(rd, readers, buffers.get(), {0, 1, 2, 3});
        mv::large_buffer<uint32_t> words;
        words.size_uninitialised(rom_regions::program_words);
        const auto lanes = [&](size_t at, size_t n) {
            const uint8_t* const lane[4] = {f.buffer(0), f.buffer(1), f.buffer(2), f.buffer(3)};
            rom_placement::lane_words(words.data() + at, lane, n);
        };
        if (!f.open() || !read_in_pieces(f, std::min(f.common_size(), words.size()), lanes) || !f.finish())
            return false;
        regions.program.assign(words.begin(), words.end());
    }

    std::optional<region_filler<uint8_t>> region;
    for (const gfx_step& s : gfx_steps) {
        if (s.region_size) {
            if (region) region->finish();
            region.emplace(regions.*(s.region), s.region_size);
        }
        const size_t room = region->room(s.offset);
        if (s.how == layout::copy) {
            // Straight into the region; what does not fit is read and dropped.
            step_files f(rd, readers, buffers.get(), {s.first_row});
            const size_t n = std::min(f.size(0), room);
            if (!f.open() || !f.read(0, region->at(s.offset), n) || !f.finish()) return region->fail();
            region->placed(s.offset + n);
            continue;
        }
        step_files f(rd, readers, buffers.get(), {s.first_row, s.second_row});
        const size_t unit = s.how == layout::byte_pair ? 1 : 2;
        const size_t bytes = unit * std::min(f.common_size() / unit, room / (2 * unit));
        uint8_t* dst = region->at(s.offset);
        const auto pair = [&](size_t at, size_t n) {
            if (s.how == layout::byte_pair) rom_placement::interleave_bytes(dst + 2 * at, f.buffer(0), f.buffer(1), n);
            else rom_placement::interleave_units(dst + 2 * at, f.buffer(0), f.buffer(1), n / 2);
        };
        if (!f.open() || !read_in_pieces(f, bytes, pair) || !f.finish()) return region->fail();
        region->placed(s.offset + 2 * bytes);
    }
    if (region) region->finish();

    // Sound program: high byte from row 22, low byte from row 23, from word 0x80000.
    region_filler<uint16_t> sound(regions.sound_program, rom_regions::sound_program_words);
    {
        step_files f(rd, readers, buffers.get(), {22, 23});
        const size_t words = std::min(f.common_size(), sound.room(sound_program_base));
        uint16_t* dst = sound.at(sound_program_base);
        const auto join = [&](size_t at, size_t n) { rom_placement::join_words(dst + at, f.buffer(0), f.buffer(1), n); };
        if (!f.open() || !read_in_pieces(f, words, join) || !f.finish()) return sound.fail();
        sound.placed(sound_program_base + words);
        sound.finish();
    }

    // Samples: each ROM byte in the upper half of its word.
    region_filler<uint16_t> samples(regions.samples, rom_regions::samples_words);
    for (const sample_step& s : sample_steps) {
        step_files f(rd, readers, buffers.get(), {s.row});
        const size_t n = std::min(f.size(0), samples.room(s.first_word));
        uint16_t* dst = samples.at(s.first_word);
        const auto high = [&](size_t at, size_t k) { rom_placement::high_bytes(dst + at, f.buffer(0), k); };
        if (!f.open() || !read_in_pieces(f, n, high) || !f.finish()) return samples.fail();
        samples.placed(s.first_word + n);
    }
    samples.finish();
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

bool rom_read_entry(rom_reader& reader, const char* name, uint8_t* out, size_t size) {
    const rom_entry* row = find_row(name);
    const int index = row && row->size == size ? zip_find_entry(reader.archive, name) : -1;
    // The declared size is checked first, and extraction never goes past the
    // table's size, so a hostile entry cannot make us hold more than that.
    zip_entry_reader r;
    if (index >= 0 && r.open(reader.archive, uint32_t(index), size) && r.read(out, size) && r.finish() &&
        r.crc() == row->crc32)
        return true;
    reader.error = std::string(name ? name : "") + ": read error or CRC mismatch.";
    return false;
}

bool rom_read_entry(rom_reader& reader, const char* name, std::vector<uint8_t>& bytes) {
    const rom_entry* row = find_row(name);
    bytes.resize(row ? row->size : 0);
    const bool ok = rom_read_entry(reader, name, bytes.data(), bytes.size());
    if (!ok) bytes.clear();
    return ok;
}

namespace {

bool check(const archive_source& src, std::string& error) {
    zip_archive z;
    if (!src.open(z)) {
        error = open_failure(src.name());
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

bool load(const archive_source& src, rom_regions& regions, std::string& error) {
    if (!check(src, error)) return false;
    zip_archive z;
    if (!src.open(z)) {
        error = "Cannot open the archive.";
        return false;
    }
    rom_reader reader{z, error};
    const bool ok = assemble(reader, regions);
    z.close();
    return ok;
}

}  // namespace

bool rom_set_check(const char* path, std::string& error) { return check({path}, error); }

bool rom_set_load(const char* path, rom_regions& regions, std::string& error) {
    return load({path}, regions, error);
}

bool rom_set_check(std::span<const uint8_t> archive, const char* name, std::string& error) {
    return check({name, true, archive}, error);
}

bool rom_set_load(std::span<const uint8_t> archive, const char* name, rom_regions& regions, std::string& error) {
    return load({name, true, archive}, regions, error);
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
