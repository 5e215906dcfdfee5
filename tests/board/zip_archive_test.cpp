// The ZIP adapter's extraction: stored and deflated entries are read as they
// are stored and inflated by the adapter itself, so every way an entry's data
// can disagree with its directory record is tried on both methods, from a file
// and from memory, whole and in pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/rom_set.h"
#include "board/zip_archive.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

namespace fs = std::filesystem;

// 200 KB that deflate into several blocks: runs and noise.
std::vector<uint8_t> sample_data() {
    std::vector<uint8_t> d(200000);
    uint32_t x = 1;
    for (size_t i = 0; i < d.size(); i++) {
        x = x * 1103515245u + 12345u;
        d[i] = (i / 4096) % 3 == 0 ? uint8_t(i / 4096) : uint8_t(x >> 24);
    }
    return d;
}

struct flaw_case {
    const char* what;
    bool stored;
    romset::damage how;
};

using romset::damage;
const flaw_case flaw_cases[] = {
    {"stored, whole", true, damage::none},
    {"stored, one byte longer", true, damage::one_byte_longer},
    {"stored, one byte shorter", true, damage::one_byte_shorter},
    {"stored, much longer", true, damage::data_longer},
    {"stored, CRC mismatch", true, damage::crc_mismatch},
    {"deflated, whole", false, damage::none},
    {"deflated, one byte longer", false, damage::one_byte_longer},
    {"deflated, one byte shorter", false, damage::one_byte_shorter},
    {"deflated, half as long", false, damage::data_shorter},
    {"deflated, CRC mismatch", false, damage::crc_mismatch},
    {"deflated, corrupt stream", false, damage::corrupt_stream},
};

std::string archive_path(const char* name) {
    fs::create_directories(ROMSET_TEST_DIR);
    return std::string(ROMSET_TEST_DIR) + "/" + name;
}

romset::entry entry(const char* name, std::vector<uint8_t> data, bool stored, damage how = damage::none) {
    romset::entry e;
    e.name = name;
    e.data = std::move(data);
    e.stored = stored;
    e.harm = how;
    return e;
}

TEST(ZipEntryReader, EveryDisagreementWithTheDirectoryFailsOnBothMethods) {
    const std::vector<uint8_t> data = sample_data();
    const std::string path = archive_path("zip_reader_flaws.zip");
    for (const flaw_case& c : flaw_cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        ASSERT_TRUE(romset::write_zip(path, {entry("entry.bin", data, c.stored, c.how)}, err, 6)) << err;
        std::vector<uint8_t> zip;
        ASSERT_TRUE(romset::read_file(path, zip, err)) << err;
        const bool good = c.how == damage::none;
        for (const bool from_file : {true, false}) {
            SCOPED_TRACE(from_file ? "from the file" : "from memory");
            zip_archive z;
            ASSERT_TRUE(from_file ? z.open(path.c_str()) : z.open_memory(zip.data(), zip.size()));
            // Whole, through the vector form.
            std::vector<uint8_t> out;
            EXPECT_EQ(z.extract(0, out, data.size()), good);
            if (good) {
                EXPECT_EQ(out, data);
            }
            // In uneven pieces, straight into a buffer.
            zip_entry_reader r;
            ASSERT_TRUE(r.open(z, 0, data.size()));
            std::vector<uint8_t> got(data.size(), 0xEE);
            bool ok = true;
            for (size_t at = 0, step = 1; ok && at < got.size(); at += step, step = step * 3 + 1) {
                step = std::min(step, got.size() - at);
                ok = r.read(got.data() + at, step);
            }
            ok = r.finish() && ok;
            EXPECT_EQ(ok, good);
            if (good) {
                EXPECT_EQ(got, data);
                EXPECT_EQ(r.crc(), zip_crc32(data));
            }
        }
    }
    fs::remove(path);
}

TEST(ZipEntryReader, SizesReadsAndSeveralEntriesAtOnce) {
    const std::vector<uint8_t> data = sample_data();
    std::vector<uint8_t> other(data.rbegin(), data.rend());
    const std::string path = archive_path("zip_reader_pair.zip");
    std::string err;
    const std::vector<romset::entry> entries = {entry("a.bin", data, false), entry("b.bin", other, true),
                                                entry("empty.bin", {}, false)};
    ASSERT_TRUE(romset::write_zip(path, entries, err, 6)) << err;
    zip_archive z;
    ASSERT_TRUE(z.open(path.c_str()));

    zip_entry_reader r;
    EXPECT_FALSE(r.open(z, 0, data.size() - 1));  // not the declared size
    EXPECT_FALSE(r.open(z, 3, 0));                // no such entry
    EXPECT_FALSE(r.read(other.data(), 1));        // nothing open
    ASSERT_TRUE(r.open(z, 2, 0));
    EXPECT_TRUE(r.finish());
    ASSERT_TRUE(r.open(z, 0, data.size()));
    std::vector<uint8_t> big(data.size() + 1);
    EXPECT_FALSE(r.read(big.data(), big.size()));  // more than declared
    EXPECT_FALSE(r.read(big.data(), 1));           // and failed for good
    EXPECT_FALSE(r.finish());

    // Two entries of one archive file read side by side, a piece of each in turn.
    zip_entry_reader a, b;
    ASSERT_TRUE(a.open(z, 0, data.size()));
    ASSERT_TRUE(b.open(z, 1, other.size()));
    std::vector<uint8_t> got_a(data.size()), got_b(other.size());
    for (size_t at = 0; at < data.size(); at += 10000) {
        const size_t n = std::min<size_t>(10000, data.size() - at);
        ASSERT_TRUE(a.read(got_a.data() + at, n));
        ASSERT_TRUE(b.read(got_b.data() + at, n));
        EXPECT_EQ(a.remaining(), data.size() - at - n);
    }
    EXPECT_TRUE(a.finish());
    EXPECT_TRUE(b.finish());
    EXPECT_EQ(got_a, data);
    EXPECT_EQ(got_b, other);
    z.close();
    fs::remove(path);

    // Bytes in memory that are no archive.
    const std::vector<uint8_t> junk(100, 0x50);
    EXPECT_FALSE(z.open_memory(junk.data(), junk.size()));
    EXPECT_FALSE(z.open_memory(junk.data(), 10));
    EXPECT_FALSE(z.open_memory(nullptr, 0));
    EXPECT_EQ(z.num_files(), 0u);
}

// The smallest archive is its 22-byte end record with no entries: it opens, from a
// file and from memory, and the ROM set check then lists every file as missing. One
// byte less is no archive.
TEST(ZipArchive, AnEmptyArchiveOpensFromAFileAndFromMemory) {
    std::vector<uint8_t> eocd(22, 0);
    eocd[0] = 0x50, eocd[1] = 0x4B, eocd[2] = 0x05, eocd[3] = 0x06;
    std::string missing = "Not the Ostrel 'vashmere' set. Missing:";
    for (const rom_entry& row : rom_set_files) missing += std::string(" ") + row.name;
    const std::string path = archive_path("zip_empty.zip");
    for (const size_t size : {size_t(22), size_t(21)}) {
        const std::vector<uint8_t> bytes(eocd.begin(), eocd.begin() + ptrdiff_t(size));
        std::string err;
        ASSERT_TRUE(romset::write_file(path, bytes, err)) << err;
        const bool archive = size == 22;
        for (const bool from_file : {true, false}) {
            SCOPED_TRACE(::testing::Message() << size << " bytes " << (from_file ? "from the file" : "from memory"));
            zip_archive z;
            EXPECT_EQ(from_file ? z.open(path.c_str()) : z.open_memory(bytes.data(), bytes.size()), archive);
            EXPECT_EQ(z.num_files(), 0u);
            std::string text;
            EXPECT_FALSE(from_file ? rom_set_check(path.c_str(), text)
                                   : rom_set_check(bytes, path.c_str(), text));
            EXPECT_EQ(text, archive ? missing : "Cannot open \"" + path + "\" as a zip archive.");
        }
    }
    fs::remove(path);
}

// Names match without regard to ASCII letter case over the whole alphabet, A and Z
// included; the characters just outside it ('@' and '[' against '`' and '{') are
// not letters and match only themselves.
TEST(ZipArchive, EveryLetterMatchesItsOtherCaseAndNothingBeyondTheAlphabet) {
    const std::string path = archive_path("zip_letters.zip");
    std::string err;
    ASSERT_TRUE(romset::write_zip(path,
                                  {entry("ABCDEFGHIJKLMNOPQRSTUVWXYZ.BIN", {1}, true), entry("@[.bin", {2}, true),
                                   entry("`{.bin", {3}, true)},
                                  err))
        << err;
    zip_archive z;
    ASSERT_TRUE(z.open(path.c_str()));
    const struct {
        const char* name;
        int index;
    } lookups[] = {
        {"abcdefghijklmnopqrstuvwxyz.bin", 0},
        {"aBcDeFgHiJkLmNoPqRsTuVwXyZ.Bin", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.BIN", 0},
        {"@[.BIN", 1},
        {"`{.bin", 2},
        {"@{.bin", -1},
        {"`[.bin", -1},
    };
    for (const auto& l : lookups) EXPECT_EQ(zip_find_entry(z, l.name), l.index) << l.name;
    z.close();
    fs::remove(path);
}

}  // namespace
