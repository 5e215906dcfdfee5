/*
 * Builds save-state containers for a tiny made-up game and checks both directions: which bytes
 * state_build and state_container_make lay down, and which reason state_parse gives for a good,
 * altered or shortened copy. The game is a descriptor whose hooks return globals declared here, so
 * the expected bytes are known in advance. Tests take a good container from build, edit it at
 * fixed offsets, repair the checksum where the fault under test lies behind it, and compare the
 * text from parse_reason. The offsets come from a layout of 80 header bytes, the thumbnail, a
 * 4-byte state size, the blob and a 4-byte checksum.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/state/state_container.h"

namespace {

using bytes = std::vector<uint8_t>;

uint32_t fingerprint_value = 0x1234ABCD;
uint32_t test_fingerprint() { return fingerprint_value; }

bool refuse_blob = false;
// Accepts a blob by its first four bytes alone, so a test can make the machine refuse one by
// changing a single byte. The text it writes to err is what state_parse is expected to hand on
// unchanged as its reason.
bool test_validate(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    if (refuse_blob || size < 4 || std::memcmp(blob, "MACH", 4) != 0) {
        std::snprintf(err, err_size, "machine says no");
        return false;
    }
    return true;
}

// These 13 bytes, with the 36 of the 6 x 3 thumbnail and the 88 of fixed fields, make every
// small_game container 137 bytes long.
bytes machine_blob = {'M', 'A', 'C', 'H', 1, 2, 3, 4, 5, 6, 7, 8, 9};
// Hands out a fresh heap copy, so machine_blob stays intact for the tests that compare against it.
uint8_t* test_save_state(size_t* size) {
    auto* p = static_cast<uint8_t*>(std::malloc(machine_blob.size()));
    std::memcpy(p, machine_blob.data(), machine_blob.size());
    *size = machine_blob.size();
    return p;
}

// A game with a small picture, so that every byte of its container can be
// flipped quickly.
game_descriptor small_game() {
    game_descriptor g{};
    g.id = "vashmere";
    g.version = "1.0";
    g.width = 12;
    g.height = 6;
    g.rom_fingerprint = test_fingerprint;
    g.validate_state = test_validate;
    g.save_state = test_save_state;
    return g;
}

// Each pixel's value depends on its index, so a thumbnail that took the wrong row or column would
// show. The mask keeps the top byte zero, also in large pictures where the product runs past 24
// bits.
std::vector<uint32_t> test_picture(int w, int h) {
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (size_t i = 0; i < p.size(); i++) p[i] = uint32_t(i * 0x010305u + 0x00102040u) & 0x00FFFFFF;
    return p;
}

// Sizes the picture from the descriptor, so a test that wants other sides must set them before
// calling. The container is copied into a vector and the block state_build returned is released
// with std::free. The frame count is larger than 32 bits on purpose: of 0x100000007 only the low
// half, 7, is stored.
bytes build(const game_descriptor& g) {
    std::vector<uint32_t> pic = test_picture(g.width, g.height);
    size_t size = 0;
    uint8_t* c = state_build(&g, pic.data(), 0x100000007ull, &size);
    EXPECT_NE(c, nullptr);
    bytes out(c, c + size);
    std::free(c);
    return out;
}

// Writes the low byte first whatever the host's byte order, so 0x1234ABCD becomes CD AB 34 12.
// There is no bounds check: at + 4 must not pass the end of the vector.
void put32(bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// The checksum covers everything except its own four bytes at the end, so this has to be the last
// edit made. The vector must hold at least four bytes, or size() - 4 wraps around.
void fix_crc(bytes& b) {
    put32(b, b.size() - 4, state_crc32(b.data(), b.size() - 4));
}

// Both outputs start with values a refusal must replace: a reason left at "untouched" means none
// was written, and a blob_size still at 99 fails the check that a refusal sets it to 0.
std::string parse_reason(const bytes& b, const game_descriptor& g) {
    char err[200] = "untouched";
    size_t blob_size = 99;
    const uint8_t* blob = state_parse(b.data(), b.size(), &g, nullptr, &blob_size, err, sizeof err);
    if (blob) return "ok";
    EXPECT_EQ(blob_size, 0u);
    return err;
}

TEST(StateContainer, BuildLaysOutEveryField) {
    game_descriptor g = small_game();
    bytes c = build(g);
    const size_t thumb = 6 * 3 * 2;
    ASSERT_EQ(c.size(), 88 + thumb + machine_blob.size());
    EXPECT_EQ(std::memcmp(c.data(), "FESTATE1", 8), 0);
    EXPECT_EQ(get32(c, 8), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c[12])), "vashmere");
    // The rest of the 16-byte id field must be zero; "vashmere" takes the first 8 bytes.
    for (size_t i = 12 + 8; i < 28; i++) EXPECT_EQ(c[i], 0) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c[28])), "1.0");
    EXPECT_EQ(get32(c, 60), 0x1234ABCDu);
    EXPECT_GT(get32(c, 64), 1600000000u);  // the wall clock, in seconds since 1970
    EXPECT_EQ(get32(c, 72), 7u);           // the low 32 bits of the frame count
    EXPECT_EQ(c[76] | c[77] << 8, 6);
    EXPECT_EQ(c[78] | c[79] << 8, 3);
    EXPECT_EQ(get32(c, 80 + thumb), machine_blob.size());
    EXPECT_EQ(bytes(c.begin() + 84 + thumb, c.end() - 4), machine_blob);
    EXPECT_EQ(get32(c, c.size() - 4), state_crc32(c.data(), c.size() - 4));
}

TEST(StateContainer, ThumbnailTakesEveryOtherPixelAsRgb565) {
    game_descriptor g = small_game();
    std::vector<uint32_t> pic = test_picture(g.width, g.height);
    pic[2 * 12 + 4] = 0x00FF8040;  // pixel (4, 2) becomes thumbnail (2, 1)
    state_contents sc{};
    sc.game_id = "vashmere";
    sc.picture = pic.data();
    sc.picture_width = 12;
    sc.picture_height = 6;
    sc.blob = machine_blob.data();
    sc.blob_size = machine_blob.size();
    size_t size = 0;
    uint8_t* c = state_container_make(sc, &size);
    ASSERT_NE(c, nullptr);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 6; x++) {
            uint32_t p = pic[size_t(2 * y) * 12 + size_t(2 * x)];
            // Keeps the top 5, 6 and 5 bits of red, green and blue: the shifts by 19, 10 and 3
            // drop the low bits of each 8-bit channel, without rounding.
            uint16_t want = uint16_t(((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F));
            const uint8_t* at = c + 80 + (y * 6 + x) * 2;
            EXPECT_EQ(uint16_t(at[0] | at[1] << 8), want) << x << "," << y;
        }
    }
    // Thumbnail pixel (2, 1) is number 8, at byte 96. 0xFF keeps 31, 0x80 keeps 32 and 0x40 keeps
    // 8, which gives 0xFC08, stored as 08 FC.
    const uint8_t* at = c + 80 + (1 * 6 + 2) * 2;
    EXPECT_EQ(uint16_t(at[0] | at[1] << 8), 0xFC08);  // 31 << 11 | 32 << 5 | 8
    std::free(c);
    // Without a picture the thumbnail is black.
    sc.picture = nullptr;
    c = state_container_make(sc, &size);
    ASSERT_NE(c, nullptr);
    for (size_t i = 80; i < 80 + 36; i++) EXPECT_EQ(c[i], 0);
    std::free(c);
}

TEST(StateContainer, BuildRefusesWhatCouldNeverBeLoaded) {
    state_contents sc{};
    sc.game_id = "vashmere";
    sc.blob = machine_blob.data();
    sc.blob_size = machine_blob.size();
    size_t size = 1;
    // Sides are halved for the thumbnail: 1 gives 0 and 2050 gives 1,025, the same sides the
    // damage table expects state_parse to reject.
    for (auto [w, h] : {std::pair{1, 6}, {12, 1}, {2050, 6}, {12, 2050}, {0, 0}}) {
        sc.picture_width = w;
        sc.picture_height = h;
        EXPECT_EQ(state_container_make(sc, &size), nullptr) << w << "x" << h;
        EXPECT_EQ(size, 0u);
    }
    game_descriptor g = small_game();
    g.save_state = nullptr;
    EXPECT_EQ(state_build(&g, nullptr, 0, &size), nullptr);
}

TEST(StateContainer, LongTextsAreCutAndTheGameStillRecognisesItsStates) {
    game_descriptor g = small_game();
    g.id = "averyveryverylongid";  // 19 characters, stored as 15
    // The version field is 32 bytes with its closing zero, so 31 of these 40 characters remain.
    std::string version(40, 'v');
    g.version = version.c_str();
    bytes c = build(g);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c[12])), "averyveryverylo");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c[28])), std::string(31, 'v'));
    // The full 19-character id differs from the 15 stored, so the parser has to compare against
    // the id as cut; otherwise the game would reject its own states.
    EXPECT_EQ(parse_reason(c, g), "ok");
    game_descriptor null_version = small_game();
    null_version.version = nullptr;
    bytes d = build(null_version);
    for (size_t i = 28; i < 60; i++) EXPECT_EQ(d[i], 0);
}

TEST(StateContainer, ParseAcceptsAGoodContainerAndPointsAtTheBlob) {
    game_descriptor g = small_game();
    bytes c = build(g);
    state_summary sum{};
    size_t blob_size = 0;
    char err[200];
    const uint8_t* blob = state_parse(c.data(), c.size(), &g, &sum, &blob_size, err, sizeof err);
    ASSERT_NE(blob, nullptr) << err;
    // The blob and the thumbnail are pointers into the caller's buffer, not copies, so c has to
    // outlive both.
    EXPECT_EQ(blob, c.data() + 84 + 36);
    EXPECT_EQ(bytes(blob, blob + blob_size), machine_blob);
    EXPECT_EQ(sum.thumb_width, 6);
    EXPECT_EQ(sum.thumb_height, 3);
    EXPECT_EQ(sum.frames_played, 7u);
    EXPECT_EQ(sum.thumbnail, c.data() + 80);
    EXPECT_GT(sum.saved_time, 1600000000);
}

// Each row turns the good container into a bad one; the CRC is made right
// again after a rewrite unless the row is about the CRC.
struct damage {
    const char* what;
    void (*apply)(bytes&);
    // Must be false for the emptied row, since fix_crc needs four bytes to write to.
    bool fix_crc;
    const char* reason;
};

// Clears all 16 bytes first so that nothing of the old id remains behind a shorter one. No
// terminator is added, which lets n = 16 fill the field completely; n must not be larger.
void rewrite_id(bytes& b, const char* id, size_t n) {
    std::memset(&b[12], 0, 16);
    std::memcpy(&b[12], id, n);
}

// Offsets assume the 137-byte container, with the state size at 116 and the blob at 120. Widening
// the thumbnail from 6 to 8, for instance, makes it 48 bytes, so the state size is read at 128,
// from blob bytes 5, 6, 7, 8, and cannot match the file's length.
const damage damages[] = {
    {"empty", [](bytes& b) { b.clear(); }, false, "file is empty"},
    {"87 bytes", [](bytes& b) { b.resize(87); }, false, "file is truncated"},
    {"88 bytes, right magic, a header that names no thumbnail, wrong CRC",
     [](bytes& b) {
         b.resize(88);
         // Zeroing the header also clears the thumbnail's sides, so nothing marks the 88 bytes as
         // the start of a longer container, and the checksum decides. The row after this one keeps
         // its sides and is expected to read as truncated.
         std::memset(&b[8], 0, 80);
     },
     false, "file is damaged (checksum mismatch)"},
    {"88 bytes of a container", [](bytes& b) { b.resize(88); }, false, "file is truncated"},
    {"magic changed", [](bytes& b) { b[7] = '2'; }, true, "not a save state"},
    {"magic changed before the CRC is checked", [](bytes& b) { b[0] ^= 1; }, false, "not a save state"},
    {"a blob byte flipped", [](bytes& b) { b[b.size() - 6] ^= 0x10; }, false,
     "file is damaged (checksum mismatch)"},
    {"the CRC flipped", [](bytes& b) { b.back() ^= 0x80; }, false, "file is damaged (checksum mismatch)"},
    {"version 2", [](bytes& b) { put32(b, 8, 2); }, true, "unsupported container version 2"},
    {"version 0", [](bytes& b) { put32(b, 8, 0); }, true, "unsupported container version 0"},
    {"another game", [](bytes& b) { rewrite_id(b, "othergame", 9); }, true,
     "state belongs to another game (othergame)"},
    {"an id that fills all 16 bytes", [](bytes& b) { rewrite_id(b, "ABCDEFGHIJKLMNOP", 16); }, true,
     "state belongs to another game (ABCDEFGHIJKLMNOP)"},
    {"an id with control characters", [](bytes& b) { rewrite_id(b, "vash\nmere\x1b", 10); }, true,
     "state belongs to another game (vash?mere?)"},
    {"the id with a longer tail", [](bytes& b) { rewrite_id(b, "vashmere2", 9); }, true,
     "state belongs to another game (vashmere2)"},
    {"an empty id", [](bytes& b) { rewrite_id(b, "", 0); }, true, "state belongs to another game ()"},
    {"another ROM revision", [](bytes& b) { put32(b, 60, 0x1234ABCE); }, true,
     "state was made with a different ROM revision"},
    {"thumb width 0", [](bytes& b) { b[76] = 0; b[77] = 0; }, true, "file is damaged (thumbnail)"},
    {"thumb width 1,025", [](bytes& b) { b[76] = 0x01; b[77] = 0x04; }, true, "file is damaged (thumbnail)"},
    {"thumb height 0", [](bytes& b) { b[78] = 0; b[79] = 0; }, true, "file is damaged (thumbnail)"},
    {"thumb height 65,535", [](bytes& b) { b[78] = 0xFF; b[79] = 0xFF; }, true,
     "file is damaged (thumbnail)"},
    {"a thumbnail larger than the file", [](bytes& b) { b[76] = 0x00; b[77] = 0x04; b[78] = 0; b[79] = 4; },
     true, "file is damaged (thumbnail)"},
    {"state size one too many", [](bytes& b) { put32(b, 80 + 36, get32(b, 80 + 36) + 1); }, true,
     "file is damaged (size mismatch)"},
    {"state size one too few", [](bytes& b) { put32(b, 80 + 36, get32(b, 80 + 36) - 1); }, true,
     "file is damaged (size mismatch)"},
    {"a state size that would wrap", [](bytes& b) { put32(b, 80 + 36, 0xFFFFFFFF); }, true,
     "file is damaged (size mismatch)"},
    {"a thumbnail that leaves no room for the state", [](bytes& b) { b[76] = 6 + 2; }, true,
     "file is damaged (size mismatch)"},
    {"extra bytes at the end", [](bytes& b) { b.insert(b.end() - 4, {0, 0, 0}); }, true,
     "file is damaged (size mismatch)"},
    {"a blob the machine refuses", [](bytes& b) { b[84 + 36] = 'X'; }, true, "machine says no"},
    {"another adapter version", [](bytes& b) { std::memcpy(&b[28], "9.9.9", 5); }, true, "ok"},
    {"another save time and frame count", [](bytes& b) { put32(b, 64, 5); put32(b, 72, 0); }, true, "ok"},
};

TEST(StateContainer, ParseGivesEachDamageItsReason) {
    game_descriptor g = small_game();
    const bytes good = build(g);
    ASSERT_EQ(parse_reason(good, g), "ok");
    for (const damage& d : damages) {
        bytes b = good;
        d.apply(b);
        if (d.fix_crc) fix_crc(b);
        EXPECT_EQ(parse_reason(b, g), d.reason) << d.what;
    }
}

TEST(StateContainer, FlippingAnyByteIsCaught) {
    game_descriptor g = small_game();
    const bytes good = build(g);
    for (size_t i = 0; i < good.size(); i++) {
        for (uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
            bytes b = good;
            b[i] ^= bit;
            // The magic is checked before the checksum, hence the other reason for the first 8
            // bytes. Flipping 0x80 in the state size's low byte turns 13 into 141, more than the
            // file holds, and that too must read as damaged rather than truncated.
            std::string want = i < 8 ? "not a save state" : "file is damaged (checksum mismatch)";
            ASSERT_EQ(parse_reason(b, g), want) << "byte " << i;
        }
    }
}

// A copy cut short at any length is named so, never "damaged": with the
// length the header gives once the state size is in what is left (at 84 plus
// the thumbnail's bytes), and empty at nothing at all. Its thumbnail sides
// must be the game's own: another game's container cut short is only damaged.
TEST(StateContainer, AFileCutShortIsTruncatedAtEveryLength) {
    game_descriptor g = small_game();
    const bytes good = build(g);
    const size_t thumb = size_t(g.width / 2) * size_t(g.height / 2) * 2;
    for (size_t n = 0; n < good.size(); n++) {
        const bytes cut(good.begin(), good.begin() + n);
        std::string want = "file is truncated";
        // From 120 bytes on the state size is readable, so the message can name the full length,
        // as in "(120 of 137 bytes)". Below that the total is unknown, and even a partly cut magic
        // counts as truncated.
        if (n == 0) want = "file is empty";
        else if (n >= 84 + thumb) want += " (" + std::to_string(n) + " of " + std::to_string(good.size()) + " bytes)";
        ASSERT_EQ(parse_reason(cut, g), want) << n << " bytes";
    }
    game_descriptor wider = g;
    // Makes the expected thumbnail 7 wide while the header says 6.
    wider.width = g.width + 2;
    const bytes cut(good.begin(), good.end() - 1);
    EXPECT_EQ(parse_reason(cut, wider), "file is damaged (checksum mismatch)");
}

TEST(StateContainer, FingerprintIsComparedOnlyWhenTheGameHasOne) {
    game_descriptor g = small_game();
    bytes c = build(g);
    // A stored fingerprint of zero gets no exemption: it is compared like any other value while
    // the game has the hook.
    put32(c, 60, 0);
    fix_crc(c);
    EXPECT_EQ(parse_reason(c, g), "state was made with a different ROM revision");
    g.rom_fingerprint = nullptr;
    EXPECT_EQ(parse_reason(c, g), "ok");
    g.validate_state = nullptr;
    c[84 + 36] = 'X';  // nothing else looks at the blob
    fix_crc(c);
    EXPECT_EQ(parse_reason(c, g), "ok");
}

TEST(StateContainer, SummaryIsFilledOnceTheThumbnailFits) {
    game_descriptor g = small_game();
    bytes c = build(g);
    put32(c, 80 + 36, 0xFFFFFFF0);  // the total size no longer adds up
    fix_crc(c);
    state_summary sum{};
    // Set to a non-null pointer so that the last check proves the parser clears it: after a
    // refusal the summary's numbers are filled in, but no thumbnail is offered.
    sum.thumbnail = c.data();
    char err[200];
    size_t blob_size = 0;
    EXPECT_EQ(state_parse(c.data(), c.size(), &g, &sum, &blob_size, err, sizeof err), nullptr);
    EXPECT_STREQ(err, "file is damaged (size mismatch)");
    EXPECT_EQ(sum.thumb_width, 6);
    EXPECT_EQ(sum.frames_played, 7u);
    EXPECT_EQ(sum.thumbnail, nullptr);
}

TEST(StateContainer, ReasonsAreCutToTheCallersBuffer) {
    game_descriptor g = small_game();
    bytes c = build(g);
    c.resize(20);
    // Room for seven characters and the closing zero, so "file is truncated" ends after "file is".
    // The second call shows that a null buffer of size 0 is accepted too.
    char err[8];
    size_t blob_size = 0;
    EXPECT_EQ(state_parse(c.data(), c.size(), &g, nullptr, &blob_size, err, sizeof err), nullptr);
    EXPECT_STREQ(err, "file is");
    EXPECT_EQ(state_parse(c.data(), c.size(), &g, nullptr, &blob_size, nullptr, 0), nullptr);
}

TEST(StateContainer, FullSizePictureRoundTrip) {
    game_descriptor g = small_game();
    g.width = 320;
    g.height = 224;
    bytes c = build(g);
    EXPECT_EQ(c.size(), 88 + 160 * 112 * 2 + machine_blob.size());
    EXPECT_EQ(parse_reason(c, g), "ok");
}

}  // namespace
