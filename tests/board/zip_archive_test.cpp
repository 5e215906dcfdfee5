// The ZIP adapter's extraction: stored and deflated entries are read as they
// are stored and inflated by the adapter itself, so every way an entry's data
// can disagree with its directory record is tried on both methods, from a file
// and from memory, whole and in pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace
