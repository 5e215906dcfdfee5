/*
 * Turns program images, raw bytes or a fill into a ZIP archive whose files have the sizes, names
 * and CRC-32 values of the board's file table. build_set has set_entries call row_file for each
 * row, edits the resulting list as the variant asks, and hands it to write_zip. Where a fault is
 * applied decides what the directory shows: edits to an entry's data come before write_zip
 * measures it and so are recorded, while an entry's harm is applied after that and stays hidden.
 * Failures return false with a message in error.
 */
#include "tools/romset_builder/romset_builder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "board/rom_set.h"

namespace romset {

namespace {

// Guards the indexing of rom_set_files and of the entry list, which both use the row number
// directly.
bool valid_row(int row) { return row >= 0 && row < row_count; }

// The reflected CRC-32 table, and for running the register backwards the table
// index that produces each top byte (the top bytes of the 256 entries are distinct).
struct crc_tables {
    std::array<uint32_t, 256> forward{};
    std::array<uint8_t, 256> index_of_top{};
    crc_tables() {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            // One bit of the CRC per round, lowest bit first; 0xEDB88320 is the bit-reversed
            // CRC-32 polynomial.
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            forward[n] = c;
            // Inverts the table by top byte. Since those bytes are distinct, no slot is written
            // twice and all 256 get filled.
            index_of_top[c >> 24] = uint8_t(n);
        }
    }
};
const crc_tables& tables() {
    // Built on the first call and shared from then on.
    static const crc_tables t;
    return t;
}

// The register before a byte, given the register after it.
uint32_t crc_step_back(uint32_t after, uint8_t byte) {
    const crc_tables& t = tables();
    // A forward step is after = forward[idx] ^ (before >> 8), with idx = low byte of before ^
    // byte. The shifted part has a zero top byte, so the top byte of after comes from the table
    // alone and names idx.
    const uint8_t idx = t.index_of_top[after >> 24];
    // Removing the table entry leaves the upper 24 bits of the old register, and idx ^ byte gives
    // its low 8. For example, after = 0x77073096 with byte 0 has top byte 0x77, so idx is 1 and
    // the register before was 1.
    return ((after ^ t.forward[idx]) << 8) | uint8_t(idx ^ byte);
}

uint32_t crc_of(const uint8_t* p, size_t n) {
    // zlib inverts the register on the way in and out, so this is the finished CRC-32, not the raw
    // register; force_crc32 has to undo that. Empty data gives 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    return uint32_t(crc32(crc, p, uInt(n)));
}

// ZIP fields are little-endian, whatever the host's byte order. Bits above the low 16 are dropped.
void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

// Raw deflate with run-length matches only: test sets are zeros or patterns with
// nothing for longer matches to find, and this is several times faster.
bool deflate_raw(const std::vector<uint8_t>& in, int level, std::vector<uint8_t>& out) {
    z_stream zs{};
    // Negative window bits select raw deflate without the zlib header and trailer, which is the
    // form ZIP method 8 holds.
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return false;
    // deflateBound is an upper limit for the whole output, so a single deflate call with Z_FINISH
    // can complete the stream; any result but Z_STREAM_END counts as failure.
    out.resize(deflateBound(&zs, uLong(in.size())) + 16);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int r = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return r == Z_STREAM_END;
}

void to_upper(std::string& s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
}

}  // namespace

uint8_t pattern_byte(int row, uint32_t offset, uint32_t seed) {
    // The products wrap modulo 2^32, and * binds tighter than ^, so three products are mixed.
    // Using row + 1 gives row 0 a non-zero term too. The result depends on the arguments alone, so
    // a test can recompute any expected byte.
    uint32_t x = offset * 0x9E3779B1u ^ uint32_t(row + 1) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return uint8_t(x >> 24);
}

uint32_t row_size(int row) { return valid_row(row) ? rom_set_files[size_t(row)].size : 0; }
const char* row_name(int row) { return valid_row(row) ? rom_set_files[size_t(row)].name : ""; }
uint32_t row_crc32(int row) { return valid_row(row) ? rom_set_files[size_t(row)].crc32 : 0; }

bool force_crc32(std::vector<uint8_t>& data, size_t pos, uint32_t target) {
    // Testing pos first keeps the unsigned subtraction from wrapping. With 10 bytes and pos 7 only
    // 3 remain, so the call fails.
    if (pos > data.size() || data.size() - pos < crc_patch_size) return false;
    // Register after the prefix, and the register the suffix must start from to end
    // at the target; four bytes taking one to the other are then found by running
    // four zero bytes backwards (a byte b acts like a zero byte on register ^ b).
    const uint32_t before = ~crc_of(data.data(), pos);
    // Undoes the final inversion to get the raw register. The loop below then steps back over the
    // bytes behind the patch; it does nothing when the patch is the tail.
    uint32_t reg = ~target;
    for (size_t i = data.size(); i > pos + crc_patch_size; i--) reg = crc_step_back(reg, data[i - 1]);
    for (int k = 0; k < 4; k++) reg = crc_step_back(reg, 0);
    const uint32_t x = reg ^ before;
    // Low byte first, because the reflected CRC consumes the register from its low end. For four
    // bytes at pos 0 and target 0x2144DF1C, the CRC-32 of four zeros, reg runs back to 0xFFFFFFFF,
    // equals before, and x is 0. The old values of the four bytes play no part.
    for (size_t k = 0; k < crc_patch_size; k++) data[pos + k] = uint8_t(x >> (8 * k));
    return true;
}

bool row_file(int row, const content& c, std::vector<uint8_t>& out, std::string& error) {
    if (!valid_row(row)) {
        error = "row " + std::to_string(row) + " is not a row of the file table";
        return false;
    }
    const size_t size = row_size(row);
    // Content may use everything but the last four bytes, which force_crc32 overwrites at the end.
    const size_t room = size - crc_patch_size;
    out.assign(size, 0);
    if (c.fill == fill_kind::pattern)
        for (size_t j = 0; j < room; j++) out[j] = pattern_byte(row, uint32_t(j), c.seed);

    auto too_big = [&](const char* what, size_t have, size_t max) {
        error = std::string(what) + " of " + std::to_string(have) + " bytes does not fit (at most " +
                std::to_string(max) + ")";
        return false;
    };
    // The first matching source wins, so raw row bytes take precedence over a CPU image. They
    // overwrite only their own length, and the fill stays behind them.
    if (auto it = c.rows.find(row); it != c.rows.end()) {
        if (it->second.size() > room) return too_big(row_name(row), it->second.size(), room);
        std::copy(it->second.begin(), it->second.end(), out.begin());
    } else if (row <= 3 && !c.program.empty()) {
        if (c.program.size() > room * 4) return too_big("program image", c.program.size(), room * 4);
        // An image row drops the pattern, so addresses past the end of a short program read as
        // zero. An empty image never gets here and leaves the fill in place.
        std::fill(out.begin(), out.begin() + ptrdiff_t(room), 0);
        // Takes every fourth byte, starting at the row number: row 1 puts program bytes 1, 5 and 9
        // at offsets 0, 1 and 2.
        for (size_t a = size_t(row); a < c.program.size(); a += 4) out[a / 4] = c.program[a];
    } else if ((row == 22 || row == 23) && !c.sound_program.empty()) {
        if (c.sound_program.size() > room * 2)
            return too_big("sound program image", c.sound_program.size(), room * 2);
        std::fill(out.begin(), out.begin() + ptrdiff_t(room), 0);
        // Row 22 starts at byte 0 and row 23 at byte 1, so row 23 puts bytes 1, 3 and 5 at offsets
        // 0, 1 and 2.
        for (size_t a = size_t(row - 22); a < c.sound_program.size(); a += 2) out[a / 2] = c.sound_program[a];
    }
    // Has to come last, since any later change to out would spoil the CRC.
    force_crc32(out, room, row_crc32(row));
    return true;
}

bool set_entries(const content& c, std::vector<entry>& out, std::string& error) {
    out.clear();
    out.reserve(row_count);
    // Entry r must be row r: build_set indexes the list by row number.
    for (int r = 0; r < row_count; r++) {
        entry e;
        e.name = row_name(r);
        if (!row_file(r, c, e.data, error)) return false;
        out.push_back(std::move(e));
    }
    return true;
}

bool write_zip(const std::string& path, const std::vector<entry>& entries, std::string& error, int level) {
    // zlib's own default level, -1, becomes 0 here.
    level = std::clamp(level, 0, 9);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create " + path;
        return false;
    }
    // Collected in memory while the entries are written, because the directory follows them in the
    // file and records where each one starts.
    std::vector<uint8_t> central;
    uint64_t offset = 0;
    bool ok = true;
    // A fixed date keeps the clock out of the archive. Month and day count from 1, hence the two
    // set bits.
    const uint32_t dos_time = 0, dos_date = (1 << 5) | 1;  // 1980-01-01 00:00

    for (const entry& e : entries) {
        // What the directory records: always the intended data's size and CRC-32.
        const uint32_t crc = crc_of(e.data.data(), e.data.size());
        const uint32_t usize = uint32_t(e.data.size());
        std::vector<uint8_t> harmed;
        switch (e.harm) {
        case damage::crc_mismatch:
            harmed = e.data;
            // XOR with a non-zero value is sure to change the byte, and the length stays the same.
            if (!harmed.empty()) harmed[harmed.size() / 2] ^= 0x5A;
            break;
        case damage::data_longer:
            harmed = e.data;
            harmed.insert(harmed.end(), 4096, 0xA5);
            break;
        case damage::data_shorter: harmed.assign(e.data.begin(), e.data.begin() + ptrdiff_t(e.data.size() / 2)); break;
        case damage::one_byte_longer:
            harmed = e.data;
            harmed.push_back(0xA5);
            break;
        case damage::one_byte_shorter:
            harmed = e.data;
            if (!harmed.empty()) harmed.pop_back();
            break;
        default: break;
        }
        // Binds a reference so that undamaged data is not copied. For corrupt_stream the damage
        // comes after packing.
        const std::vector<uint8_t>& stored = e.harm == damage::none || e.harm == damage::corrupt_stream ? e.data : harmed;
        std::vector<uint8_t> packed;
        if (e.stored) {
            packed = stored;
        } else if (!deflate_raw(stored, level, packed)) {
            error = "deflate failed for " + e.name;
            ok = false;
            break;
        }
        if (e.harm == damage::corrupt_stream && !packed.empty())
            packed[0] = 0x07;  // first block: final, of the reserved type 11

        std::vector<uint8_t> local;
        put32(local, 0x04034B50);
        put16(local, 20);
        put16(local, 0);  // flags
        put16(local, e.stored ? 0 : 8);  // stored or deflated
        put16(local, dos_time);
        put16(local, dos_date);
        put32(local, crc);
        // The packed size is the real one even for a damaged entry, so a reader still finds the
        // data's end; only crc and usize describe the intended data.
        put32(local, uint32_t(packed.size()));
        put32(local, usize);
        put16(local, uint32_t(e.name.size()));
        put16(local, 0);
        local.insert(local.end(), e.name.begin(), e.name.end());

        put32(central, 0x02014B50);
        put16(central, 20);  // made by
        put16(central, 20);  // needed
        put16(central, 0);
        put16(central, e.stored ? 0 : 8);
        put16(central, dos_time);
        put16(central, dos_date);
        put32(central, crc);
        put32(central, uint32_t(packed.size()));
        put32(central, usize);
        put16(central, uint32_t(e.name.size()));
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        // offset has not been advanced yet, so this is the position of the entry's local header.
        put32(central, uint32_t(offset));
        central.insert(central.end(), e.name.begin(), e.name.end());

        if (std::fwrite(local.data(), 1, local.size(), f) != local.size() ||
            std::fwrite(packed.data(), 1, packed.size(), f) != packed.size()) {
            error = "cannot write " + path;
            ok = false;
            break;
        }
        offset += local.size() + packed.size();
        // ZIP offsets have 32 bits. Checking after each entry means that the casts of offset for
        // the next entry and for the end record lose nothing.
        if (offset > 0xFFFFFFF0u) {
            error = "archive too large for a plain ZIP";
            ok = false;
            break;
        }
    }
    if (ok) {
        std::vector<uint8_t> end;
        put32(end, 0x06054B50);
        put16(end, 0);
        put16(end, 0);
        put16(end, uint32_t(entries.size()));
        put16(end, uint32_t(entries.size()));
        put32(end, uint32_t(central.size()));
        put32(end, uint32_t(offset));
        put16(end, 0);
        if (std::fwrite(central.data(), 1, central.size(), f) != central.size() ||
            std::fwrite(end.data(), 1, end.size(), f) != end.size()) {
            error = "cannot write " + path;
            ok = false;
        }
    }
    // Buffered data may fail to reach the disk only at this point. The file is closed after
    // earlier errors too, and testing ok keeps their message.
    if (std::fclose(f) != 0 && ok) {
        error = "cannot write " + path;
        ok = false;
    }
    return ok;
}

bool build_set(const std::string& path, const content& c, const variant& v, std::string& error, int level) {
    std::vector<entry> entries;
    if (!set_entries(c, entries, error)) return false;
    auto check_row = [&](int r) {
        if (valid_row(r)) return true;
        error = "row " + std::to_string(r) + " is not a row of the file table";
        return false;
    };
    for (int r : v.wrong_size) {
        if (!check_row(r)) return false;
        // The extra byte also changes the CRC-32 that write_zip records.
        entries[size_t(r)].data.push_back(0);
    }
    for (int r : v.wrong_crc) {
        if (!check_row(r)) return false;
        entries[size_t(r)].data[0] ^= 0xFF;
    }
    for (const auto& [r, how] : v.damaged) {
        if (!check_row(r)) return false;
        entries[size_t(r)].harm = how;
    }
    // Rows are marked rather than erased, as erasing would shift the later entries away from their
    // row numbers.
    std::vector<bool> keep(row_count, true);
    for (int r : v.missing) {
        if (!check_row(r)) return false;
        keep[size_t(r)] = false;
    }
    std::vector<entry> out;
    for (int r = 0; r < row_count; r++)
        if (keep[size_t(r)]) out.push_back(std::move(entries[size_t(r)]));
    for (int m : v.markers) {
        if (m < 0 || m >= int(rom_set_marker_count)) {
            error = "marker " + std::to_string(m) + " is not a marker row";
            return false;
        }
        entry e;
        e.name = rom_set_markers[size_t(m)].file;
        e.data.assign(1024, uint8_t(0x30 + m));
        out.push_back(std::move(e));
    }
    // Runs after the markers are added so that they are renamed too. The folder is joined after
    // the upper-casing and keeps its own case.
    for (entry& e : out) {
        if (v.upper_case) to_upper(e.name);
        e.name = v.folder + e.name;
    }
    return write_zip(path, out, error, level);
}

bool build_set(const std::string& path, const content& c, std::string& error, int level) {
    return build_set(path, c, variant{}, error, level);
}

bool build_program_set(const std::string& path, const std::vector<uint8_t>& program,
                       const std::vector<uint8_t>& sound_program, std::string& error) {
    content c;
    c.program = program;
    c.sound_program = sound_program;
    c.fill = fill_kind::zero;
    return build_set(path, c, error);
}

bool read_file(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    // fread returns 0 both at the end and on an error, so ferror tells them apart, and it must be
    // asked before the file is closed. An empty file succeeds with empty out.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) error = "cannot read " + path;
    return ok;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create " + path;
        return false;
    }
    // Empty data skips fwrite and still creates the file.
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace romset
