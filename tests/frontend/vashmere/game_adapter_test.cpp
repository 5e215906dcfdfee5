/*
 * Checks the layer between the Vashmere machine and the frontend in two halves. The first runs the
 * plain conversions of samples, ROM words, pixels, score and coin bits on hand-made arrays and
 * needs no ROM set. The second is compiled only where FE_ADAPTER_SET_DIR is defined: it builds a
 * small zip set around a tiny 68000-family program, loads it through the adapter_ functions and
 * compares what they report with the machine's own fields. Those functions share one loaded
 * machine, so tests that need it call load() first and the fixture unloads it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frontend/vashmere/adapter_convert.h"

#ifdef FE_ADAPTER_SET_DIR
#include <unistd.h>

#include <filesystem>

#include "board/w5_machine.h"
#include "frontend/config/input_binding.h"
#include "frontend/vashmere/game_adapter.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tools/romset_builder/romset_builder.h"
#endif

namespace {

// The scale is 32,768, so 0.99999 becomes 32767.67 and is cut to 32767, while 1.0 would be 32768
// and has to be clamped. The negative and 1.9-step rows tell truncation from the other roundings:
// -0.99999 gives -32767, where a floor would give -32768, and 1.9 steps give 1, where rounding to
// nearest would give 2. NaN has no place in a clamp by comparison, so its result of 0 is pinned
// too.
TEST(AdapterConvert, SamplesTruncateTowardZeroAndClamp) {
    struct row { float in; int16_t want; };
    const row rows[] = {
        {0.0f, 0}, {0.99999f, 32767}, {-0.5f, -16384}, {1.0f, 32767}, {2.5f, 32767},
        {-1.0f, -32768}, {-7.0f, -32768}, {0.5f, 16384}, {-0.99999f, -32767},
        {1.0f / 32768.0f * 1.9f, 1}, {-1.0f / 32768.0f * 1.9f, -1},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const row& r : rows) EXPECT_EQ(sample_to_i16(r.in), r.want) << r.in;
}

// Counts are in stereo pairs, not single values: 1,024 pairs fill 2,048 elements. The output has
// 16 spare elements holding 111, so a write past the limit shows up. Left is 0.25 and right -0.25,
// which scale to 8192 and -8192, so a swapped or shifted channel shows as a wrong sign.
TEST(AdapterConvert, DeliversAtMostTheBufferOfPairs) {
    std::vector<float> in(2 * 1100);
    for (size_t i = 0; i < in.size(); i++) in[i] = (i % 2) ? -0.25f : 0.25f;
    std::vector<int16_t> out(2 * 1024 + 16, 111);
    EXPECT_EQ(convert_samples(in.data(), 1100, out.data(), 1024), 1024u);
    EXPECT_EQ(out[0], 8192);
    EXPECT_EQ(out[1], -8192);
    EXPECT_EQ(out[2047], -8192);
    EXPECT_EQ(out[2048], 111);  // nothing past the 1,024 pairs
    EXPECT_EQ(convert_samples(in.data(), 505, out.data(), 1024), 505u);
    EXPECT_EQ(convert_samples(in.data(), 0, out.data(), 1024), 0u);
}

TEST(AdapterConvert, FingerprintFoldsWholeWords) {
    // With no words the fold returns its starting value, and the null pointer must not be read.
    EXPECT_EQ(rom_fingerprint_fold(nullptr, 0), 0x811C9DC5u);
    const uint32_t one[] = {0x12345678};
    EXPECT_EQ(rom_fingerprint_fold(one, 1), (0x811C9DC5u ^ 0x12345678u) * 0x01000193u);
    // The multiplication between two XORs makes the result depend on the order of the words, so
    // swapped program words do not pass as the same ROM.
    const uint32_t ab[] = {1, 2}, ba[] = {2, 1};
    EXPECT_NE(rom_fingerprint_fold(ab, 2), rom_fingerprint_fold(ba, 2));
    // Words, not bytes: the byte-wise FNV-1a of the same data differs.
    uint32_t bytewise = 0x811C9DC5u;
    for (uint8_t b : {0x12, 0x34, 0x56, 0x78}) bytewise = (bytewise ^ b) * 0x01000193u;
    EXPECT_NE(rom_fingerprint_fold(one, 1), bytewise);
}

TEST(AdapterConvert, CopiesTheVisibleWindowWithoutAlpha) {
    // Every source pixel carries its own position, row << 12 | column, below a nonzero top byte. A
    // wrong offset or stride therefore shows up as a wrong number, and the top byte proves that it
    // is stripped.
    std::vector<uint32_t> bitmap(size_t(board_bitmap_width) * board_bitmap_height);
    for (int y = 0; y < board_bitmap_height; y++)
        for (int x = 0; x < board_bitmap_width; x++)
            bitmap[size_t(y) * board_bitmap_width + x] = 0xAB000000u | uint32_t(y << 12) | uint32_t(x);
    // The fill has a nonzero top byte as well, so a pixel the copy leaves out fails the last loop.
    std::vector<uint32_t> out(size_t(visible_width) * visible_height, 0xDEADBEEF);
    copy_visible_window(bitmap.data(), board_bitmap_width, out.data());
    // The window starts at row 31, column 46. Being 320 wide and 224 high, it ends at column 46 +
    // 319 = 365 and row 31 + 223 = 254. Element 320 is the start of the second row, which shows
    // that the output is packed without padding.
    EXPECT_EQ(out[0], uint32_t(31 << 12 | 46));
    EXPECT_EQ(out[319], uint32_t(31 << 12 | 365));
    EXPECT_EQ(out[320], uint32_t(32 << 12 | 46));
    EXPECT_EQ(out.back(), uint32_t(254 << 12 | 365));
    for (uint32_t p : out) ASSERT_EQ(p >> 24, 0u);
}

TEST(AdapterConvert, ScoreIsTheBigEndianLongAt4140B6) {
    std::vector<uint32_t> ram(32768, 0);
    // 0x4140B4: long word 0x502D holds 0x4140B4-B7, 0x502E holds 0x4140B8-BB.
    ram[0x502D] = 0xFFFF0012;
    // The score straddles two words: its high half is the low half of 0x502D (0x0012), its low
    // half the high half of 0x502E (0xD687). Together they make 0x0012D687, or 1,234,567. The FFFF
    // halves belong to neighbouring data and must not leak in.
    ram[0x502E] = 0xD687FFFF;
    EXPECT_EQ(score_p1_value(ram.data(), ram.size()), 0x0012D687u);
    // A block of 0x502E words ends at index 0x502D, so the second half of the score lies outside
    // it and the answer is 0 instead of a read past the end.
    EXPECT_EQ(score_p1_value(ram.data(), 0x502E), 0u);  // too short a block
    char text[32];
    ASSERT_TRUE(format_score(1234567, text, sizeof text));
    EXPECT_STREQ(text, "1P   1234567");
    // The number is right-aligned in nine places after "1P ". The largest 32-bit value has ten
    // digits and widens the text instead of losing one.
    ASSERT_TRUE(format_score(4294967295u, text, sizeof text));
    EXPECT_STREQ(text, "1P 4294967295");
    // Five bytes hold four characters and the terminator. A cut text still counts as success, so
    // the return value does not tell a caller that digits are missing.
    char small[5];
    ASSERT_TRUE(format_score(7, small, sizeof small));
    EXPECT_STREQ(small, "1P  ");
}

TEST(AdapterConvert, CoinLockoutsClearTheirCoinBits) {
    // Bits 22 and 23 are the two coin inputs, and 0x5 stands for other inputs that must pass
    // through untouched.
    const uint32_t both = (1u << 22) | (1u << 23) | 0x5;
    EXPECT_EQ(apply_coin_lockout(both, 1, 1), 0x5u);
    EXPECT_EQ(apply_coin_lockout(both, 0, 0), both);
    EXPECT_EQ(apply_coin_lockout(both, 1, 0), (1u << 23) | 0x5);
    // Any nonzero lockout value locks the coin, not just 1.
    EXPECT_EQ(apply_coin_lockout(both, 0, 2), (1u << 22) | 0x5);
}

#ifdef FE_ADAPTER_SET_DIR

// The descriptor's table: 27 inputs on bits 0-26, each bit once, ids unique.
TEST(VashmereGame, DescribesTheGame) {
    const game_descriptor& g = vashmere_game;
    EXPECT_STREQ(g.id, "vashmere");
    EXPECT_STREQ(g.title, "Vashmere");
    EXPECT_STREQ(g.kind, "native port");
    EXPECT_STREQ(g.rom_archive, "vashmere.zip");
    EXPECT_STREQ(g.profile_id, "vashmere");
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 224);
    EXPECT_DOUBLE_EQ(g.aspect, 4.0 / 3.0);
    EXPECT_EQ(g.rotation, 0);
    EXPECT_DOUBLE_EQ(g.fps, 58.97);
    EXPECT_EQ(std::lround(g.audio_rate), 29761);
    // A frame at the board's highest output rate, 15,238,090 / 16 Hz, fits.
    EXPECT_GE(g.max_audio_frames, int32_t(15238090.0 / 16.0 / g.fps) + 2);
    // The bound above works out as 15,238,090 / 16 = 952,380.6 pairs a second, / 58.97 = 16,150 a
    // frame, + 2 = 16,152. The descriptor's figure must also stay equal to the adapter's own
    // limit, so the two can only be changed together.
    EXPECT_EQ(size_t(g.max_audio_frames), adapter_max_sample_pairs);
    EXPECT_NE(g.audio_frame_rate, nullptr);
    EXPECT_EQ(g.dip_count, 0);
    EXPECT_EQ(g.players, 2);
    EXPECT_EQ(g.dips, nullptr);
    EXPECT_EQ(g.get_frame_rgb555, nullptr);
    ASSERT_EQ(g.input_count, 27u);
    uint32_t seen = 0;
    for (uint64_t i = 0; i < g.input_count; i++) {
        const game_input& in = g.inputs[i];
        // Bit i belongs to row i, so inserting a row in the middle moves the bits of the rows
        // after it.
        EXPECT_EQ(in.mask, 1u << i) << in.id;
        EXPECT_EQ(seen & in.mask, 0u);
        seen |= in.mask;
        for (uint64_t j = 0; j < i; j++) EXPECT_STRNE(in.id, g.inputs[j].id);
        // Rows 22 to 24 are the two coins and the service coin. They alone are held for a fixed
        // five frames; the others have no pulse length.
        EXPECT_EQ(in.pulse_frames, (i >= 22 && i <= 24) ? 5 : 0) << in.id;
    }
    EXPECT_EQ(seen, 0x07FFFFFFu);
    EXPECT_STREQ(g.inputs[4].id, "p1_b1");
    EXPECT_EQ(g.inputs[4].key, 29);
    EXPECT_EQ(g.inputs[4].alt_key, 13);
    EXPECT_STREQ(g.inputs[24].label, "Service Coin");
    EXPECT_EQ(g.inputs[24].player, 0);
    EXPECT_EQ(g.inputs[25].key, 59);
    ASSERT_EQ(g.watch_count, 1u);
    EXPECT_STREQ(g.watches[0].id, "score_p1");
    EXPECT_STREQ(g.watches[0].label, "Score (Player 1)");
    // Every hook the frontend calls untested is there.
    EXPECT_TRUE(g.check_rom && g.load_rom && g.reset && g.set_dips && g.set_inputs && g.run_frame);
    EXPECT_TRUE(g.unload && g.get_frame_xrgb8888 && g.save_state && g.validate_state && g.load_state);
    EXPECT_TRUE(g.rom_fingerprint && g.nvram_get && g.nvram_set && g.nvram_dirty);
    EXPECT_NE(g.version, nullptr);
    EXPECT_GT(std::strlen(g.about), 40u);
}

// A main-CPU program: sets bytes 0x4140B7 and 0x4140B9 of the first player's
// score (giving 0x00FF00FF, 16,711,935), then waits.
std::vector<uint8_t> score_program() {
    // Bytes 0 to 0x3FF are the vector table, the code starts at 0x400 and the shared exception
    // handler is at 0x410. The code takes 14 bytes, up to 0x40D, so it must not grow past 0x410
    // without moving the handler.
    std::vector<uint8_t> p(0x420, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) p[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put32(0, 0x0041FFF0);  // supervisor stack
    put32(4, 0x00000400);  // start
    // The remaining vectors point at a lone rte, so an interrupt or exception the board raises
    // returns to the waiting loop instead of jumping to address 0.
    for (size_t v = 8; v < 0x400; v += 4) put32(v, 0x00000410);
    // The st instruction writes 0xFF to one byte. With 0x4140B6 and 0x4140B8 still clear, the four
    // score bytes read 00 FF 00 FF.
    const uint8_t code[] = {
        0x50, 0xF9, 0x00, 0x41, 0x40, 0xB7,  // st $4140B7
        0x50, 0xF9, 0x00, 0x41, 0x40, 0xB9,  // st $4140B9
        0x60, 0xFE,                          // bra.s *
    };
    std::memcpy(&p[0x400], code, sizeof code);
    p[0x410] = 0x4E;  // rte
    p[0x411] = 0x73;
    return p;
}

// Builds the set of a program once (later test processes reuse the file; its
// name carries a hash of the program, so a changed program gets a new set).
std::string built_set(const std::string& name, uint8_t low_byte) {
    namespace fs = std::filesystem;
    romset::content c;
    c.program = score_program();
    // The second store begins at 0x406 and its address ends five bytes later, at 0x40B. 0xB9
    // leaves the program as it was; 0xB8 gives a different program, and so a different file name
    // and fingerprint.
    c.program[0x40B] = low_byte;  // the second store's address
    c.sound_program = {0x00, 0x00, 0xFF, 0xF0, 0x00, 0xC0, 0x00, 0x10, 0x4E, 0x71, 0x60, 0xFE};
    c.fill = romset::fill_kind::zero;
    uint32_t h = 0x811C9DC5u;
    for (uint8_t b : c.program) h = (h ^ b) * 0x01000193u;
    char tag[16];
    std::snprintf(tag, sizeof tag, "-%08X", unsigned(h));
    std::error_code ec;
    fs::create_directories(FE_ADAPTER_SET_DIR, ec);
    std::string zip = std::string(FE_ADAPTER_SET_DIR) + "/" + name + tag + ".zip";
    if (fs::exists(zip, ec)) return zip;
    std::string err;
    // The set is written under a name of this process and then renamed. A test process running
    // alongside therefore never finds a half-written zip under the final name, which the exists()
    // check above would take as finished.
    std::string tmp = zip + ".tmp" + std::to_string(::getpid());
    EXPECT_TRUE(romset::build_set(tmp, c, err)) << err;
    fs::rename(tmp, zip, ec);
    return zip;
}

struct adapter_fixture : ::testing::Test {
    // The machine outlives a test because the adapter's functions work on shared state, so it is
    // unloaded here even when an assertion ended the test early.
    void TearDown() override { adapter_unload(); }
    std::string good_set() { return built_set("score", 0xB9); }
    void load() {
        char err[300] = "";
        ASSERT_TRUE(adapter_load_rom(good_set().c_str(), err, sizeof err)) << err;
    }
};

TEST_F(adapter_fixture, NothingLoadedMeansNothingToReport) {
    EXPECT_EQ(adapter_machine(), nullptr);
    EXPECT_EQ(adapter_rom_fingerprint(), 0u);
    char text[32];
    EXPECT_FALSE(adapter_format_score_p1(text, sizeof text));
    uint8_t image[128];
    EXPECT_EQ(adapter_nvram_get(image, sizeof image), 0u);
    EXPECT_FALSE(adapter_nvram_set(image, sizeof image));
    EXPECT_FALSE(adapter_nvram_dirty());
    // These two return nothing; the check is that they can be called with no machine loaded.
    adapter_set_inputs(0xFFFFFFFF);
    adapter_reset();
    size_t size = 5;
    EXPECT_EQ(adapter_save_state(&size), nullptr);
    char err[128] = "";
    EXPECT_FALSE(adapter_load_state(image, sizeof image, err, sizeof err));
    EXPECT_STREQ(err, "The state file is damaged or from another build.");
}

TEST_F(adapter_fixture, ChecksAnArchiveWithoutLoadingIt) {
    char err[300] = "";
    EXPECT_TRUE(adapter_check_rom(good_set().c_str(), err, sizeof err)) << err;
    // Checking a good archive must not leave a machine behind.
    EXPECT_EQ(adapter_machine(), nullptr);
    EXPECT_FALSE(adapter_check_rom("/nonexistent/vashmere.zip", err, sizeof err));
    EXPECT_NE(err[0], '\0');
    // A message longer than the buffer has to be cut with its terminator inside the eight bytes.
    char small[8];
    EXPECT_FALSE(adapter_check_rom("/nonexistent/vashmere.zip", small, sizeof small));
    EXPECT_LT(std::strlen(small), sizeof small);
}

TEST_F(adapter_fixture, LoadsRunsAndReadsTheScore) {
    load();
    ASSERT_NE(adapter_machine(), nullptr);
    EXPECT_TRUE(adapter_is_loaded());
    EXPECT_EQ(std::string(adapter_rom_path()), good_set());
    char text[32];
    ASSERT_TRUE(adapter_format_score_p1(text, sizeof text));
    EXPECT_STREQ(text, "1P         0");  // power-on: RAM clear
    std::vector<int16_t> audio(2 * 1024 + 16);
    // Starts at -1 so that a count the call never wrote cannot pass for a real one.
    int frames = -1;
    char err[300] = "";
    EXPECT_EQ(adapter_run_frame(audio.data(), &frames, err, sizeof err), 0);
    const std::vector<float>& s = adapter_machine()->samples;
    EXPECT_EQ(size_t(frames), std::min<size_t>(s.size() / 2, 1024));
    // Compares the delivered audio value by value with the machine's float samples, which stay
    // readable after the frame has run.
    for (int i = 0; i < 2 * frames; i++) ASSERT_EQ(audio[i], sample_to_i16(s[i])) << i;
    ASSERT_TRUE(adapter_format_score_p1(text, sizeof text));
    EXPECT_STREQ(text, "1P  16711935");
    std::vector<uint32_t> picture(320 * 224, 0xFFFFFFFF);
    adapter_get_frame_xrgb8888(picture.data());
    for (uint32_t p : picture) ASSERT_EQ(p >> 24, 0u);
}

TEST_F(adapter_fixture, FingerprintFoldsTheProgramWords) {
    load();
    // The same words, put together from the set's four program files.
    romset::content c;
    c.program = score_program();
    c.fill = romset::fill_kind::zero;
    std::vector<uint8_t> lanes[4];
    std::string err;
    for (int r = 0; r < 4; r++) ASSERT_TRUE(romset::row_file(r, c, lanes[r], err)) << err;
    // Each file holds one byte of every 32-bit word, file 0 the highest. The first word,
    // 0x0041FFF0, is thus spread as 00, 41, FF and F0 over the four files.
    std::vector<uint32_t> words(lanes[0].size());
    for (size_t i = 0; i < words.size(); i++)
        words[i] = uint32_t(lanes[0][i]) << 24 | uint32_t(lanes[1][i]) << 16 |
                   uint32_t(lanes[2][i]) << 8 | lanes[3][i];
    uint32_t h = 0x811C9DC5u;
    for (uint32_t w : words) h = (h ^ w) * 0x01000193u;
    EXPECT_EQ(adapter_rom_fingerprint(), h);
    char e[300];
    // Loading over a loaded machine is allowed without an unload between, and the fingerprint must
    // follow the new program.
    ASSERT_TRUE(adapter_load_rom(built_set("score2", 0xB8).c_str(), e, sizeof e)) << e;
    EXPECT_NE(adapter_rom_fingerprint(), h);
}

TEST_F(adapter_fixture, CoinLockoutsHoldBackTheCoins) {
    load();
    w5_machine* m = adapter_machine();
    const uint32_t word = (1u << 22) | (1u << 23) | 0x3;
    m->coin_lockout[0] = 1;
    m->coin_lockout[1] = 1;
    // The lockout is applied when the inputs are set, not when they are read, so the word has to
    // be sent again after the lockouts are lifted.
    adapter_set_inputs(word);
    EXPECT_EQ(m->input_word, 0x3u);
    m->coin_lockout[0] = 0;
    m->coin_lockout[1] = 0;
    adapter_set_inputs(word);
    EXPECT_EQ(m->input_word, word);
}

TEST_F(adapter_fixture, NvramImageRoundTripsAndRefusesWrongSizes) {
    load();
    w5_machine* m = adapter_machine();
    // One byte more than an image, so that the call with 129 reads only bytes that exist.
    uint8_t image[129];
    for (int i = 0; i < 129; i++) image[i] = uint8_t(i * 7 + 1);
    // Marked dirty first, to show that a refused image changes neither the data nor the flag.
    m->eeprom.dirty = 1;
    const auto before = m->eeprom.data;
    EXPECT_FALSE(adapter_nvram_set(image, 127));
    EXPECT_FALSE(adapter_nvram_set(image, 129));
    EXPECT_EQ(m->eeprom.data, before);
    EXPECT_TRUE(adapter_nvram_dirty());
    ASSERT_TRUE(adapter_nvram_set(image, 128));
    EXPECT_FALSE(adapter_nvram_dirty());
    // Bytes 0 and 1 of the image are 0 * 7 + 1 = 0x01 and 1 * 7 + 1 = 0x08, which make up the
    // first 16-bit word.
    EXPECT_EQ(m->eeprom.data[0], 0x0108);  // high byte first
    uint8_t out[128];
    EXPECT_EQ(adapter_nvram_get(out, 127), 0u);
    // The accepted image cleared the flag, so it is set again to show that a successful read
    // clears it as well. A caller must keep the bytes it got, as the flag no longer tells that
    // they are unsaved.
    m->eeprom.dirty = 1;
    ASSERT_EQ(adapter_nvram_get(out, sizeof out), 128u);
    EXPECT_EQ(std::memcmp(out, image, 128), 0);
    EXPECT_FALSE(adapter_nvram_dirty());
}

TEST_F(adapter_fixture, ResetKeepsTheEepromAndRestartsTheRest) {
    load();
    std::vector<int16_t> audio(2 * 1024 + 16);
    int frames = 0;
    char err[300];
    adapter_run_frame(audio.data(), &frames, err, sizeof err);
    w5_machine* m = adapter_machine();
    m->eeprom.data[5] = 0x1234;
    uint64_t frames_before = m->frame_count;
    EXPECT_GT(frames_before, 0u);
    adapter_reset();
    // Reset works on the same machine object, so pointers to it stay valid, unlike after a failed
    // load.
    EXPECT_EQ(adapter_machine(), m);
    EXPECT_EQ(m->eeprom.data[5], 0x1234);
    EXPECT_EQ(m->frame_count, 0u);
    char text[32];
    ASSERT_TRUE(adapter_format_score_p1(text, sizeof text));
    EXPECT_STREQ(text, "1P         0");
}

TEST_F(adapter_fixture, StatesSaveValidateAndLoad) {
    load();
    size_t size = 0;
    // The blob belongs to the caller and is released with std::free at the end, so it must come
    // from malloc.
    uint8_t* blob = adapter_save_state(&size);
    ASSERT_NE(blob, nullptr);
    ASSERT_GT(size, 12u);
    char err[300] = "";
    EXPECT_TRUE(adapter_validate_state(blob, size, err, sizeof err));
    EXPECT_TRUE(adapter_load_state(blob, size, err, sizeof err)) << err;
    std::vector<uint8_t> other(blob, blob + size);
    // One changed byte at the start of the header is enough to have the state refused as made by
    // another build.
    other[0] ^= 0xFF;
    EXPECT_FALSE(adapter_validate_state(other.data(), other.size(), err, sizeof err));
    EXPECT_STREQ(err, "This state was made by a different build of the Vashmere runtime.");
    // Eleven bytes are too few for the header.
    EXPECT_FALSE(adapter_validate_state(blob, 11, err, sizeof err));
    // A cut blob with a good header passes the check but not the load.
    EXPECT_TRUE(adapter_validate_state(blob, size / 2, err, sizeof err));
    EXPECT_FALSE(adapter_load_state(blob, size / 2, err, sizeof err));
    EXPECT_STREQ(err, "The state file is damaged or from another build.");
    std::free(blob);
}

TEST_F(adapter_fixture, AFailedLoadLeavesNoMachine) {
    load();
    EXPECT_NE(adapter_rom_fingerprint(), 0u);
    char err[300] = "";
    // The old machine is given up even though the new archive cannot be opened, so callers cannot
    // fall back on the game that was running.
    EXPECT_FALSE(adapter_load_rom("/nonexistent/vashmere.zip", err, sizeof err));
    EXPECT_NE(err[0], '\0');
    EXPECT_EQ(adapter_machine(), nullptr);
    EXPECT_FALSE(adapter_is_loaded());
    EXPECT_EQ(adapter_rom_fingerprint(), 0u);
    EXPECT_FALSE(adapter_nvram_dirty());
    EXPECT_EQ(std::string(adapter_rom_path()), good_set());  // the last good one
    // Cleared so that the message of the first failure cannot stand in for that of the second.
    err[0] = '\0';
    EXPECT_FALSE(adapter_load_rom("", err, sizeof err));
    EXPECT_NE(err[0], '\0');
}

#endif  // FE_ADAPTER_SET_DIR

}  // namespace
