/*
 * Builds zip archives with the romset helpers, hands them to the rom_set functions, and compares
 * the returned message and the assembled regions with values worked out here. The archives start
 * from zero_entries, a complete set built once per process, or from a romset::content that
 * build_set writes and files_of reproduces in memory. Tests copy the entries, edit the copy by
 * table row, write it to a path of their own and remove it at the end. The load tests turn the
 * source files into regions through expected_regions, which does not use the loader. The others
 * cover entry lookup, damaged or mangled archives, and the set builder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/rom_set.h"
#include "board/zip_archive.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

namespace fs = std::filesystem;
using entries_t = std::vector<romset::entry>;

// A path of the test's own in the build tree (tests run in parallel processes).
std::string test_path(const std::string& suffix) {
    // Parameterised tests have slashes in their suite and test names, so each character that is
    // not a letter or digit becomes an underscore. The suffix is added after that and keeps its
    // dot. Two files of one test need different suffixes, or the second overwrites the first.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (!isalnum(uint8_t(c))) c = '_';
    // An existing directory is no error here, so parallel test processes can all make this call.
    fs::create_directories(ROMSET_TEST_DIR);
    return std::string(ROMSET_TEST_DIR) + "/" + name + suffix;
}

// The entries of a complete set whose files are zeros apart from their CRC bytes:
// cheap to build, and enough for everything the check looks at.
const entries_t& zero_entries() {
    // Built on the first call and shared by the later tests of the same process. A failure to
    // build is reported only in the test that called first. Callers that edit entries must work on
    // a copy.
    static const entries_t entries = [] {
        romset::content c;
        c.fill = romset::fill_kind::zero;
        entries_t e;
        std::string err;
        EXPECT_TRUE(romset::set_entries(c, e, err)) << err;
        return e;
    }();
    return entries;
}

// Sets the name and the data only; the other fields keep their defaults. The name goes in as
// given, so it may carry folders or end in a slash.
romset::entry named(const std::string& name, std::vector<uint8_t> data) {
    romset::entry e;
    e.name = name;
    e.data = std::move(data);
    return e;
}

// Compares the whole name, case and folders included, and removes each match. Later entries move
// down, so an edit that also uses table rows as positions has to take the shift into account.
void drop(entries_t& e, const std::string& name) {
    std::erase_if(e, [&](const romset::entry& x) { return x.name == name; });
}

// Has no space at its end: the lists that follow it in a message, such as " Missing:
// program_00.rom", bring their own leading space.
const std::string not_set = "Not the Ostrel 'vashmere' set.";
std::string looks_like(const std::string& d) {
    return "This looks like " + d + ", not Vashmere (World). Select the Ostrel 'vashmere' set.";
}

// ---------------------------------------------------------------- the check

struct check_case {
    // Shown by PrintTo when a case fails; the test's own name carries only the index.
    const char* what;
    std::function<void(entries_t&)> edit;  // applied to a complete set
    // Text that starts with '=' is the set name for looks_like. Other text is what follows
    // not_set, so it starts with a space.
    const char* message;                   // nullptr: the check passes
};

// The edits address entries by position, which works because zero_entries is in table order: e[3]
// is program_03.rom. A case put in the middle renumbers the case_N names after it.
const check_case check_cases[] = {
    {"complete set", [](entries_t&) {}, nullptr},
    {"folders, letter case and extra entries",
     [](entries_t& e) {
         // The steps of three and two give each mix within the first four entries: 0 gets folder
         // and capitals, 1 neither, 2 capitals only, 3 the folder only.
         for (size_t i = 0; i < e.size(); i++) {
             if (i % 3 == 0) e[i].name = "roms/deeper/" + e[i].name;
             if (i % 2 == 0)
                 for (char& c : e[i].name) c = char(toupper(uint8_t(c)));
         }
         // Placed in the middle, this moves the later entries off their table rows, so the check
         // has to find files by name and not by position.
         e.insert(e.begin() + 5, named("readme.txt", {'h', 'i'}));
         e.push_back(named("extra/unused.bin", std::vector<uint8_t>(300, 7)));
     },
     nullptr},
    {"backslash folder without a slash", [](entries_t& e) { e[0].name = "dir\\" + e[0].name; }, nullptr},
    {"a\\b/c is compared as c", [](entries_t& e) { e[0].name = "a\\b/" + e[0].name; }, nullptr},
    {"a/b\\c is compared as b\\c", [](entries_t& e) { e[0].name = "a/b\\" + e[0].name; },
     " Missing: program_00.rom"},
    {"the first of two same-named entries is the one tested (bad first)",
     [](entries_t& e) {
         // Once the folder is cut off, the copy has the same name as the good entry. The extra
         // byte gives it the wrong size, and being first it is the one judged.
         romset::entry bad = e[1];
         bad.name = "old/" + bad.name;
         bad.data.push_back(0);
         e.insert(e.begin(), bad);
     },
     " Wrong size/CRC: program_01.rom"},
    {"the first of two same-named entries is the one tested (good first)",
     [](entries_t& e) {
         // One flipped bit keeps the size but always changes a CRC-32, so the case would fail if
         // the later entry were tested.
         romset::entry bad = e[1];
         bad.name = "old/" + bad.name;
         bad.data[0] ^= 1;
         e.push_back(bad);
     },
     nullptr},
    {"missing files are listed in table order",
     [](entries_t& e) {
         // Dropped in the reverse of table order, so the expected order can't come from the order
         // of the edits.
         drop(e, "samples_26.rom");
         drop(e, "sprite_04.rom");
         drop(e, "program_00.rom");
     },
     " Missing: program_00.rom sprite_04.rom samples_26.rom"},
    {"wrong size and wrong CRC are listed in table order",
     [](entries_t& e) {
         // The three edits cover both ways to be wrong: rows 20 and 25 are one byte too short and
         // too long, row 2 has its size and another CRC-32. The message puts them in one list
         // without telling them apart.
         e[20].data.pop_back();  // tile_hi_20: one byte short
         e[2].data[100] ^= 0x10; // program_02: right size, other bytes
         e[25].data.push_back(0);
     },
     " Wrong size/CRC: program_02.rom tile_hi_20.rom samples_25.rom"},
    {"both lists, missing first",
     [](entries_t& e) {
         e[7].data[0] = 1;
         drop(e, "sound_23.rom");
     },
     " Missing: sound_23.rom Wrong size/CRC: sprite_07.rom"},
    {"the fourth program file absent and no marker: it is listed as missing",
     [](entries_t& e) { drop(e, "program_03.rom"); }, " Missing: program_03.rom"},
    {"another set's marker",
     [](entries_t& e) {
         // The marker has effect only because the fourth program file is gone. Its three bytes
         // match no real file: the name alone decides.
         drop(e, "program_03.rom");
         e.push_back(named("pelldrn_program_03.rom", {1, 2, 3}));
     },
     "=Pelldrin (pelldrn)"},
    {"the other-set message wins over missing files",
     [](entries_t& e) {
         // Leaves just the first two program files. The message still names the other set and does
         // not list the absent files. The marker is in capitals and in a folder, so it is matched
         // by the same name rules as the files.
         e.resize(2);
         e.push_back(named("sets/MORWICK_PROGRAM_03.ROM", {1}));
     },
     "=Morrowick (morwick)"},
    {"markers are tried in table order, not directory order",
     [](entries_t& e) {
         // Two markers are present, the one expected to lose at the front of the directory and the
         // winner at the end, so a search in directory order would give the wrong answer.
         drop(e, "program_03.rom");
         e.insert(e.begin(), named("morwick_program_03.rom", {1}));
         e.push_back(named("a\\program_03J.rom", {1}));
     },
     "=Vashmere (Japan, vashmerej)"},
    {"a marker beside a wrong fourth program file does not count",
     [](entries_t& e) {
         // The file is there under its name though its size is wrong, and that is enough for the
         // marker to be passed over.
         e[3].data.push_back(0);
         e.push_back(named("program_03j.rom", {1}));
     },
     " Wrong size/CRC: program_03.rom"},
    {"a damaged entry with a right directory passes the check",
     [](entries_t& e) { e[9].harm = romset::damage::corrupt_stream; }, nullptr},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const check_case& c, std::ostream* os) { *os << c.what; }

// The plain TESTs below use the same suite name without a clash, since the parameterised ones are
// registered as Cases/RomSetCheck.
class RomSetCheck : public testing::TestWithParam<check_case> {};

// Writes the edited set and tests the answer and the exact message. The form of c.message selects
// the expectation: null for a pass, a leading '=' for another set, anything else for a list of
// faulty files.
TEST_P(RomSetCheck, JudgesTheDirectory) {
    const check_case& c = GetParam();
    // A copy, as the edit must not reach the entries shared with the other tests.
    entries_t e = zero_entries();
    c.edit(e);
    const std::string path = test_path(".zip");
    std::string err;
    ASSERT_TRUE(romset::write_zip(path, e, err)) << err;

    // A value the check would not produce, so the test can tell that a pass leaves the caller's
    // text alone.
    std::string text = "untouched";
    const bool ok = rom_set_check(path.c_str(), text);
    if (!c.message) {
        EXPECT_TRUE(ok) << text;
        EXPECT_EQ(text, "untouched");
    } else if (c.message[0] == '=') {
        EXPECT_FALSE(ok);
        // The + 1 steps over the '=' that only marks the kind of message.
        EXPECT_EQ(text, looks_like(c.message + 1));
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(text, not_set + c.message);
    }
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Cases, RomSetCheck, testing::ValuesIn(check_cases),
                         [](const testing::TestParamInfo<check_case>& info) {
                             // The index is used because GoogleTest allows only letters, digits
                             // and underscores in these names, and the descriptions contain spaces
                             // and punctuation.
                             return "case_" + std::to_string(info.index);
                         });

// Holds check and load to the same message for each path that can't be opened as an archive: a
// folder, a text file, a truncated set, an empty file, a lone end record, a path that does not
// exist, and a null or empty path.
TEST(RomSetCheck, FilesThatAreNoArchive) {
    const std::string dir = test_path("_dir");
    fs::create_directories(dir);
    const std::string text_file = test_path(".txt");
    std::string err;
    ASSERT_TRUE(romset::write_file(text_file, std::vector<uint8_t>(4000, 'x'), err));

    // A set cut short loses its directory.
    const std::string cut = test_path("_cut.zip");
    ASSERT_TRUE(romset::write_zip(cut, zero_entries(), err)) << err;
    fs::resize_file(cut, fs::file_size(cut) / 2);
    // An empty file and a bare end-of-directory record that claims entries.
    const std::string empty = test_path("_empty.zip");
    ASSERT_TRUE(romset::write_file(empty, {}, err));
    const std::string lying = test_path("_lying.zip");
    // The record is the whole file, so there is no room before it for the entries it counts.
    std::vector<uint8_t> eocd = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(romset::write_file(lying, eocd, err));

    for (const std::string& p : {dir, text_file, cut, empty, lying, dir + "/does_not_exist.zip"}) {
        SCOPED_TRACE(p);
        std::string text;
        EXPECT_FALSE(rom_set_check(p.c_str(), text));
        EXPECT_EQ(text, "Cannot open \"" + p + "\" as a zip archive.");
        rom_regions r;
        // Cleared so that the message tested next must come from the load and can't be left over
        // from the check.
        text.clear();
        EXPECT_FALSE(rom_set_load(p.c_str(), r, text));
        EXPECT_EQ(text, "Cannot open \"" + p + "\" as a zip archive.");
    }
    std::string text;
    // A null path is reported as an empty name, exactly as the empty string is.
    EXPECT_FALSE(rom_set_check(nullptr, text));
    EXPECT_EQ(text, "Cannot open \"\" as a zip archive.");
    text.clear();
    EXPECT_FALSE(rom_set_check("", text));
    EXPECT_EQ(text, "Cannot open \"\" as a zip archive.");
    rom_regions r;
    EXPECT_FALSE(rom_set_load(nullptr, r, text));
    EXPECT_EQ(text, "Cannot open \"\" as a zip archive.");
    // remove_all is used because the first path is a folder. The path that does not exist is left
    // out of this list.
    for (const std::string& p : {dir, text_file, cut, empty, lying}) fs::remove_all(p);
}

TEST(RomSetCheck, LongPathsAreCutSafelyIntoABuffer) {
    // 300 two-byte characters: the message does not fit a 256-byte buffer.
    std::string path = "/nonexistent/";
    // The path is 13 + 600 bytes. The message starts with 26 bytes (13 for the words and quote, 13
    // for the path's prefix), which leaves 229 of the 255 usable ones. 114 characters take 228, so
    // the text ends at 254 bytes and one byte stays unused rather than holding half a character.
    for (int i = 0; i < 300; i++) path += "\xC3\xA9";
    char buf[256];
    // Filled with a visible character, so the terminating NUL read below has to be written by the
    // call.
    std::memset(buf, '#', sizeof buf);
    EXPECT_FALSE(rom_set_check(path.c_str(), buf, sizeof buf));
    const std::string got(buf);
    EXPECT_LT(got.size(), sizeof buf);
    EXPECT_EQ(got.rfind("Cannot open \"/nonexistent/", 0), 0u);
    // Cut after a whole character: the tail is a complete two-byte sequence.
    EXPECT_EQ((got.size() - 26) % 2, 0u);
    // The second byte of the repeated character; a cut through the middle would leave 0xC3 at the
    // end.
    EXPECT_EQ(uint8_t(got.back()), 0xA9);

    // size is the buffer size told to copy_error_text and includes the NUL, so at most size - 1
    // bytes of text fit.
    struct cut_case {
        std::string text;
        size_t size;
        std::string want;
    };
    // With size 5 there is room for four bytes: "ab" and two of the three bytes of the next
    // character, so that character is dropped whole. The four-byte character with size 4 has room
    // for three and leaves nothing. Size 1 holds only the NUL.
    const cut_case cases[] = {
        {"abc", 10, "abc"},
        {"abc", 3, "ab"},
        {"ab\xE2\x82\xAC", 5, "ab"},        // a 3-byte sequence needs 5 + NUL
        {"ab\xE2\x82\xAC", 6, "ab\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80x", 4, ""},
        {"abc", 1, ""},
    };
    for (const auto& c : cases) {
        char out[16];
        // The real buffer is 16 bytes and no case claims more than 10, so each claimed size lies
        // inside it.
        std::memset(out, '#', sizeof out);
        copy_error_text(c.text, out, c.size);
        EXPECT_EQ(std::string(out), c.want) << c.text << " into " << c.size;
    }
    copy_error_text("abc", nullptr, 10);  // no buffer: nothing to do
}

// ---------------------------------------------------------------- entry lookup and reads

TEST(RomSetEntries, FindEntryByNameWithoutFolderAndCase) {
    const std::string path = test_path(".zip");
    std::string err;
    // The name compared is what follows the last slash; only a name without a slash is cut at its
    // backslash. The first entry therefore keeps "y\Alpha.bin", the third becomes "gamma.bin", and
    // the last, which ends in a slash, becomes empty.
    const entries_t e = {named("x/y\\Alpha.bin", {1}), named("BETA.BIN", {2}), named("q\\gamma.bin", {3}),
                         named("z/beta.bin", {4}), named("delta.bin/", {})};
    ASSERT_TRUE(romset::write_zip(path, e, err)) << err;
    zip_archive z;
    ASSERT_TRUE(z.open(path.c_str()));
    EXPECT_EQ(z.num_files(), 5u);
    EXPECT_EQ(zip_find_entry(z, "alpha.bin"), -1);  // compared as "y\Alpha.bin"
    EXPECT_EQ(zip_find_entry(z, "y\\ALPHA.bin"), 0);
    EXPECT_EQ(zip_find_entry(z, "beta.bin"), 1);    // first in directory order
    EXPECT_EQ(zip_find_entry(z, "GAMMA.BIN"), 2);
    EXPECT_EQ(zip_find_entry(z, "delta.bin"), -1);
    EXPECT_EQ(zip_find_entry(z, ""), 4);            // a folder entry has an empty name
    // A null name is simply not found, unlike the empty name above, which matches the folder
    // entry.
    EXPECT_EQ(zip_find_entry(z, nullptr), -1);

    zip_entry_stat st;
    // The record gives the full stored name with its folder; cutting the folder off belongs to the
    // lookup.
    ASSERT_TRUE(z.file_stat(3, st));
    EXPECT_EQ(st.name, "z/beta.bin");
    EXPECT_EQ(st.size, 1u);
    EXPECT_EQ(st.crc32, zip_crc32(std::vector<uint8_t>{4}));
    // Five entries have indexes 0 to 4, so 5 is the first one out of range and must be refused.
    EXPECT_FALSE(z.file_stat(5, st));
    std::vector<uint8_t> out;
    // The last argument is the largest size accepted. It equals the entry's size here, which shows
    // that the limit itself is still allowed.
    ASSERT_TRUE(z.extract(3, out, 1));
    EXPECT_EQ(out, std::vector<uint8_t>{4});
    z.close();
    // A closed archive acts as one without entries: the count is zero and a name that was found
    // before is not found now.
    EXPECT_EQ(z.num_files(), 0u);
    EXPECT_EQ(zip_find_entry(z, "beta.bin"), -1);
    fs::remove(path);
}

// Puts one good file beside entries that fail in different ways and reads them one by one, without
// rom_set_check in front. It shows that rom_read_entry does its own comparison with the table and
// does not rely on an earlier check.
TEST(RomSetEntries, ReadEntryChecksSizeAndCrcAgainstTheTable) {
    const std::string path = test_path(".zip");
    std::string err;
    entries_t e;
    e.push_back(zero_entries()[22]);                        // sound_22.rom: good
    e.push_back(zero_entries()[23]);
    e.back().data[5] = 1;                                   // sound_23.rom: CRC differs
    // Begins with the name of a good file, so a lookup by prefix instead of by whole name could
    // pick it up.
    e.push_back(named("sound_22.rom.bak", std::vector<uint8_t>(10, 0)));
    e.push_back(zero_entries()[10]);
    e.back().harm = romset::damage::data_longer;            // sprite_10.rom: more than recorded
    e.push_back(zero_entries()[11]);
    e.back().harm = romset::damage::crc_mismatch;
    e.push_back(zero_entries()[12]);
    e.back().harm = romset::damage::data_shorter;
    e.push_back(zero_entries()[13]);
    e.back().harm = romset::damage::corrupt_stream;
    e.push_back(zero_entries()[14]);
    e.back().data.resize(0x200100);                         // sprite_hi_14.rom: too long
    ASSERT_TRUE(romset::write_zip(path, e, err)) << err;
    zip_archive z;
    ASSERT_TRUE(z.open(path.c_str()));

    std::string text;
    // The reader works on the open archive and puts its messages in text, so both must outlive it.
    rom_reader rd{z, text};
    std::vector<uint8_t> bytes = {9, 9, 9};
    ASSERT_TRUE(rom_read_entry(rd, "SOUND_22.ROM", bytes));
    EXPECT_EQ(bytes, zero_entries()[22].data);
    EXPECT_TRUE(text.empty());

    // In order: a CRC-32 that differs from the table, the four kinds of damage, a file that is too
    // long, a table file absent from this archive, and a name that is in neither the archive nor
    // the table.
    const char* refused[] = {"sound_23.rom",  "sprite_10.rom",    "sprite_11.rom",    "sprite_hi_12.rom",
                             "sprite_hi_13.rom", "sprite_hi_14.rom", "sprite_hi_15.rom", "not_in_table.rom"};
    for (const char* name : refused) {
        // Starts with a byte in it, so the emptiness tested below must come from the failed read.
        bytes = {1};
        EXPECT_FALSE(rom_read_entry(rd, name, bytes)) << name;
        // text is not cleared between the reads, so each failure must replace the previous message
        // and not add to it.
        EXPECT_EQ(text, std::string(name) + ": read error or CRC mismatch.");
        EXPECT_TRUE(bytes.empty());
    }
    fs::remove(path);
}

// ---------------------------------------------------------------- the assembly

// What each region must hold, worked out from the files independently of the loader.
// The loops index raw pointers: the tests are built unoptimised, where every
// element access through a container would be a call, over some 48 MB.
rom_regions expected_regions(const std::vector<std::vector<uint8_t>>& f) {
    // The file list must hold the rows in table order, each at its table size, as the loops index
    // it without checks. Each region starts as zeros, and what no file covers stays so.
    rom_regions x;
    x.program.assign(0x80000, 0);
    {
        // Each file supplies one byte lane of the 32-bit words, file 0 the highest. CPU address 6
        // is therefore word 1, bits 15-8, which is byte 1 of file 2.
        uint32_t* out = x.program.data();
        const uint8_t *b0 = f[0].data(), *b1 = f[1].data(), *b2 = f[2].data(), *b3 = f[3].data();
        for (size_t i = 0; i < 0x80000; i++)
            out[i] = uint32_t(b0[i]) << 24 | uint32_t(b1[i]) << 16 | uint32_t(b2[i]) << 8 | b3[i];
    }
    // Sprite pairs: byte interleave at 0, 4, 8 and 12 MB.
    x.sprite_gfx.assign(0xD00000, 0);
    // Pair p is rows 4 + 2p and 5 + 2p, so rows 8 and 9 go to 0x800000. The region ends 0x100000
    // after the last base, which leaves at most 0x80000 bytes for each file of the last pair.
    const size_t sprite_base[] = {0x000000, 0x400000, 0x800000, 0xC00000};
    for (size_t p = 0; p < 4; p++) {
        uint8_t* out = x.sprite_gfx.data() + sprite_base[p];
        const uint8_t *even = f[4 + 2 * p].data(), *odd = f[5 + 2 * p].data();
        // The length is taken from the even file; both files of a pair have the same size.
        for (size_t j = 0, n = f[4 + 2 * p].size(); j < n; j++) {
            out[2 * j] = even[j];
            out[2 * j + 1] = odd[j];
        }
    }
    // Rows 12 to 15 are copied unchanged at steps of 0x200000. The last starts at 0x600000 and has
    // only 0x80000 bytes before the region ends.
    x.sprite_gfx_hi.assign(0x680000, 0);
    for (size_t k = 0; k < 4; k++)
        std::copy(f[12 + k].begin(), f[12 + k].end(), x.sprite_gfx_hi.begin() + ptrdiff_t(k * 0x200000));
    // Tile pairs: 16-bit interleave at 0 and 4 MB.
    x.tile_gfx.assign(0x600000, 0);
    // Two bytes are taken from each file in turn. For j = 2, bytes 2 and 3 of the first file go to
    // 4 and 5, and the same bytes of the second file to 6 and 7. Rows 18 and 19 start at 0x400000.
    for (size_t p = 0; p < 2; p++) {
        uint8_t* out = x.tile_gfx.data() + p * 0x400000;
        const uint8_t *first = f[16 + 2 * p].data(), *second = f[17 + 2 * p].data();
        for (size_t j = 0, n = f[16 + 2 * p].size(); j < n; j += 2)
            for (size_t b = 0; b < 2; b++) {
                out[2 * j + b] = first[j + b];
                out[2 * j + 2 + b] = second[j + b];
            }
    }
    x.tile_gfx_hi.assign(0x300000, 0);
    std::copy(f[20].begin(), f[20].end(), x.tile_gfx_hi.begin());
    std::copy(f[21].begin(), f[21].end(), x.tile_gfx_hi.begin() + 0x200000);
    x.sound_program.assign(0xC0000, 0);
    {
        // The files fill the last 0x40000 words, 0x80000 to 0xBFFFF; the words below stay zero.
        // Row 22 gives the high byte of each word and row 23 the low byte.
        uint16_t* out = x.sound_program.data() + 0x80000;
        const uint8_t *high = f[22].data(), *low = f[23].data();
        for (size_t j = 0; j < 0x40000; j++) out[j] = uint16_t(high[j] << 8 | low[j]);
    }
    x.samples.assign(0x800000, 0);
    // These are word indexes, not byte offsets. Each file byte becomes the high half of one word
    // with a zero low half, so 0x5A is stored as 0x5A00. Nothing is placed in the first 0x200000
    // words.
    const size_t sample_base[] = {0x200000, 0x400000, 0x700000};
    for (size_t k = 0; k < 3; k++) {
        uint16_t* out = x.samples.data() + sample_base[k];
        const uint8_t* in = f[24 + k].data();
        for (size_t j = 0, n = f[24 + k].size(); j < n; j++) out[j] = uint16_t(in[j] << 8);
    }
    return x;
}

// Compared whole first (one call), element by element only to name the first difference.
template <typename V>
void expect_same(const V& got, const V& want, const char* region) {
    // The sizes must agree before the memcmp below, which reads the same length from both. A
    // mismatch leaves only this function, so the other regions are still compared.
    ASSERT_EQ(got.size(), want.size()) << region;
    // An empty region returns early because its data pointer may be null, which memcmp does not
    // accept.
    if (got.size() == 0 || std::memcmp(got.data(), want.data(), got.size() * sizeof(got[0])) == 0) return;
    const auto at = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(at.first == got.end()) << region << " differs first at index 0x" << std::hex
                                       << (at.first - got.begin());
}

// Compares all seven regions in full, so a byte that lands outside its place is caught as well as
// a missing one.
void expect_regions_hold(const rom_regions& r, const std::vector<std::vector<uint8_t>>& f) {
    const rom_regions x = expected_regions(f);
    expect_same(r.program, x.program, "program");
    expect_same(r.sprite_gfx, x.sprite_gfx, "sprite_gfx");
    expect_same(r.sprite_gfx_hi, x.sprite_gfx_hi, "sprite_gfx_hi");
    expect_same(r.tile_gfx, x.tile_gfx, "tile_gfx");
    expect_same(r.tile_gfx_hi, x.tile_gfx_hi, "tile_gfx_hi");
    expect_same(r.sound_program, x.sound_program, "sound_program");
    expect_same(r.samples, x.samples, "samples");
}

// Makes again, in memory, the files that build_set writes for the same content, so the expected
// regions need not be read back from the archive under test. The content passed here must equal
// the one the set was built with.
std::vector<std::vector<uint8_t>> files_of(const romset::content& c) {
    std::vector<std::vector<uint8_t>> f(romset::row_count);
    std::string err;
    for (int row = 0; row < romset::row_count; row++) EXPECT_TRUE(romset::row_file(row, c, f[size_t(row)], err)) << err;
    return f;
}

TEST(RomSetLoad, PatternSetLandsInEveryRegionAndNothingElse) {
    romset::content c;
    c.seed = 11;
    const std::string path = test_path(".zip");
    std::string err;
    ASSERT_TRUE(romset::build_set(path, c, err)) << err;

    // Regions holding data of an earlier load, at other sizes, are rebuilt whole.
    rom_regions r;
    // The old sizes cover the different starts: smaller than needed, larger (0xE00000 against
    // 0xD00000) and equal, while the regions not named here start empty.
    r.program.assign(10, 0xDEADBEEF);
    r.sprite_gfx.assign(0xE00000, 0x77);
    r.samples.assign(0x800000, 0x5555);
    r.tile_gfx_hi.assign(5, 1);
    std::string text = "untouched";
    ASSERT_TRUE(rom_set_load(path.c_str(), r, text)) << text;
    EXPECT_EQ(text, "untouched");
    expect_regions_hold(r, files_of(c));
    fs::remove(path);
}

TEST(RomSetLoad, ProgramImagesSitAtTheirCpuAddresses) {
    romset::content c;
    c.fill = romset::fill_kind::zero;
    // The first four bytes are 0x01, 0x08, 0x0F and 0x16, which gives the word 0x01080F16 expected
    // below. 4096 bytes fill words 0 to 1023, so word 1024 is the first one past the image.
    for (int i = 0; i < 4096; i++) c.program.push_back(uint8_t(i * 7 + 1));
    for (int i = 0; i < 1000; i++) c.sound_program.push_back(uint8_t(0xFF - i));
    const std::string path = test_path(".zip");
    std::string err;
    ASSERT_TRUE(romset::build_set(path, c, err)) << err;
    rom_regions r;
    ASSERT_TRUE(rom_set_load(path.c_str(), r, err)) << err;

    // CPU address 0 in bits 31-24 of word 0.
    EXPECT_EQ(r.program[0], 0x01080F16u);
    // Address 5, for example, is in word 1 and is shifted down by 16, which picks the second byte
    // from the top.
    for (size_t a = 0; a < c.program.size(); a++)
        ASSERT_EQ(uint8_t(r.program[a / 4] >> (24 - 8 * (a % 4))), c.program[a]) << a;
    EXPECT_EQ(r.program[1024], 0u);
    // Sound program byte a at sound word 0x80000 + a / 2, even bytes high.
    EXPECT_EQ(r.sound_program[0x7FFFF], 0u);
    // The image starts with 0xFF and 0xFE, so the even byte is in the high half. The word just
    // below, 0x7FFFF, lies before the area the files cover.
    EXPECT_EQ(r.sound_program[0x80000], 0xFFFEu);
    for (size_t a = 0; a < c.sound_program.size(); a++)
        ASSERT_EQ(uint8_t(r.sound_program[0x80000 + a / 2] >> (a % 2 ? 0 : 8)), c.sound_program[a]) << a;
    expect_regions_hold(r, files_of(c));
    fs::remove(path);
}

TEST(RomSetLoad, TheFirstOfTwoSameNamedEntriesIsRead) {
    romset::content c;
    c.fill = romset::fill_kind::zero;
    romset::content other;
    other.seed = 3;  // pattern, forged to the same CRC-32
    entries_t e = zero_entries();
    romset::entry first;
    first.name = "first/SPRITE_HI_15.rom";
    std::string err;
    // The same size and CRC-32 as the zero file but other bytes: the check accepts either one, and
    // only the loaded data shows which entry was read.
    ASSERT_TRUE(romset::row_file(15, other, first.data, err)) << err;
    e.insert(e.begin(), first);
    const std::string path = test_path(".zip");
    ASSERT_TRUE(romset::write_zip(path, e, err)) << err;

    rom_regions r;
    ASSERT_TRUE(rom_set_load(path.c_str(), r, err)) << err;
    auto f = files_of(c);
    // The expected files take the pattern in row 15; the zero entry, still present later in the
    // archive, must have no effect.
    f[15] = first.data;
    expect_regions_hold(r, f);
    fs::remove(path);
}

// A table row and the harm done to its entry. The harm leaves the directory record matching the
// table.
struct damage_case {
    int row;
    romset::damage how;
};

void PrintTo(const damage_case& d, std::ostream* os) { *os << "row " << d.row << ", damage " << int(d.how); }

class RomSetLoadDamage : public testing::TestWithParam<damage_case> {};

// The check looks only at the directory and passes, so the fault appears when the file is read.
// The state of the regions afterwards shows how far the load got.
TEST_P(RomSetLoadDamage, PassesTheCheckAndStopsTheAssemblyAtThatFile) {
    const damage_case& d = GetParam();
    entries_t e = zero_entries();
    e[size_t(d.row)].harm = d.how;
    const std::string path = test_path(".zip");
    std::string err;
    ASSERT_TRUE(romset::write_zip(path, e, err)) << err;

    std::string text;
    ASSERT_TRUE(rom_set_check(path.c_str(), text)) << text;
    rom_regions r;
    // Four words, far from the real size, so that a rebuilt program region is recognised by its
    // size alone.
    r.program.assign(4, 0x12345678);
    EXPECT_FALSE(rom_set_load(path.c_str(), r, text));
    EXPECT_EQ(text, std::string(romset::row_name(d.row)) + ": read error or CRC mismatch.");
    // The program region is only rebuilt once its four files are read; the sound
    // program region is only touched after every graphics file.
    if (d.row <= 3) EXPECT_EQ(r.program, std::vector<uint32_t>(4, 0x12345678));
    else EXPECT_EQ(r.program.size(), 0x80000u);
    // A failure in row 22 already finds the region sized: it is set up before its files are known
    // to be good. A failure in an earlier row leaves it empty.
    EXPECT_EQ(r.sound_program.empty(), d.row < 22);
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Cases, RomSetLoadDamage,
                         testing::Values(damage_case{2, romset::damage::corrupt_stream},
                                         damage_case{5, romset::damage::crc_mismatch},
                                         damage_case{17, romset::damage::data_longer},
                                         damage_case{22, romset::damage::data_shorter},
                                         damage_case{26, romset::damage::corrupt_stream}));

// Three faults at once: one file absent, one with a wrong CRC-32, one with damaged data. The
// message lists the first two, which the directory shows, and says nothing of the damage in row 0,
// because no file is read after a failed check.
TEST(RomSetLoad, CheckFailureComesFirst) {
    romset::variant v;
    v.missing = {24};
    v.wrong_crc = {1};
    v.damaged[0] = romset::damage::corrupt_stream;
    romset::content c;
    c.fill = romset::fill_kind::zero;
    const std::string path = test_path(".zip");
    std::string err;
    ASSERT_TRUE(romset::build_set(path, c, v, err)) << err;
    rom_regions r;
    std::string text;
    EXPECT_FALSE(rom_set_load(path.c_str(), r, text));
    EXPECT_EQ(text, not_set + " Missing: samples_24.rom Wrong size/CRC: program_01.rom");
    // The regions are not touched before the check has passed.
    EXPECT_TRUE(r.program.empty());
    fs::remove(path);
}

// Regions are sized without being written first: every byte that no file covers
// must still read zero, in fresh storage and in storage that held other data.
TEST(RomSetLoad, BytesNoFileCoversReadZeroInFreshAndInReusedStorage) {
    romset::content c;
    c.seed = 5;
    const std::string path = test_path(".zip");
    std::string err;
    ASSERT_TRUE(romset::build_set(path, c, err, 0)) << err;
    const auto files = files_of(c);
    // The same archive is loaded both ways, each time into a new rom_regions.
    for (const bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "reused storage" : "fresh storage");
        rom_regions r;
        if (reused) {
            // Filled at exactly the size the load needs, so the existing storage can be kept and
            // old values would show in the gaps.
            r.sound_program.assign(rom_regions::sound_program_words, 0xBEEF);
            r.samples.assign(rom_regions::samples_words, 0x5A5A);
        }
        ASSERT_TRUE(rom_set_load(path.c_str(), r, err)) << err;
        // Bounds are word indexes with the end excluded. The region is held by reference, so r
        // must outlive the list.
        struct gap {
            const mv::large_buffer<uint16_t>& region;
            size_t from, to;
        };
        // The gaps are the words below the sound program, the words before the first sample file,
        // and the 0x100000 words between the second and the third sample file.
        for (const gap& g : {gap{r.sound_program, 0, 0x80000}, gap{r.samples, 0, 0x200000},
                             gap{r.samples, 0x600000, 0x700000}})
            EXPECT_TRUE(std::all_of(g.region.begin() + g.from, g.region.begin() + g.to, [](uint16_t w) { return w == 0; }))
                << "words " << g.from << "-" << g.to;
        expect_regions_hold(r, files);
    }
    fs::remove(path);
}

// A file that fails ends the assembly: the regions before its own hold their
// files, its own region holds zeros but for the files placed before it (even
// where the failed file was already being written into it), and the later
// regions are as they were.
struct failed_file_case {
    // The row whose file is damaged; its region follows from first_row in the test.
    int row;
    romset::damage how;
    size_t kept;  // bytes (words for the word regions) of the failed file's region that hold files
};

void PrintTo(const failed_file_case& f, std::ostream* os) { *os << "row " << f.row << ", damage " << int(f.how); }

class RomSetLoadFailedFile : public testing::TestWithParam<failed_file_case> {};

// Fills all regions with other data, lets the load fail at one file, then judges each region by
// its position: placed before the failure, failing, or not yet reached.
TEST_P(RomSetLoadFailedFile, LeavesItsRegionZeroBeyondTheFilesPlacedBefore) {
    const failed_file_case& fc = GetParam();
    romset::content c;
    c.seed = 9;
    romset::variant v;
    v.damaged[fc.row] = fc.how;
    const std::string path = test_path(".zip");
    std::string err;
    ASSERT_TRUE(romset::build_set(path, c, v, err, 0)) << err;
    const rom_regions x = expected_regions(files_of(c));

    // Every region first holds other data at its own size.
    rom_regions r;
    // Each region gets its final size, so the sizes say nothing and the judgement rests on the
    // contents alone.
    r.program.assign(rom_regions::program_words, 0xDEADBEEF);
    r.sprite_gfx.assign(rom_regions::sprite_gfx_bytes, 0xA5);
    r.sprite_gfx_hi.assign(rom_regions::sprite_gfx_hi_bytes, 0xA5);
    r.tile_gfx.assign(rom_regions::tile_gfx_bytes, 0xA5);
    r.tile_gfx_hi.assign(rom_regions::tile_gfx_hi_bytes, 0xA5);
    r.sound_program.assign(rom_regions::sound_program_words, 0xBEEF);
    r.samples.assign(rom_regions::samples_words, 0x5A5A);
    // A full copy taken before the load, for the regions that must come out unchanged.
    const rom_regions before = r;
    EXPECT_FALSE(rom_set_load(path.c_str(), r, err));
    EXPECT_EQ(err, std::string(romset::row_name(fc.row)) + ": read error or CRC mismatch.");

    // Region order and the first row of each.
    const int first_row[] = {0, 4, 12, 16, 20, 22, 24, 27};
    int failed_region = 0;
    while (fc.row >= first_row[failed_region + 1]) failed_region++;
    // Generic because the regions have elements of 8, 16 and 32 bits. The program is the exception
    // in the middle branch: it keeps its old contents even when the failed file is its own. The
    // ASSERT leaves only the lambda, so the other regions are still judged.
    auto judge = [&](int k, const auto& got, const auto& want, const auto& old, const char* name) {
        SCOPED_TRACE(name);
        ASSERT_EQ(got.size(), want.size());
        if (k < failed_region) {
            EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
        } else if (k > failed_region || k == 0) {
            EXPECT_TRUE(std::equal(got.begin(), got.end(), old.begin()));  // the program waits for its four files
        } else {
            // The kept part must equal the expected data, including zeros that belong there, and
            // the rest must be zero, not the fill value from before.
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + ptrdiff_t(fc.kept), want.begin()));
            EXPECT_TRUE(std::all_of(got.begin() + ptrdiff_t(fc.kept), got.end(), [](auto e) { return e == 0; }));
        }
    };
    judge(0, r.program, x.program, before.program, "program");
    judge(1, r.sprite_gfx, x.sprite_gfx, before.sprite_gfx, "sprite_gfx");
    judge(2, r.sprite_gfx_hi, x.sprite_gfx_hi, before.sprite_gfx_hi, "sprite_gfx_hi");
    judge(3, r.tile_gfx, x.tile_gfx, before.tile_gfx, "tile_gfx");
    judge(4, r.tile_gfx_hi, x.tile_gfx_hi, before.tile_gfx_hi, "tile_gfx_hi");
    judge(5, r.sound_program, x.sound_program, before.sound_program, "sound_program");
    judge(6, r.samples, x.samples, before.samples, "samples");
    fs::remove(path);
}

// kept is where the first unplaced file or pair begins. Row 9 is in the third sprite pair, so two
// pairs of 0x400000 bytes are kept. Row 25 is the second sample file: the words up to 0x400000
// hold the leading gap and the first file. Row 5 is in the first pair, so nothing is kept.
INSTANTIATE_TEST_SUITE_P(Cases, RomSetLoadFailedFile,
                         testing::Values(failed_file_case{2, romset::damage::corrupt_stream, 0},
                                         failed_file_case{5, romset::damage::crc_mismatch, 0},
                                         failed_file_case{9, romset::damage::data_shorter, 0x800000},
                                         failed_file_case{13, romset::damage::data_longer, 0x200000},
                                         failed_file_case{19, romset::damage::crc_mismatch, 0x400000},
                                         failed_file_case{23, romset::damage::corrupt_stream, 0},
                                         failed_file_case{25, romset::damage::data_longer, 0x400000}));

// Files of one step are read side by side; the file named is still the first,
// in table order, that fails, as reading them one after another names it, even
// when a later file shows its fault first.
TEST(RomSetLoad, TheFirstFailingFileInTableOrderIsNamed) {
    // Maps table rows to the harm done to them; named is the lowest of those rows, the one the
    // message must give.
    struct order_case {
        std::map<int, romset::damage> damaged;
        int named;
    };
    using d = romset::damage;
    // The pairs of rows lie in the same step: 1 to 4 share the program or a sprite pair as grouped
    // in the regions, 16 and 17 are a tile pair, 22 and 23 the sound program. The last case
    // damages only the second file, so naming the first file of a step regardless would fail.
    const order_case cases[] = {
        {{{4, d::crc_mismatch}, {5, d::corrupt_stream}}, 4},  // 4's CRC-32 shows only at its end
        {{{1, d::data_shorter}, {3, d::corrupt_stream}}, 1},
        {{{2, d::crc_mismatch}, {3, d::data_longer}}, 2},
        {{{3, d::crc_mismatch}, {1, d::crc_mismatch}}, 1},
        {{{16, d::data_longer}, {17, d::data_shorter}}, 16},
        {{{22, d::data_longer}, {23, d::corrupt_stream}}, 22},
        {{{23, d::corrupt_stream}}, 23},
    };
    const std::string path = test_path(".zip");
    for (const order_case& oc : cases) {
        SCOPED_TRACE(romset::row_name(oc.named));
        // A new copy for each case, so the harm of one case does not carry over. The archive at
        // path is written anew as well.
        entries_t e = zero_entries();
        for (const auto& [row, how] : oc.damaged) e[size_t(row)].harm = how;
        std::string err;
        ASSERT_TRUE(romset::write_zip(path, e, err)) << err;
        rom_regions r;
        EXPECT_FALSE(rom_set_load(path.c_str(), r, err));
        EXPECT_EQ(err, std::string(romset::row_name(oc.named)) + ": read error or CRC mismatch.");
    }
    fs::remove(path);
}

// The same archive, from its file or from its bytes in memory, gets the same
// answer and the same regions; the name given stands for the path.
TEST(RomSetLoad, AnArchiveInMemoryIsJudgedAsItsFile) {
    // edit works on a copy of the complete set, as in check_case.
    struct memory_case {
        const char* what;
        std::function<void(entries_t&)> edit;
    };
    const memory_case cases[] = {
        {"a whole set", [](entries_t&) {}},
        {"a missing file", [](entries_t& e) { e.erase(e.begin() + 7); }},
        {"another set", [](entries_t& e) {
             e.erase(e.begin() + 3);
             // Any marker will do here, because the test compares the two answers with each other
             // and not with a fixed text.
             e.push_back(named(rom_set_markers[1].file, {1, 2}));
         }},
        {"a damaged file", [](entries_t& e) { e[20].harm = romset::damage::corrupt_stream; }},
    };
    const std::string path = test_path(".zip");
    std::string err;
    for (const memory_case& mc : cases) {
        SCOPED_TRACE(mc.what);
        entries_t e = zero_entries();
        mc.edit(e);
        ASSERT_TRUE(romset::write_zip(path, e, err)) << err;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(romset::read_file(path, bytes, err)) << err;
        // Both start with the same placeholder, so the texts also agree when success leaves them
        // untouched.
        std::string from_file = "?", from_memory = "?";
        const bool checked = rom_set_check(path.c_str(), from_file);
        EXPECT_EQ(rom_set_check(bytes, path.c_str(), from_memory), checked);
        EXPECT_EQ(from_memory, from_file);
        rom_regions a, b;
        from_file = from_memory = "?";
        const bool loaded = rom_set_load(path.c_str(), a, from_file);
        EXPECT_EQ(rom_set_load(bytes, path.c_str(), b, from_memory), loaded);
        EXPECT_EQ(from_memory, from_file);
        // Only a load that succeeded has whole regions to compare. The files are those of the
        // plain zero set, so an edit that changes the contents and still loads would need its own
        // expectation.
        if (loaded) expect_regions_hold(b, files_of([] {
            romset::content c;
            c.fill = romset::fill_kind::zero;
            return c;
        }()));
    }
    // Bytes that are no archive are named as a path would be.
    const std::vector<uint8_t> junk(300, 'x');
    // The empty vector matters as a second case: there are no bytes in which to look for an end
    // record.
    for (const std::vector<uint8_t>& b : {junk, std::vector<uint8_t>{}}) {
        std::string text;
        EXPECT_FALSE(rom_set_check(b, "dropped.zip", text));
        EXPECT_EQ(text, "Cannot open \"dropped.zip\" as a zip archive.");
        rom_regions r;
        text.clear();
        EXPECT_FALSE(rom_set_load(b, "dropped.zip", r, text));
        EXPECT_EQ(text, "Cannot open \"dropped.zip\" as a zip archive.");
    }
    fs::remove(path);
}

// ---------------------------------------------------------------- hostile archives

// Offset of the central directory, from the end-of-directory record at the end.
size_t central_directory_offset(const std::vector<uint8_t>& zip) {
    // The end record is 22 bytes long when it has no comment, and its bytes 16 to 19 hold the
    // offset, lowest byte first. The caller must pass an archive of at least that size without a
    // comment.
    const size_t eocd = zip.size() - 22;
    return size_t(zip[eocd + 16]) | size_t(zip[eocd + 17]) << 8 | size_t(zip[eocd + 18]) << 16 |
           size_t(zip[eocd + 19]) << 24;
}

// Changes a few bytes at a time in a valid archive and accepts either outcome, as long as a
// refusal comes with a message and data that is accepted has the CRC-32 of the table.
TEST(RomSetHostile, MangledArchivesGetAMessageAndNeverACrash) {
    const std::string good = test_path("_good.zip");
    std::string err;
    ASSERT_TRUE(romset::write_zip(good, zero_entries(), err)) << err;
    std::vector<uint8_t> base;
    ASSERT_TRUE(romset::read_file(good, base, err)) << err;
    const size_t cd = central_directory_offset(base);
    // Also keeps the second region below from being empty, which would make the modulo a division
    // by zero.
    ASSERT_LT(cd, base.size());

    // Bytes changed in the first entry's local header and data (the directory still
    // matches the table, so the check passes and the read meets the damage), then in
    // the central directory and its end record.
    struct region {
        size_t from, to;
    };
    const region regions[] = {{0, 64}, {cd, base.size()}};
    // A fixed seed, so a failing round comes back the same in the next run.
    uint32_t rng = 12345;
    // Arithmetic on uint32_t wraps at 2^32, which is the modulus this generator relies on.
    auto next = [&] { return rng = rng * 1664525u + 1013904223u; };
    const std::string path = test_path(".zip");
    int refused = 0;
    for (const region& reg : regions) {
        for (int round = 0; round < 12; round++) {
            std::vector<uint8_t> z = base;
            const int changes = 1 + int(next() % 4);
            // The new byte is drawn before the position, since the right side of an assignment is
            // evaluated first. It can equal the old byte, so a round may change nothing; that is
            // why no single round is required to be refused.
            for (int k = 0; k < changes; k++) z[reg.from + next() % (reg.to - reg.from)] = uint8_t(next() >> 24);
            ASSERT_TRUE(romset::write_file(path, z, err));
            std::string text;
            const bool passed = rom_set_check(path.c_str(), text);
            if (!passed) {
                refused++;
                EXPECT_FALSE(text.empty());
            }
            // Read the first files straight from the mangled archive as the assembly does.
            zip_archive archive;
            // An archive that no longer opens is a valid result, and the check above has already
            // had to give its message.
            if (!archive.open(path.c_str())) continue;
            rom_reader rd{archive, text};
            for (int row = 0; row < 2; row++) {
                std::vector<uint8_t> bytes;
                // Success is allowed only for bytes that match the table, whatever was changed in
                // the archive.
                if (rom_read_entry(rd, romset::row_name(row), bytes))
                    EXPECT_EQ(zip_crc32(bytes), romset::row_crc32(row));
                else
                    refused++;
            }
        }
    }
    // Shows that the changes did reach something that matters; without it the test would pass even
    // if no round met any damage.
    EXPECT_GT(refused, 0);
    fs::remove(path);
    fs::remove(good);
}

TEST(RomSetHostile, DeclaredSizesBeyondTheTableAreNeverExtracted) {
    // An entry that claims to be huge is reported from its directory record alone.
    entries_t e = zero_entries();
    // 8 MB is more than the table allows for this row, and the directory records that size
    // truthfully.
    e[8].data.resize(8u << 20);
    const std::string path = test_path(".zip");
    std::string err;
    ASSERT_TRUE(romset::write_zip(path, e, err)) << err;
    zip_archive z;
    ASSERT_TRUE(z.open(path.c_str()));
    std::vector<uint8_t> out;
    // The limit passed is the table size, and a refusal must leave the output empty.
    EXPECT_FALSE(z.extract(8, out, rom_set_files[8].size));
    EXPECT_TRUE(out.empty());
    std::string text;
    rom_reader rd{z, text};
    EXPECT_FALSE(rom_read_entry(rd, "sprite_08.rom", out));
    EXPECT_EQ(text, "sprite_08.rom: read error or CRC mismatch.");
    z.close();
    rom_regions r;
    EXPECT_FALSE(rom_set_load(path.c_str(), r, text));
    // The load stops at the check, so here the file is listed as wrong, while the direct read
    // above reports a read error.
    EXPECT_EQ(text, not_set + " Wrong size/CRC: sprite_08.rom");
    fs::remove(path);
}

// ---------------------------------------------------------------- the builder itself

TEST(RomSetBuilder, CommandLineWritesSetsAndVariants) {
    const std::string prog = test_path(".bin");
    std::string err;
    // Eight bytes make two bytes in each of the four program files. The only byte looked at that
    // is not zero, 0x04, is at address 6: lane 2, index 1.
    ASSERT_TRUE(romset::write_file(prog, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}, err));
    const std::string out = test_path(".zip");
    // Runs the built tool through the shell with the output path first. Only zero against not zero
    // is tested, and error output is discarded because some runs below are meant to fail.
    auto run = [&](const std::string& args) {
        const std::string cmd = std::string(ROMSET_BUILDER_EXE) + " " + out + " " + args + " 2>/dev/null";
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(run("--zero --program " + prog), 0);
    std::string text;
    ASSERT_TRUE(rom_set_check(out.c_str(), text)) << text;
    {
        // The block closes the archive before the next run of the tool writes the same path again.
        zip_archive z;
        ASSERT_TRUE(z.open(out.c_str()));
        rom_reader rd{z, text};
        std::vector<uint8_t> lane2, lane3;
        ASSERT_TRUE(rom_read_entry(rd, "program_02.rom", lane2));
        ASSERT_TRUE(rom_read_entry(rd, "program_03.rom", lane3));
        EXPECT_EQ(lane2[1], 0x04);  // CPU address 6
        EXPECT_EQ(lane3[1], 0x00);
        // The last four bytes are left out because they need not be zero in a zero set: they can
        // hold the bytes that force the CRC-32. Of the remaining size - 4 bytes one is the 0x04,
        // which leaves size - 5 zeros.
        EXPECT_EQ(std::count(lane2.begin(), lane2.end() - 4, 0), ptrdiff_t(lane2.size() - 5));
    }

    ASSERT_EQ(run("--zero --missing 3 --marker 2 --folder sets/ --upper"), 0);
    EXPECT_FALSE(rom_set_check(out.c_str(), text));
    EXPECT_EQ(text, looks_like("Morrowick (morwick)"));
    // The damage to row 9 is absent from the expected message, because its directory record still
    // matches the table.
    ASSERT_EQ(run("--zero --wrong-size 4 --wrong-crc 0 --damage 9 crc"), 0);
    EXPECT_FALSE(rom_set_check(out.c_str(), text));
    EXPECT_EQ(text, not_set + " Wrong size/CRC: program_00.rom sprite_04.rom");

    // Rows run from 0 to 26, so 27 is the first invalid one. This run, an unknown kind of damage
    // and an unreadable program file must each end with an error status.
    EXPECT_NE(run("--missing 27"), 0);
    EXPECT_NE(run("--damage 3 sideways"), 0);
    EXPECT_NE(run("--program /nonexistent/prog.bin"), 0);
    fs::remove(out);
    fs::remove(prog);
}

// Gives images of uneven length, five and three bytes. The last word of each is filled up with
// zeros on the low side: 0x05000000 for the program and 0x0800 for the sound program.
TEST(RomSetBuilder, ProgramSetHelper) {
    const std::string out = test_path(".zip");
    std::string err;
    ASSERT_TRUE(romset::build_program_set(out, {1, 2, 3, 4, 5}, {6, 7, 8}, err)) << err;
    rom_regions r;
    ASSERT_TRUE(rom_set_load(out.c_str(), r, err)) << err;
    EXPECT_EQ(r.program[0], 0x01020304u);
    EXPECT_EQ(r.program[1], 0x05000000u);
    EXPECT_EQ(r.sound_program[0x80000], 0x0607u);
    EXPECT_EQ(r.sound_program[0x80001], 0x0800u);
    EXPECT_EQ(r.sprite_gfx[0], 0u);
    fs::remove(out);
}

TEST(RomSetBuilder, ForcedCrcBytesGiveTheTargetAnywhere) {
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 13);
    // The call replaces four bytes from pos on, so in 1000 bytes 996 is the last position that
    // fits and 997, tried after the loops, is refused. Each round works on the data as the round
    // before left it.
    for (size_t pos : {size_t(0), size_t(1), size_t(500), size_t(996)}) {
        for (uint32_t target : {0u, 0xFFFFFFFFu, 0x12345678u}) {
            ASSERT_TRUE(romset::force_crc32(data, pos, target));
            EXPECT_EQ(zip_crc32(data), target) << pos;
        }
    }
    EXPECT_FALSE(romset::force_crc32(data, 997, 0));
    // Every row at its table size and CRC-32, and the patterns differ per row.
    const auto& e = zero_entries();
    // A fatal check, because the loop below indexes the entries by row.
    ASSERT_EQ(e.size(), size_t(romset::row_count));
    for (int row = 0; row < romset::row_count; row++) {
        EXPECT_EQ(e[size_t(row)].data.size(), rom_set_files[size_t(row)].size);
        EXPECT_EQ(zip_crc32(e[size_t(row)].data), rom_set_files[size_t(row)].crc32);
    }
    EXPECT_NE(romset::pattern_byte(4, 0, 0), romset::pattern_byte(5, 0, 0));
    romset::content big;
    // 0x200000 bytes fill the four program files of 0x80000 bytes to the last one, and row_file
    // must refuse such an image. Row 27 does not exist and is refused as well.
    big.program.assign(0x200000, 1);
    std::vector<uint8_t> out;
    std::string err;
    EXPECT_FALSE(romset::row_file(0, big, out, err));
    EXPECT_FALSE(romset::row_file(27, big, out, err));
}

}  // namespace
