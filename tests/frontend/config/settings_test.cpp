/*
 * Checks the INI store by itself and then the settings layer built on it, mostly by feeding in
 * text with known damage and comparing what is kept, counted as lost or written back. The store
 * tests drive ini_parse, ini_set and ini_format directly on an ini_store. The settings tests build
 * a fixture around a path in a temporary folder, put a file there, call settings_load, change a
 * field or two, call settings_write and then read the file's text. Several finish with a second
 * fixture on the same path, so that what was written must also read back. Defaults depend on two
 * environment variables, which tests that need fixed values clear first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/config/ini_store.h"
#include "frontend/config/settings.h"
#include "frontend/platform/log.h"
#include "frontend/platform/text.h"

#include "tests/frontend/support/file_size_limit.h"
#include "tests/frontend/support/leftover_temporary_files.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

// A small game: two inputs, two DIP settings, two watches, a rotated picture.
bool no_score(char*, size_t) { return false; }
// The first field is the key under [input]: the written file lists p1_b1 and then coin1, in this
// order. The fixture binds the first input to 29, 13 and 0, the numbers of its row here, and
// leaves the second unbound.
const game_input test_inputs[] = {
    {"p1_b1", "P1 Button 1", 1, 1u << 4, 29, 13, 0, 0},
    {"coin1", "Coin 1", 1, 1u << 22, 34, -1, 4, 5},
};
// Each row ends with a word index, the mask of its bits in that word and their default value. Bits
// that no row covers stay 1, so Lives gives 0xFFFC | 0x0001 = 0xFFFD in word 0.
const dip_setting test_dips[] = {
    {"Lives", nullptr, 0, 0, 0x0003, 0x0001},
    {"Difficulty", nullptr, 0, 1, 0x00F0, 0x0020},
    {"Broken", nullptr, 0, 7, 0xFFFF, 0x0000},  // names a word that does not exist
};
// The first field is the key under [gadgets]. Watches follow the built-in panels there, so
// score_p2, at index 1, is found at GADGET_FIRST_WATCH + 1.
const ram_watch test_watches[] = {
    {"score_p1", "Score (Player 1)", no_score},
    {"score_p2", "Score (Player 2)", no_score},
};
// Builds the descriptor that fixes the expected defaults and the keys of the written file. The
// arrays it points to are static, so the returned copy stays usable; fields not set here are zero.
game_descriptor make_game() {
    game_descriptor g{};
    g.id = "testgame";
    // 5 is 101 in binary and its low two bits are 01, so the default rotation expected further
    // down is 1.
    g.rotation = 5;  // only the low two bits count
    // Only dsw1 and dsw2 are read and written for this game, whatever words the rows of test_dips
    // name.
    g.dip_count = 2;
    g.inputs = test_inputs;
    g.input_count = 2;
    g.dips = test_dips;
    g.dip_setting_count = 3;
    g.watches = test_watches;
    g.watch_count = 2;
    return g;
}

// Clears SteamDeck and STEAM_DECK for the length of a test and puts them back at its end. A
// default depends on them (fullscreen becomes 1 when STEAM_DECK is set), so this must be declared
// before the settings_fixture, whose constructor already takes the defaults.
struct env_off {
    std::string a, b;
    bool had_a, had_b;
    env_off() {
        const char* x = std::getenv("SteamDeck");
        const char* y = std::getenv("STEAM_DECK");
        // The flags record whether a variable existed at all, since an empty value and an unset
        // one both leave the string empty. The values are copied before unsetenv, after which the
        // pointers from getenv may no longer hold.
        had_a = x; had_b = y;
        if (x) a = x;
        if (y) b = y;
        unsetenv("SteamDeck");
        unsetenv("STEAM_DECK");
    }
    // Also undoes what the test itself set: DefaultsFollowTheGame sets STEAM_DECK and leaves the
    // clearing to this destructor.
    ~env_off() {
        if (had_a) setenv("SteamDeck", a.c_str(), 1); else unsetenv("SteamDeck");
        if (had_b) setenv("STEAM_DECK", b.c_str(), 1); else unsetenv("STEAM_DECK");
    }
};

// The frontend's settings state, as the settings file sees it.
struct settings_fixture {
    // A copy per fixture, because ctx() hands out its address along with those of the other
    // members.
    game_descriptor game = make_game();
    fe_settings s{};
    ini_store store{};
    input_binding bindings[fe_binding_count];
    char rom_path[2048] = "";
    char browse_dir[2048] = "";
    int32_t slot = 1;
    std::string file;
    // Defaults come from the game, as at start-up. All bindings are then emptied except the first,
    // whose known 29,13,0 lets a test tell a binding that was kept from one that was cleared or
    // replaced.
    explicit settings_fixture(const std::string& f) : file(f) {
        settings_defaults(&s, &game);
        for (input_binding& b : bindings) b = {-1, -1, -1};
        bindings[0] = {29, 13, 0};
    }
    ~settings_fixture() { ini_free(&store); }
    // Gathers pointers to the fixture's own members, so a load changes the fixture directly and a
    // write takes whatever the test has put there. The result is valid only while the fixture
    // lives. The order must match the fields of settings_context.
    settings_context ctx() {
        return {&s, &store, &game, bindings, rom_path, sizeof rom_path,
                browse_dir, sizeof browse_dir, &slot, file.c_str()};
    }
};

TEST(IniStore, ParsesSectionsKeysAndComments) {
    ini_store st{};
    const char text[] =
        "fullscreen=1\n"
        "  [display]  \r\n"
        "# comment = no\n"
        "; also = no\n"
        "window_scale =  4 \t\r\n"
        "no equals sign here\n"
        "[Display]\n"
        "window_scale = 2\n"
        "[display]\n"
        "window_scale = 5\n"
        "path = a=b\n"
        "[ spaced ]\n"
        "k=\n"
        "[unterminated\n"
        "x = 1";
    // The size leaves out the terminating zero, so the text ends in the middle of a line: x = 1
    // has no newline after it.
    ini_parse(&st, text, sizeof text - 1);
    EXPECT_STREQ(ini_get(&st, "", "fullscreen"), "1");
    EXPECT_EQ(ini_get(&st, "display", "fullscreen"), nullptr);
    EXPECT_STREQ(ini_get(&st, "display", "window_scale"), "5");  // replaced in place
    EXPECT_STREQ(ini_get(&st, "Display", "window_scale"), "2");
    EXPECT_STREQ(ini_get(&st, "display", "path"), "a=b");
    // Blanks around a header are dropped, but those between the brackets belong to the name, so
    // this section is found only with its blanks.
    EXPECT_STREQ(ini_get(&st, " spaced ", "k"), "");
    // "[unterminated" has no "]" nor "=": the entry meant for it is not moved
    // into the section before.
    EXPECT_EQ(ini_get(&st, " spaced ", "x"), nullptr);
    EXPECT_EQ(ini_get(&st, "display", "# comment"), nullptr);
    // The five are fullscreen, window_scale in display, window_scale in Display, path and k. The
    // second window_scale under [display] replaced a value and added no entry.
    EXPECT_EQ(st.count, 5);
    EXPECT_EQ(st.lost_lines, 3) << "no equals sign here, [unterminated and the x = 1 meant for it";
    // The entry keeps its place after its value went from 4 to 5, which is what holds the order of
    // a rewritten file steady.
    EXPECT_STREQ(st.entries[1].key, "window_scale");
    EXPECT_STREQ(st.entries[1].section, "display");
    ini_free(&st);
    EXPECT_EQ(st.count, 0);
    EXPECT_EQ(st.entries, nullptr);
}

TEST(IniStore, ReadsIntegersInAutomaticBaseSaturatedTo32Bits) {
    ini_store st{};
    struct row { const char* value; int32_t want; };
    // The base follows the prefix: 050 is octal, 5 * 8 = 40, and 0x20 is 32. Reading stops at the
    // first character that does not fit, so "0x" still yields the 0 before the x, while "loud" and
    // "" have no digits and yield the fallback.
    const row rows[] = {
        {"12", 12}, {"0x20", 32}, {"050", 40}, {"-7", -7}, {"  9 apples", 9},
        {"loud", -99}, {"", -99}, {"0x", 0}, {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN}, {"0xFFFFFFFFFFFFFFFFFF", INT32_MAX}, {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"2147483648", INT32_MAX},
    };
    for (const row& r : rows) {
        // The same key is set for each row, so the store holds one entry throughout. The fallback
        // -99 is the expected result of no other row.
        ASSERT_TRUE(ini_set(&st, "s", "k", r.value));
        EXPECT_EQ(ini_get_int(&st, "s", "k", -99), r.want) << '"' << r.value << '"';
    }
    EXPECT_EQ(ini_get_int(&st, "s", "missing", 17), 17);
    ini_free(&st);
}

TEST(IniStore, SetReplacesOrAppendsAndGrows) {
    ini_store st{};
    // Two hundred new keys force the entry array to grow. They are appended in order, so key "5"
    // sits at index 5 for the checks below.
    for (int i = 0; i < 200; i++) ASSERT_TRUE(ini_set_int(&st, "s", std::to_string(i).c_str(), i));
    EXPECT_EQ(st.count, 200);
    EXPECT_GE(st.capacity, 200);
    ASSERT_TRUE(ini_set(&st, "s", "5", "five"));
    EXPECT_EQ(st.count, 200);
    EXPECT_STREQ(st.entries[5].value, "five");
    // A value replaced by a longer one, a shorter one, an empty one and none.
    for (const char* text : {"a value longer than the one before", "short", "", "again a longer value"}) {
        ASSERT_TRUE(ini_set(&st, "s", "5", text));
        EXPECT_STREQ(ini_get(&st, "s", "5"), text);
    }
    // A null value stores an empty string and leaves the entry in place: the lookup finds "" and
    // not nullptr.
    ASSERT_TRUE(ini_set(&st, "s", "5", nullptr));
    EXPECT_STREQ(ini_get(&st, "s", "5"), "");
    EXPECT_STREQ(ini_get(&st, "s", "6"), "6") << "its neighbour is untouched";
    EXPECT_EQ(ini_get_int(&st, "s", "199", 0), 199);
    // Over-long names and values are cut, and a lookup cuts the same way.
    std::string long_key(100, 'k'), long_value(3000, 'v');
    // The key of 100 characters is cut when stored, so it can be found again only because ini_get
    // cuts the name it is given in the same way. Of the 3000 characters of the value 2047 remain.
    ASSERT_TRUE(ini_set(&st, "s", long_key.c_str(), long_value.c_str()));
    const char* v = ini_get(&st, "s", long_key.c_str());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v), std::string(2047, 'v'));
    ini_free(&st);
}

// A cut entry reads back equal once written: the cut is trimmed again, so blanks
// that end up at the cut are not written for the next read to trim away.
TEST(IniStore, CutEntriesReadBackEqualAfterAWrite) {
    // The lengths put the cut among the blanks. A key holds 63 characters, so 60 letters and 3 of
    // the 6 blanks survive the cut, and trimming leaves the 60. A value holds 2047, so 2040
    // letters and 7 blanks become 2040.
    const std::string key60(60, 'k'), value2040(2040, 'v');
    const std::string lines[] = {
        key60 + "      tail = 1",                                        // a key cut among blanks
        std::string(63, 'q') + "  = 2",                                  // a key exactly at its size
        "v = " + value2040 + "          end",                            // a value cut among blanks
        "w =\t  " + value2040 + "\t\t\t\t\t\t\t\t\tx",                       // among tabs
        "[" + std::string(45, 's') + "   more]",                         // a section too long to keep
        "x = y",                                                         // its entry, kept nowhere else
    };
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    ini_store first{};
    ini_parse(&first, text.data(), text.size());
    ASSERT_EQ(first.count, 4);
    // Three entries were cut but are still kept, and the header and its x = y are dropped, which
    // makes five. The key of exactly 63 characters lost nothing and is not counted.
    EXPECT_EQ(first.lost_lines, 5) << "every line that was cut, and the entry of the section that could not be";
    EXPECT_EQ(std::string(first.entries[0].key), key60);
    EXPECT_EQ(std::string(first.entries[1].key), std::string(63, 'q'));
    EXPECT_EQ(std::string(first.entries[2].value), value2040);
    EXPECT_EQ(std::string(first.entries[3].value), value2040);
    size_t size = 0;
    char* written = ini_format(&first, &size);
    ASSERT_NE(written, nullptr);
    ini_store second{};
    ini_parse(&second, written, size);
    ASSERT_EQ(second.count, first.count);
    EXPECT_EQ(second.lost_lines, 0);
    // Entries are looked up by section and key, as a program would do it, so a key that changed on
    // the way through the file shows as missing.
    for (int i = 0; i < first.count; i++) {
        const ini_entry& e = first.entries[i];
        const char* v = ini_get(&second, e.section, e.key);
        ASSERT_NE(v, nullptr) << "entry " << i << " was not read back";
        EXPECT_STREQ(v, e.value) << "entry " << i;
    }
    size_t size2 = 0;
    char* rewritten = ini_format(&second, &size2);
    ASSERT_NE(rewritten, nullptr);
    // Formatting what was read back gives the same bytes, so repeated saves do not wear an entry
    // down.
    EXPECT_EQ(std::string(rewritten, size2), std::string(written, size));
    // ini_format returns a buffer that the caller must release with std::free; ini_free covers
    // only the store.
    std::free(written);
    std::free(rewritten);
    ini_free(&first);
    ini_free(&second);
}

TEST(IniStore, CountsTheLinesItCannotKeep) {
    // The lengths are given because these texts hold a zero byte, at which a plain string literal
    // would end. A line with a zero byte counts as lost even when it is a comment.
    const std::string nul("a = b\0c\n", 8), nul_comment("# x\0y\n", 6), nul_section("[s]\0t\n", 6);
    struct row {
        std::string text;
        int lost;
    } rows[] = {
        {"[display]\nwindow_scale = 2\n\n# note\n; note\n", 0},
        {"garbage\n", 1},
        {"[open\n", 1},
        {"[open = 1\n", 0},  // an entry of the section it is in
        {"= value\n", 1},    // an empty key names nothing
        {"[]\nk = 1\n", 2},  // a header without a name, and what it would hold
        {nul, 1},
        {nul_comment, 1},
        {nul_section, 1},
        {"[" + std::string(47, 's') + "]\nk = 1\n", 0},
        {"[" + std::string(48, 's') + "]\nk = 1\n", 2},
        {std::string(63, 'k') + " = 1\n", 0},
        {std::string(64, 'k') + " = 1\n", 1},
        {"k = " + std::string(2047, 'v') + "\n", 0},
        {"k = " + std::string(2048, 'v') + "\n", 1},
        {"one\ntwo\nk = 1\nthree", 3},
        // The entries meant for a header that could not be read, up to the next one.
        {"[display]\n[audio\nvolume = 5\n# note\nmute = 1\n[ui]\nslot = 2\n", 3},
        {"[display]\nwindow_scale = 3\n[]\nwindow_scale = 2\n = novalue\n[audio]\nvolume = 5\n", 3},
        // A byte-order mark is not part of the first header.
        {"\xEF\xBB\xBF[display]\nwindow_scale = 2\n", 0},
    };
    // The rows pin the limits on both sides: 47 and 48 characters for a section, 63 and 64 for a
    // key, 2047 and 2048 for a value. An over-long header costs two, itself and the entry below
    // it, where an over-long key or value costs one. Comments under a broken header are not
    // counted: [audio, volume and mute make 3, the note none.
    for (const row& r : rows) {
        ini_store st{};
        ini_parse(&st, r.text.data(), r.text.size());
        EXPECT_EQ(st.lost_lines, r.lost) << r.text.substr(0, 80);
        ini_free(&st);
    }
}

TEST(IniStore, RefusesMoreThanItsEntryLimit) {
    ini_store st{};
    std::string text;
    // Ten lines more than the store takes, all with different keys, so that none of them merely
    // replaces an earlier one.
    for (int i = 0; i < ini_max_entries + 10; i++) text += "k" + std::to_string(i) + "=1\n";
    ini_parse(&st, text.data(), text.size());
    EXPECT_EQ(st.count, ini_max_entries);
    EXPECT_EQ(st.lost_lines, 10);
    // A new key is refused when the store is full. Replacing needs no further entry, so k0, which
    // was parsed under no section, can still be set.
    EXPECT_FALSE(ini_set(&st, "s", "one more", "x"));
    ASSERT_TRUE(ini_set(&st, "", "k0", "2"));  // replacing still works
    ini_free(&st);
}

TEST(IniStore, WritesSectionsInOrderOfTheirFirstEntry) {
    temp_folder t;
    ini_store st{};
    // The entries of b are split by one of a, to show that the writer gathers each section under a
    // single header and keeps the order of entries within it.
    ini_set(&st, "b", "x", "1");
    ini_set(&st, "a", "y", "2");
    ini_set(&st, "b", "z", "3");
    std::string path = t / "s.ini";
    ASSERT_TRUE(ini_write(&st, path.c_str()));
    EXPECT_EQ(get(path),
              "# Settings written by the frontend. Safe to edit while the game is closed.\n"
              "\n[b]\nx = 1\nz = 3\n"
              "\n[a]\ny = 2\n");
    // The folder is not created for the caller; a missing one makes the write fail.
    EXPECT_FALSE(ini_write(&st, (t / "none/s.ini").c_str()));
    ini_free(&st);
    // The store is used again after ini_free, which leaves it empty and ready for another load.
    EXPECT_FALSE(ini_load(&st, (t / "missing.ini").c_str()));
    // Starts at a value no system error has, so that the check for ENOENT proves the call filled
    // it in.
    int why = -1;
    EXPECT_EQ(ini_load_file(&st, (t / "missing.ini").c_str(), &why), ini_file::missing);
    EXPECT_EQ(why, ENOENT);
    // The comment alone fills the limit and the rest takes the file 7 bytes past it. Had the start
    // of the file been parsed anyway, x could not show it; the result code does.
    put(t / "big.ini", std::string(ini_max_file_size, '#') + "\nx = 1\n");
    EXPECT_EQ(ini_load_file(&st, (t / "big.ini").c_str(), &why), ini_file::too_large);
    EXPECT_EQ(st.count, 0) << "a file over the limit is not read at all";
    std::filesystem::create_directory(t / "folder.ini");
    EXPECT_EQ(ini_load_file(&st, (t / "folder.ini").c_str(), &why), ini_file::unreadable);
    EXPECT_EQ(why, EISDIR);
}

// Lines before any header belong to no section: written first, with no "[]"
// header (which no read takes for a section), they read back where they were.
TEST(IniStore, EntriesOfNoSectionAreWrittenFirstWithoutAHeader) {
    ini_store st{};
    const std::string text = "[b]\nx = 1\n";
    ini_parse(&st, text.data(), text.size());
    // Added after the entry of b, so its place at the top of the output does not come from the
    // order of the store. Written after [b], it would be read back as one of b's entries.
    ASSERT_TRUE(ini_set(&st, "", "loose", "2"));
    size_t size = 0;
    char* written = ini_format(&st, &size);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(std::string(written, size),
              "# Settings written by the frontend. Safe to edit while the game is closed.\n"
              "loose = 2\n"
              "\n[b]\nx = 1\n");
    ini_store back{};
    ini_parse(&back, written, size);
    EXPECT_EQ(back.lost_lines, 0);
    EXPECT_STREQ(ini_get(&back, "", "loose"), "2");
    EXPECT_STREQ(ini_get(&back, "b", "x"), "1");
    std::free(written);
    ini_free(&st);
    ini_free(&back);
}

TEST(Settings, DefaultsFollowTheGame) {
    env_off env;
    game_descriptor g = make_game();
    fe_settings s;
    // Fills the struct with a pattern first, so a field that settings_defaults leaves unset shows
    // up as a wrong value and not as a lucky zero.
    std::memset(&s, 0x5A, sizeof s);
    settings_defaults(&s, &g);
    EXPECT_EQ(s.fullscreen, 0);
    EXPECT_EQ(s.window_scale, 3);
    EXPECT_EQ(s.vsync, 1);
    EXPECT_EQ(s.mask_strength, 30);
    EXPECT_EQ(s.border, 1);
    EXPECT_EQ(s.rotation, 1);
    EXPECT_EQ(s.volume, 80);
    EXPECT_EQ(s.latency_ms, 64);
    EXPECT_STREQ(s.device, "");
    EXPECT_EQ(s.rewind, 0);
    EXPECT_EQ(s.rewind_mb, 64);
    EXPECT_EQ(s.deadzone, 30);
    // Players count from 1 and controllers from 0, so by default player 1 has controller 0 and
    // player 4 has controller 3.
    EXPECT_EQ(settings_player_controller(&s, 1), 0);
    EXPECT_EQ(settings_player_controller(&s, 4), 3);
    EXPECT_EQ(s.dsw[0], 0xFFFD);  // lives 1 in bits 0-1
    // 0xFFFF without the mask 0x00F0 is 0xFF0F, and the default 0x0020 makes it 0xFF2F. The row
    // named Broken changes none of the three words checked here.
    EXPECT_EQ(s.dsw[1], 0xFF2F);  // difficulty 2 in bits 4-7
    EXPECT_EQ(s.dsw[2], 0xFFFF);
    // The order is enabled, position, size, x and y, the same as in a line of [gadgets].
    const gadget_config fps{0, 1, 1, 0, 0}, ft{0, 0, 1, 0, 0}, in{0, 3, 1, 0, 0}, w{0, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(&s.gadgets[GADGET_FPS], &fps, sizeof fps), 0);
    EXPECT_EQ(std::memcmp(&s.gadgets[GADGET_FRAME_TIME], &ft, sizeof ft), 0);
    EXPECT_EQ(std::memcmp(&s.gadgets[GADGET_INPUT_DISPLAY], &in, sizeof in), 0);
    EXPECT_EQ(std::memcmp(&s.gadgets[GADGET_FIRST_WATCH], &w, sizeof w), 0);
    setenv("STEAM_DECK", "1", 1);
    settings_defaults(&s, &g);
    EXPECT_EQ(s.fullscreen, 1);
}

TEST(Settings, StartUpReadConvertsAndClamps) {
    env_off env;
    temp_folder t;
    settings_fixture f(t / "settings.ini");
    put(f.file,
        "fullscreen=1\n"
        "[paths]\nrom = /roms/vashmere.zip\nbrowse_dir = /roms\n"
        "[display]\nwindow_scale = 12\ngamma = 10\nbrightness = 999\nrotation = -3\nmask = 2\n"
        "[audio]\nlatency_ms = 0x20\nvolume = 050\nmute = 7\ndevice = USB Audio\n"
        "[ui]\nslot = 11\naccent = 9\nrewind_mb = 5\n"
        "[input]\np1_b1 = 29,13\ncoin1 = 35, 36, 101\np2_controller = -1\ndeadzone = 99\n"
        "[hotkeys]\npause = 72,19,-1\nreset = junk\n"
        "[gameplay]\ndsw1 = 0x12345\ndsw2 = 7\ndsw3 = 1\n"
        "[gadgets]\nfps = 1,2\nscore_p2 = 1,9,-4,10,20\nframe_time = x\n");
    ASSERT_TRUE(settings_load(f.ctx()));
    // Lines that are well formed for the store but useless as settings are added to the same
    // counter, so one number covers both kinds of loss.
    EXPECT_EQ(f.store.lost_lines, 3) << "p1_b1 with two numbers, reset = junk, frame_time = x";
    EXPECT_STREQ(f.rom_path, "/roms/vashmere.zip");
    EXPECT_STREQ(f.browse_dir, "/roms");
    EXPECT_EQ(f.s.fullscreen, 0);  // the line before any section belongs to ""
    // Values outside a range move to its nearer end: 12 becomes 8 here, and below gamma 10 becomes
    // 50, brightness 999 becomes 150 and rotation -3 becomes 0.
    EXPECT_EQ(f.s.window_scale, 8);
    EXPECT_EQ(f.s.gamma, 50);
    EXPECT_EQ(f.s.brightness, 150);
    EXPECT_EQ(f.s.rotation, 0);
    EXPECT_EQ(f.s.mask, 2);
    // Numbers are read in automatic base here as well: 0x20 is 32, and volume 050 is octal, so 40.
    // Both lie within their ranges and are not moved.
    EXPECT_EQ(f.s.latency_ms, 32);
    EXPECT_EQ(f.s.volume, 40);
    // An on/off value is kept as written, not reduced to 1.
    EXPECT_EQ(f.s.mute, 7);
    EXPECT_STREQ(f.s.device, "USB Audio");
    // The slot is treated differently from the clamped settings: 11 is not moved to the nearer
    // end, 10, but comes out as 1.
    EXPECT_EQ(f.slot, 1);
    EXPECT_EQ(f.s.accent, 5);
    EXPECT_EQ(f.s.rewind_mb, 16);
    EXPECT_EQ(f.s.p2_controller, -1);
    EXPECT_EQ(f.s.deadzone, 90);
    const input_binding& b1 = f.bindings[0];
    EXPECT_EQ(b1.key, 29);  // two numbers: the binding stays
    EXPECT_EQ(b1.alt_key, 13);
    EXPECT_EQ(b1.pad, 0);
    const input_binding& coin = f.bindings[1];
    EXPECT_EQ(coin.key, 35);
    EXPECT_EQ(coin.alt_key, 36);
    EXPECT_EQ(coin.pad, 101);
    // Hotkeys share the binding array with the game's inputs and start at fe_max_inputs, however
    // few inputs the game has.
    const input_binding& pause = f.bindings[fe_max_inputs + HOTKEY_PAUSE];
    EXPECT_EQ(pause.key, 72);
    EXPECT_EQ(pause.alt_key, 19);
    // The junk line leaves the binding as the fixture made it, which is empty.
    EXPECT_EQ(f.bindings[fe_max_inputs + HOTKEY_RESET].key, -1);
    // A DIP word has 16 bits, so 0x12345 loses its top digit and becomes 0x2345.
    EXPECT_EQ(f.s.dsw[0], 0x2345);
    EXPECT_EQ(f.s.dsw[1], 7);
    EXPECT_EQ(f.s.dsw[2], 0xFFFF);  // only dip_count words are read
    EXPECT_EQ(f.s.gadgets[GADGET_FPS].enabled, 1);
    EXPECT_EQ(f.s.gadgets[GADGET_FPS].position, 2);
    EXPECT_EQ(f.s.gadgets[GADGET_FPS].size, 1);  // not given: kept
    const gadget_config& w2 = f.s.gadgets[GADGET_FIRST_WATCH + 1];
    EXPECT_EQ(w2.position, 5);  // panel places are clamped to their tables
    EXPECT_EQ(w2.size, 0);
    EXPECT_EQ(w2.offset_x, 10);
    EXPECT_EQ(w2.offset_y, 20);
    EXPECT_EQ(f.s.gadgets[GADGET_FRAME_TIME].position, 0);
}

TEST(Settings, AMissingFileLeavesTheDefaults) {
    temp_folder t;
    settings_fixture f(t / "settings.ini");
    fe_settings before = f.s;
    // Differs from the fixture's starting 1, so a load that reset the slot would be noticed.
    f.slot = 4;
    EXPECT_FALSE(settings_load(f.ctx()));
    EXPECT_EQ(std::memcmp(&before, &f.s, sizeof before), 0);
    EXPECT_EQ(f.slot, 4);
}

TEST(Settings, WriteListsEverySettingInItsOrderAndKeepsUnknownEntries) {
    env_off env;
    temp_folder t;
    settings_fixture f(t / "settings.ini");
    // Mixes a section the program does not know, one that differs from a known one only in case,
    // and a known one holding a single key. The first two must come through unchanged, though the
    // comment line does not.
    put(f.file,
        "[custom]\nx = 1\n# dropped comment\n"
        "[Display]\nwindow_scale = 2\n"
        "[display]\nwindow_scale = 4\n");
    ASSERT_TRUE(settings_load(f.ctx()));
    std::snprintf(f.rom_path, sizeof f.rom_path, "/r/v.zip");
    f.slot = 3;
    f.s.dsw[1] = 0x00AB;
    ASSERT_TRUE(settings_write(f.ctx()));
    std::string text = get(f.file);
    const std::string want =
        "# Settings written by the frontend. Safe to edit while the game is closed.\n"
        "\n[custom]\nx = 1\n"
        "\n[Display]\nwindow_scale = 2\n"
        "\n[display]\nwindow_scale = 4\nfullscreen = 0\nscale_mode = 0\naspect_mode = 0\n"
        "filter = 0\nvsync = 1\npacing = 0\nscanlines = 0\nmask = 0\nmask_strength = 30\n"
        "brightness = 100\ngamma = 100\nborder = 1\nrotation = 1\n"
        "\n[paths]\nrom = /r/v.zip\nbrowse_dir = \n"
        "\n[audio]\nvolume = 80\nmute = 0\nlatency_ms = 64\ndevice = \n"
        "\n[ui]\naccent = 0\nautosave_exit = 1\nautosave_menu = 1\npause_on_focus_loss = 1\n"
        "rewind = 0\nrewind_mb = 64\nslot = 3\n"
        "\n[input]\ndeadzone = 30\nmenu_combo = 0\np1_controller = 0\np2_controller = 1\n"
        "p3_controller = 2\np4_controller = 3\np1_b1 = 29,13,0\ncoin1 = -1,-1,-1\n"
        "\n[hotkeys]\nmenu = -1,-1,-1\nquick_save = -1,-1,-1\nquick_load = -1,-1,-1\n"
        "slot_prev = -1,-1,-1\nslot_next = -1,-1,-1\nscreenshot = -1,-1,-1\n"
        "fullscreen = -1,-1,-1\nrewind = -1,-1,-1\npause = -1,-1,-1\ntoggle_fps = -1,-1,-1\n"
        "reset = -1,-1,-1\n"
        "\n[gameplay]\ndsw1 = 0xFFFD\ndsw2 = 0x00AB\n"
        "\n[gadgets]\nfps = 0,1,1,0,0\nframe_time = 0,0,1,0,0\ninput_display = 0,3,1,0,0\n"
        "score_p1 = 0,0,1,0,0\nscore_p2 = 0,0,1,0,0\n";
    // Sections already in the file keep their places and their entries, with the missing keys
    // added after them. Sections that were absent follow in the fixed order, which is why [paths]
    // comes after [display] here, while a new file begins with it.
    EXPECT_EQ(text, want);
    // Writing again without a change gives the same file.
    ASSERT_TRUE(settings_write(f.ctx()));
    EXPECT_EQ(get(f.file), want);
    // And reading it back gives the same settings.
    settings_fixture g(f.file);
    ASSERT_TRUE(settings_load(g.ctx()));
    // Compares the whole struct, so a field that is written but not read, or the reverse, fails
    // here even if no line above names it.
    EXPECT_EQ(std::memcmp(&f.s, &g.s, sizeof f.s), 0);
    EXPECT_EQ(std::memcmp(f.bindings, g.bindings, sizeof f.bindings), 0);
    EXPECT_STREQ(g.rom_path, "/r/v.zip");
    EXPECT_EQ(g.slot, 3);
}

TEST(Settings, TextCutToItsFieldReadsBackEqualAfterAWrite) {
    // A device name longer than its field, with blanks where the cut falls: the
    // setting keeps no trailing blank, so writing and reading it changes nothing.
    temp_folder t;
    settings_fixture f(t / "settings.ini");
    // The field holds one character less than its size. These size - 4 letters leave room for 3 of
    // the 12 blanks, and the cut falls among the blanks; trimming takes those 3 away again.
    const std::string kept(sizeof f.s.device - 4, 'x');
    put(f.file, "[audio]\ndevice = " + kept + std::string(12, ' ') + "tail\n");
    ASSERT_TRUE(settings_load(f.ctx()));
    EXPECT_EQ(std::string(f.s.device), kept);
    ASSERT_TRUE(settings_write(f.ctx()));
    settings_fixture g(f.file);
    ASSERT_TRUE(settings_load(g.ctx()));
    EXPECT_STREQ(g.s.device, f.s.device);
}

TEST(Settings, ANewFileListsTheSectionsInTheFixedOrder) {
    temp_folder t;
    settings_fixture f(t / "settings.ini");
    ASSERT_TRUE(settings_write(f.ctx()));
    std::string text = get(f.file);
    const char* order[] = {"[paths]", "[display]", "[audio]", "[ui]", "[input]",
                           "[hotkeys]", "[gameplay]", "[gadgets]"};
    size_t at = 0;
    for (const char* sec : order) {
        size_t p = text.find(sec);
        ASSERT_NE(p, std::string::npos) << sec;
        // Each header must come after the one before. The first is compared with 0, which holds
        // because the file opens with a comment line.
        EXPECT_GT(p, at) << sec;
        at = p;
    }
}

TEST(Settings, AFailedWriteKeepsTheOldFile) {
    temp_folder t;
    {
        settings_fixture f(t / "missing_folder/settings.ini");
        EXPECT_FALSE(settings_write(f.ctx()));
        EXPECT_FALSE(std::filesystem::exists(t / "missing_folder"));
    }
    // An old file, and a write that fails part way (the file-size limit).
    const std::string old_text = "[display]\nwindow_scale = 5\n";
    put(t / "settings.ini", old_text);
    settings_fixture f(t / "settings.ini");
    f.s.window_scale = 2;
    {
        // The limit of 16 bytes stops the write part way. It lasts for this block only, so the
        // write after it can succeed.
        file_size_limit small(16);
        char why[128] = "";
        EXPECT_FALSE(settings_write(f.ctx(), why, sizeof why));
        EXPECT_STREQ(why, "File too large");
    }
    EXPECT_EQ(get(t / "settings.ini"), old_text);
    // An unchanged old file is not enough: the failed attempt must also clear away any temporary
    // file.
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
    EXPECT_TRUE(settings_write(f.ctx()));
    EXPECT_NE(get(t / "settings.ini").find("window_scale = 2"), std::string::npos);
}

TEST(Settings, AFileWithUnreadableLinesIsKeptAsBadBeforeItIsRewritten) {
    env_off env;
    temp_folder t;
    const std::string file = t / "settings.ini", bad = file + ".bad", log = t / "frontend.log";
    // Three lines count as lost: the one without an equals sign, the volume that is no number and
    // the one of control characters. Volume then keeps its default, which is the 80 found in the
    // rewrite.
    const std::string damaged = "[display]\nwindow_scale = 2\nwindow_scale 4\n[audio]\nvolume = loud\n\x01\x02\n";
    put(bad, "an older copy");
    put(file, damaged);
    // Opened before the first load so that the messages checked at the end of the test are caught.
    ASSERT_NE(log_open(log.c_str()), nullptr);
    {
        settings_fixture f(file);
        // Loaded without a settings_damage, and the copy then waits for the first settings_write.
        // Where a settings_damage is passed, as further down, the copy is already there when the
        // load returns.
        ASSERT_TRUE(settings_load(f.ctx()));
        EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
        EXPECT_EQ(get(bad), "an older copy") << "nothing is written before the first rewrite";
        ASSERT_TRUE(settings_write(f.ctx()));
        EXPECT_EQ(get(bad), damaged) << "the file as it was, replacing the older copy";
        EXPECT_NE(get(file).find("window_scale = 2"), std::string::npos);
        EXPECT_NE(get(file).find("volume = 80"), std::string::npos);
        // The rewritten file holds only what was read: a later write keeps the copy.
        f.s.window_scale = 6;
        // The copy belongs to the first rewrite after the load. Were it made again now, the
        // rewritten file would replace the user's damaged original in it.
        ASSERT_TRUE(settings_write(f.ctx()));
        EXPECT_EQ(get(bad), damaged);
    }
    {
        // A file the program wrote reads whole: no copy is made of it.
        settings_fixture g(file);
        ASSERT_TRUE(settings_load(g.ctx()));
        EXPECT_EQ(g.store.lost_lines, 0);
        // Removed first, so that a copy found after the write could only be a new one.
        std::filesystem::remove(bad);
        ASSERT_TRUE(settings_write(g.ctx()));
        EXPECT_FALSE(std::filesystem::exists(bad));
    }
    {
        // Over the size limit the file is not read at all, kept as a copy, and
        // never written over: the settings stay the defaults.
        const std::string big = std::string(ini_max_file_size, ';') + "\n[display]\nwindow_scale = 2\n";
        put(file, big);
        settings_fixture h(file);
        settings_damage damage;
        EXPECT_FALSE(settings_load(h.ctx(), &damage));
        EXPECT_TRUE(damage.left_alone);
        EXPECT_TRUE(damage.kept);
        EXPECT_STREQ(damage.reason, "larger than 1 MiB");
        EXPECT_EQ(h.s.window_scale, 3);
        EXPECT_EQ(get(bad), big);
        h.s.window_scale = 5;
        // Reports success although nothing is written: having left the file alone at load, the
        // store makes later writes do nothing.
        ASSERT_TRUE(settings_write(h.ctx()));
        EXPECT_EQ(get(file), big) << "not written over";
        EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
    }
    log_close();
    // Read after log_close, so that everything logged is in the file.
    const std::string said = get(log);
    EXPECT_NE(said.find("settings: 3 line(s) of " + file + " could not be read; the file as it was is kept as " + bad),
              std::string::npos)
        << said;
    const std::string kept = "could not be read; the file as it was is kept as";
    // Searches again from just past the first match, so a second message of this kind fails the
    // test. The message for the oversized file is worded differently and does not match.
    EXPECT_EQ(said.find(kept, said.find(kept) + 1), std::string::npos) << "once: " << said;
    const std::string large = "settings: " + file + " was not read (larger than 1 MiB): the defaults are used, and "
                              "the file is left as it is; a copy is kept as " + bad;
    EXPECT_NE(said.find(large), std::string::npos) << said;
    EXPECT_EQ(said.find(large, said.find(large) + 1), std::string::npos) << "once: " << said;
}

// What the settings file holds is never moved under another section: the
// entries after a broken header are left out of the rewrite (the copy keeps
// them), and "[]" is no header at all.
TEST(Settings, EntriesAfterABrokenHeaderAreNotRewrittenUnderTheSectionBefore) {
    env_off env;
    temp_folder t;
    struct row {
        const char* what;
        std::string text;
        int lost;
        const char* never_written;  // a line the rewrite must not hold
    } rows[] = {
        {"a header without its ]", "[display]\nwindow_scale = 2\n[audio\nvolume = 55\n", 2, "volume = 55"},
        {"an empty header", "[display]\nwindow_scale = 2\n[]\nwindow_scale = 4\n = novalue\n", 3, "[]"},
    };
    for (const row& r : rows) {
        const std::string file = t / "settings.ini";
        put(file, r.text);
        settings_fixture f(file);
        settings_damage damage;
        // The damage is asked for here, so the load itself saves the copy, and the checks on .bad
        // can come before the write.
        ASSERT_TRUE(settings_load(f.ctx(), &damage)) << r.what;
        EXPECT_EQ(damage.lost_lines, r.lost) << r.what;
        EXPECT_TRUE(damage.kept) << r.what;
        EXPECT_EQ(get(file + ".bad"), r.text) << r.what;
        EXPECT_EQ(f.s.window_scale, 2) << r.what;
        // Still the default: the 55 stood under the broken header, so it reached neither audio nor
        // display.
        EXPECT_EQ(f.s.volume, 80) << r.what;
        ASSERT_TRUE(settings_write(f.ctx())) << r.what;
        const std::string written = get(file);
        EXPECT_EQ(written.find(r.never_written), std::string::npos) << r.what << ":\n" << written;
        EXPECT_EQ(written.find("novalue"), std::string::npos) << r.what << ":\n" << written;
        EXPECT_NE(written.find("\n[audio]\nvolume = 80\n"), std::string::npos) << r.what << ":\n" << written;
        EXPECT_NE(written.find("\n[display]\nwindow_scale = 2\n"), std::string::npos) << r.what << ":\n" << written;
        // The rewrite reads whole.
        settings_fixture g(file);
        settings_damage again;
        ASSERT_TRUE(settings_load(g.ctx(), &again)) << r.what;
        EXPECT_EQ(again.lost_lines, 0) << r.what;
        // Every row uses the same path, so the copy is removed to make the next row prove that it
        // makes its own.
        std::filesystem::remove(file + ".bad");
    }
}

// A settings file that exists but cannot be read holds the user's settings
// all the same: it is never written over, and the reason is the system's.
TEST(Settings, AFileThatCannotBeReadIsLeftAsItIs) {
    env_off env;
    temp_folder t;
    const std::string file = t / "settings.ini";
    // A folder in the file's place can be opened but not read as a file, and this holds for any
    // user, where a permission bit would not stop root.
    std::filesystem::create_directory(file);
    put(file + "/inside", "kept");
    settings_fixture f(file);
    settings_damage damage;
    EXPECT_FALSE(settings_load(f.ctx(), &damage));
    EXPECT_TRUE(damage.left_alone);
    EXPECT_FALSE(damage.kept) << "nothing to copy";
    EXPECT_STREQ(damage.reason, "Is a directory");
    // Starts with text in it, so the empty string below shows that the call cleared it.
    char why[128] = "x";
    EXPECT_TRUE(settings_write(f.ctx(), why, sizeof why)) << "nothing new to say";
    EXPECT_STREQ(why, "");
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_EQ(get(file + "/inside"), "kept");
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(file + ".bad"));
}

// A write that fails gives the system's reason.
TEST(Settings, AFailedWriteSaysWhy) {
    temp_folder t;
    struct row {
        std::string file;
        const char* reason;
    } rows[] = {
        {t / "missing_folder/settings.ini", "No such file or directory"},
        {t / "in_the_way/settings.ini", "Is a directory"},  // a folder where the file goes
    };
    // Creating the folder inside makes settings.ini a folder that is not empty. Unlike in the test
    // above, nothing is loaded before the write, so the store has not been told to leave the path
    // alone, and the write is tried and fails.
    std::filesystem::create_directories(t / "in_the_way/settings.ini/inside");
    for (const row& r : rows) {
        settings_fixture f(r.file);
        char why[128] = "";
        EXPECT_FALSE(settings_write(f.ctx(), why, sizeof why)) << r.file;
        EXPECT_STREQ(why, r.reason) << r.file;
    }
}

TEST(ParseInt32List, ReadsLikeScanfWithoutOverflow) {
    struct row { const char* text; int want_count; int32_t first; };
    // Blanks before a number are skipped, but one before a comma ends the list, so "1 ,2,3" gives
    // 1 number and " 1, 2, 3" gives 3. An empty place ends it too, as in "1,,2". Numbers too large
    // for 32 bits stop at the nearest limit and still count.
    const row rows[] = {
        {"1,2,3", 3, 1}, {" 1, 2, 3", 3, 1}, {"1 ,2,3", 1, 1}, {"1,2", 2, 1}, {"", 0, 0},
        {"x", 0, 0}, {"99999999999,1,1", 3, INT32_MAX}, {"-99999999999,1,1", 3, INT32_MIN},
        {"+5,-6,7", 3, 5}, {"1,,2", 1, 1},
    };
    for (const row& r : rows) {
        int32_t n[3] = {0, 0, 0};
        EXPECT_EQ(parse_int32_list(r.text, n, 3), r.want_count) << r.text;
        if (r.want_count > 0) {
            EXPECT_EQ(n[0], r.first) << r.text;
        }
    }
}

}  // namespace

// A header of blanks names no section a program reads: like "[]", it counts
// as lost, the entries under it too, and none of them is applied or written
// back under it.
TEST(Settings, AHeaderOfBlanksIsNoUsableSection) {
    env_off env;
    temp_folder t;
    const std::string file = t / "settings.ini";
    for (const char* header : {"[ ]", "[\t]", "[   ]"}) {
        // The key window_scale stands under both [display] and the blank header, and volume under
        // both the blank header and [audio], so a value applied from the wrong place would show as
        // 4 or 10.
        put(file, std::string("[display]\nwindow_scale = 2\n") + header + "\nwindow_scale = 4\nvolume = 10\n[audio]\nvolume = 55\n");
        settings_fixture f(file);
        settings_damage damage;
        ASSERT_TRUE(settings_load(f.ctx(), &damage)) << header;
        EXPECT_EQ(damage.lost_lines, 3) << header << ": the header and its two entries";
        EXPECT_EQ(f.s.window_scale, 2) << header;
        EXPECT_EQ(f.s.volume, 55) << header;
        EXPECT_EQ(ini_get(&f.store, " ", "window_scale"), nullptr) << header;
        ASSERT_TRUE(settings_write(f.ctx()));
        const std::string written = get(file);
        EXPECT_EQ(written.find(header), std::string::npos) << written;
        EXPECT_EQ(written.find("window_scale = 4"), std::string::npos) << written;
        // The header's position in the copy is the length of what precedes it: 10 bytes for the
        // [display] line and 17 for window_scale = 2, newlines included.
        EXPECT_EQ(get(file + ".bad").find(header), 27u) << "the file as it was is kept";
        std::filesystem::remove(file + ".bad");
    }
}
