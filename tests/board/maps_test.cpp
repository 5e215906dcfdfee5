// Both CPUs' address maps and the control ports, driven through the bus callbacks
// the machine installs in the cores.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <functional>

#include "machine_fixture.h"

using namespace board_test;

namespace {

class MainMap : public ::testing::Test {
protected:
    void SetUp() override { m = started_machine("vblank_count"); }
    uint32_t read(uint32_t a, uint32_t mask = 0xFFFFFFFF) { return m->maincpu.read32(a, mask); }
    void write(uint32_t a, uint32_t d, uint32_t mask) { m->maincpu.write32(a, d, mask); }
    std::unique_ptr<w5_machine> m;
};

TEST_F(MainMap, ProgramRomReadsWholeWordsAndIgnoresWrites) {
    const std::vector<uint32_t>& prog = m->rom_regions.program;
    ASSERT_EQ(prog.size(), rom_regions::program_words);
    EXPECT_EQ(read(0), prog[0]);
    EXPECT_EQ(read(0), 0x0041FFF0u);  // the program's stack vector, lowest byte in bits 31-24
    EXPECT_EQ(read(4, 0x000000FF), prog[1]);
    EXPECT_EQ(read(0x1FFFFC), prog[0x7FFFF]);
    write(0, 0x12345678, 0xFFFFFFFF);
    EXPECT_EQ(read(0), 0x0041FFF0u);
    // Higher address bits are ignored; unaligned addresses stay inside their word.
    EXPECT_EQ(read(0x01000004), prog[1]);
    EXPECT_EQ(read(0x000006), prog[1]);
    EXPECT_EQ(read(0x1FFFFF), prog[0x7FFFF]);
    EXPECT_EQ(m->maincpu.fetch32(0x404, 0x406), prog[0x101]);
}

TEST_F(MainMap, WorkRamIsMirroredAndMergedUnderTheMask) {
    struct {
        uint32_t address, data, mask, expect;
    } steps[] = {
        {0x400000, 0x11223344, 0xFFFFFFFF, 0x11223344},
        {0x400000, 0xAAAAAAAA, 0xFF000000, 0xAA223344},
        {0x420000, 0xBBBBBBBB, 0x0000FF00, 0xAA22BB44},  // the mirror writes the same word
        {0x43FFFF & ~3u, 0x01020304, 0xFFFFFFFF, 0},      // last word of the mirror
        {0x400001, 0xCCCCCCCC, 0x00FF0000, 0xAACCBB44},  // unaligned: masked to the word
    };
    for (const auto& s : steps) {
        write(s.address, s.data, s.mask);
        if (s.expect) {
            EXPECT_EQ(read(0x400000), s.expect) << std::hex << s.address;
        }
    }
    EXPECT_EQ(read(0x420000), read(0x400000));
    EXPECT_EQ(m->main_ram[0x7FFF], 0x01020304u);
    EXPECT_EQ(read(0x41FFFC), 0x01020304u);
}

TEST_F(MainMap, PaletteStoresAndTellsTheVideo) {
    write(0x440000 + 4 * 77, 0x00123456, 0xFFFFFFFF);
    write(0x440000 + 4 * 77, 0x00AB0000, 0x00FF0000);
    EXPECT_EQ(m->palette_ram[77], 0x00AB3456u);
    EXPECT_EQ(read(0x440000 + 4 * 77), 0x00AB3456u);
    ASSERT_GT(m->video.palette.size(), 77u);
    EXPECT_EQ(m->video.palette[77], 0xFFAB3456u);
    write(0x447FFC, 0x00010203, 0xFFFFFFFF);
    EXPECT_EQ(m->palette_ram[8191], 0x00010203u);
}

TEST_F(MainMap, SixteenBitRegionsSplitIntoHalves) {
    struct {
        uint32_t base;
        uint16_t* ram;
        size_t words;
    } regions[] = {
        {0x600000, m->sprite_ram, w5_machine::sprite_ram_words},
        {0x610000, m->playfield_ram, w5_machine::playfield_ram_words},
        {0x61C000, m->text_ram, w5_machine::text_ram_words},
        {0x61E000, m->char_ram, w5_machine::char_ram_words},
        {0x620000, m->line_ram, w5_machine::line_ram_words},
        {0x630000, m->pivot_ram, w5_machine::pivot_ram_words},
    };
    for (const auto& r : regions) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.base);
        write(r.base, 0x1111AAAA, 0x0000FFFF);  // the word at base + 2 only
        EXPECT_EQ(r.ram[0], 0);
        EXPECT_EQ(r.ram[1], 0xAAAA);
        write(r.base, 0x22223333, 0xFFFFFFFF);
        EXPECT_EQ(r.ram[0], 0x2222);
        EXPECT_EQ(r.ram[1], 0x3333);
        write(r.base, 0x00FF0000, 0x00FF0000);  // a byte lane keeps the other byte
        EXPECT_EQ(r.ram[0], 0x22FF);
        EXPECT_EQ(read(r.base), 0x22FF3333u);
        EXPECT_EQ(read(r.base, 0xFFFF0000), 0x22FF0000u);
        EXPECT_EQ(read(r.base, 0x000000FF), 0x00003333u);
        const uint32_t last = r.base + uint32_t(2 * r.words) - 4;
        write(last, 0xABCD1234, 0xFFFFFFFF);
        EXPECT_EQ(r.ram[r.words - 2], 0xABCD);
        EXPECT_EQ(r.ram[r.words - 1], 0x1234);
    }
}

// A store into video RAM tells the video which of its tiles or characters the
// stored word belongs to, so that it redraws them: each word of a long tells of its
// own, through either half alone or both. Text RAM has a tile a word (and the pivot
// layer takes each pivot tile's colour from the text word of its column and row,
// in either half of text RAM); a playfield tile is two words, a character 16.
// Sprite and line RAM are read whole every frame and tell nothing.
struct video_marks {
    std::vector<uint32_t> text, pivot;                        // memory indexes of their tilemaps
    std::vector<std::pair<uint32_t, uint32_t>> playfield;  // (tilemap, memory index)
    std::vector<uint32_t> chars, pivot_chars;                 // characters of the two sets
    bool operator==(const video_marks&) const = default;
};
std::ostream& operator<<(std::ostream& o, const video_marks& m) {
    auto list = [&](const char* name, const std::vector<uint32_t>& v) {
        o << name << " {";
        for (uint32_t x : v) o << " " << x;
        o << " } ";
    };
    list("text", m.text);
    list("pivot", m.pivot);
    o << "playfield {";
    for (const auto& [t, i] : m.playfield) o << " " << t << ":" << i;
    o << " } ";
    list("chars", m.chars);
    list("pivot chars", m.pivot_chars);
    return o;
}

TEST_F(MainMap, EachWordOfALongTellsTheVideoOfItsOwnTile) {
    w5_video& v = m->video;
    ASSERT_NE(v.text_tilemap, nullptr);
    ASSERT_NE(v.pivot_tilemap, nullptr);
    ASSERT_TRUE(v.gfx_list);
    mv::gfx_set_t* const sets[2] = {(*v.gfx_list)[0], (*v.gfx_list)[1]};
    ASSERT_TRUE(sets[0] && sets[1]);
    // Every tile drawn and every character decoded: nothing is marked.
    auto settle = [&] {
        for (mv::gfx_set_t* set : sets)
            for (uint32_t c = 0; c < set->total; c++)
                if (set->is_dirty(c)) set->decode_tile(c);
        for (mv::tilemap_t* t : v.playfield_tilemap)
            if (t) t->update_pixmap();
        v.text_tilemap->update_pixmap();
        v.pivot_tilemap->update_pixmap();
    };
    auto marked = [](const mv::tilemap_t& t) {
        std::vector<uint32_t> out;
        for (uint32_t l = 0; l < t.tile_state.size(); l++)
            if (t.tile_state[l] == mv::tile_state_dirty) out.push_back(t.logical_to_memory[l]);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto marks = [&] {
        video_marks got;
        got.text = marked(*v.text_tilemap);
        got.pivot = marked(*v.pivot_tilemap);
        for (uint32_t n = 0; n < 6; n++)
            if (v.playfield_tilemap[n])
                for (uint32_t i : marked(*v.playfield_tilemap[n])) got.playfield.push_back({n, i});
        for (uint32_t c = 0; c < sets[0]->total; c++)
            if (sets[0]->is_dirty(c)) got.chars.push_back(c);
        for (uint32_t c = 0; c < sets[1]->total; c++)
            if (sets[1]->is_dirty(c)) got.pivot_chars.push_back(c);
        return got;
    };
    constexpr uint32_t both = 0xFFFFFFFF, high = 0xFFFF0000, low = 0x0000FFFF;
    struct row {
        const char* what;
        uint32_t address, mask;
        video_marks want;
    } rows[] = {
        // Text words 0x102 and 0x103: columns 2 and 3 of row 4, pivot tiles 2 x 32 + 4
        // and 3 x 32 + 4.
        {"text, both halves", 0x61C000 + 2 * 0x102, both, {{0x102, 0x103}, {68, 100}, {}, {}, {}}},
        {"text, the high half", 0x61C000 + 2 * 0x102, high, {{0x102}, {68}, {}, {}, {}}},
        {"text, the low half", 0x61C000 + 2 * 0x102, low, {{0x103}, {100}, {}, {}, {}}},
        // The upper half of text RAM: words 0x902 and 0x903 colour the same pivot tiles.
        {"upper text, the high half", 0x61C000 + 2 * 0x902, high, {{0x902}, {68}, {}, {}, {}}},
        {"upper text, the low half", 0x61C000 + 2 * 0x902, low, {{0x903}, {100}, {}, {}, {}}},
        // Playfield words 0x1006 and 0x1007: tile 3 of the third playfield's tilemap.
        {"playfield, both halves", 0x610000 + 2 * 0x1006, both, {{}, {}, {{2, 3}}, {}, {}}},
        {"playfield, the high half", 0x610000 + 2 * 0x1006, high, {{}, {}, {{2, 3}}, {}, {}}},
        {"playfield, the low half", 0x610000 + 2 * 0x1006, low, {{}, {}, {{2, 3}}, {}, {}}},
        // The last playfield tile: words 0x2FFE and 0x2FFF, tile 1023 of the sixth.
        {"last playfield tile, the low half", 0x610000 + 2 * 0x2FFE, low, {{}, {}, {{5, 1023}}, {}, {}}},
        // Character words 0x46 and 0x47: character 4 of either set.
        {"characters, the high half", 0x61E000 + 2 * 0x46, high, {{}, {}, {}, {4}, {}}},
        {"characters, the low half", 0x61E000 + 2 * 0x46, low, {{}, {}, {}, {4}, {}}},
        {"characters, words 0x4E and 0x4F", 0x61E000 + 2 * 0x4E, both, {{}, {}, {}, {4}, {}}},
        {"pivot characters, the high half", 0x630000 + 2 * 0x46, high, {{}, {}, {}, {}, {4}}},
        {"pivot characters, the low half", 0x630000 + 2 * 0x46, low, {{}, {}, {}, {}, {4}}},
        {"sprites", 0x600000 + 2 * 0x102, both, {}},
        {"line RAM", 0x620000 + 2 * 0x102, both, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        settle();
        ASSERT_EQ(marks(), video_marks{});
        write(r.address, 0x12345678, r.mask);
        EXPECT_EQ(marks(), r.want);
    }
}

// Each byte lane alone, on every 16-bit region: lanes 0xFF000000 and 0x00FF0000 are
// the high and low byte of the word at the address, 0x0000FF00 and 0x000000FF those
// of the word after it. A read returns the whole word of the half a lane falls in
// and 0 in the other half; a write changes that lane's byte only.
TEST_F(MainMap, EveryByteLaneOfBothHalves) {
    struct {
        uint32_t base;
        uint16_t* ram;
        bool reads_back;
    } regions[] = {
        {0x600000, m->sprite_ram, true},      {0x610000, m->playfield_ram, true}, {0x61C000, m->text_ram, true},
        {0x61E000, m->char_ram, true},        {0x620000, m->line_ram, true},      {0x630000, m->pivot_ram, true},
        {0x660000, m->playfield_ctrl, false}, {0x660010, m->video_ctrl, false},
    };
    struct {
        uint32_t mask;
        uint32_t read;             // of the words 0x1111, 0x2222
        uint16_t word0, word1;     // after writing 0xA1B2C3D4
    } lanes[] = {
        {0xFF000000, 0x11110000, 0xA111, 0x2222},
        {0x00FF0000, 0x11110000, 0x11B2, 0x2222},
        {0x0000FF00, 0x00002222, 0x1111, 0xC322},
        {0x000000FF, 0x00002222, 0x1111, 0x22D4},
    };
    for (const auto& r : regions) {
        for (const auto& l : lanes) {
            SCOPED_TRACE(::testing::Message() << std::hex << r.base << " lane " << l.mask);
            r.ram[0] = 0x1111;
            r.ram[1] = 0x2222;
            EXPECT_EQ(read(r.base, l.mask), r.reads_back ? l.read : 0u);
            write(r.base, 0xA1B2C3D4, l.mask);
            EXPECT_EQ(r.ram[0], l.word0);
            EXPECT_EQ(r.ram[1], l.word1);
        }
    }
}

TEST_F(MainMap, ControlBlocksAreWriteOnly) {
    write(0x660000, 0x12345678, 0xFFFFFFFF);
    write(0x66001C, 0x9ABCDEF0, 0xFFFF0000);
    EXPECT_EQ(m->playfield_ctrl[0], 0x1234);
    EXPECT_EQ(m->playfield_ctrl[1], 0x5678);
    EXPECT_EQ(m->video_ctrl[6], 0x9ABC);
    EXPECT_EQ(m->video_ctrl[7], 0);
    EXPECT_EQ(read(0x660000), 0u);
    EXPECT_EQ(read(0x66001C), 0u);
}

TEST_F(MainMap, SharedRamByLaneOnBothSides) {
    write(0xC00004, 0x00AB0000, 0x00FF0000);  // main CPU byte 0xC00005
    EXPECT_EQ(m->shared_ram[5], 0xAB);
    EXPECT_EQ(read(0xC00004, 0x00FF0000), 0x00AB0000u);
    EXPECT_EQ(read(0xC00004, 0xFF000000), 0u);  // lanes not asked for read 0
    bus_callbacks& snd = m->audiocpu.callbacks;
    EXPECT_EQ(snd.read(nullptr, 0x14000A, 0xFF00), 0xAB00);
    EXPECT_EQ(snd.read(nullptr, 0x14000A, 0x00FF), 0);
    snd.write(nullptr, 0x140FFE, 0x5AFF, 0xFF00);
    EXPECT_EQ(m->shared_ram[0x7FF], 0x5A);
    EXPECT_EQ(read(0xC007FC, 0x000000FF), 0x0000005Au);
    snd.write(nullptr, 0x140000, 0x7700, 0x00FF);  // the odd byte reaches nothing
    EXPECT_EQ(m->shared_ram[0], 0);
}

TEST_F(MainMap, SoundResetPortsQueueTheResetLine) {
    const mv::input_line& reset = m->audiocpu_exec.lines[mv::line_reset];
    const int32_t before = reset.queue_count;
    write(0xC80002, 0x00000000, 0x000000FF);  // any store into the port releases
    ASSERT_EQ(reset.queue_count, before + 1);
    EXPECT_EQ(reset.queue[reset.queue_count - 1] & 0xFF, mv::line_clear);
    write(0xC80100, 0xFFFFFFFF, 0xFF000000);
    ASSERT_EQ(reset.queue_count, before + 2);
    EXPECT_EQ(reset.queue[reset.queue_count - 1] & 0xFF, mv::line_assert);
    EXPECT_EQ(read(0xC80000), 0u);
    EXPECT_EQ(read(0xC80100), 0u);
    write(0xC80004, 0, 0xFFFFFFFF);  // next word: nothing
    EXPECT_EQ(reset.queue_count, before + 2);
}

TEST_F(MainMap, UnmappedReadsZeroAndIgnoresWrites) {
    std::vector<uint8_t> before = saved(*m);
    for (uint32_t a : {0x200000u, 0x3FFFFCu, 0x448000u, 0x4A0020u, 0x500000u, 0x640000u, 0x660020u, 0xC00800u,
                       0xC80004u, 0xC80104u, 0xFFFFFCu}) {
        EXPECT_EQ(read(a), 0u) << std::hex << a;
        write(a, 0xDEADBEEF, 0xFFFFFFFF);
    }
    EXPECT_EQ(saved(*m), before);
}

// ---- control ports -------------------------------------------------------------------

// Where each input bit appears, inverted, in the six ports (from the board's wiring).
struct input_place {
    int bit, port, port_bit;
};
const input_place input_places[] = {
    {0, 1, 0},   {1, 1, 1},   {2, 1, 2},   {3, 1, 3},   {4, 0, 0},   {5, 0, 1},   {6, 0, 2},
    {7, 5, 0},   {8, 5, 1},   {9, 5, 2},   {10, 0, 12}, {11, 1, 4},  {12, 1, 5},  {13, 1, 6},
    {14, 1, 7},  {15, 0, 4},  {16, 0, 5},  {17, 0, 6},  {18, 4, 8},  {19, 4, 9},  {20, 4, 10},
    {21, 0, 13}, {22, 0, 20}, {22, 0, 28}, {23, 0, 21}, {23, 0, 29}, {24, 0, 9},  {25, 0, 17},
    {25, 0, 25}, {26, 0, 8},
};

uint32_t idle_port(int port, uint16_t latch1, uint16_t latch2) {
    switch (port) {
    case 0: return 0xFFFFFFFF;
    case 1: return uint32_t(latch1) << 16 | 0xFF;
    case 4: return 0xFFFFFFFF;
    case 5: return uint32_t(latch2) << 16 | 0xFFFF;
    default: return 0xFFFF0000;
    }
}

// The port values the board presents for an input word, built from the wiring table.
uint32_t expected_port(int port, uint32_t input_word, uint16_t latch1, uint16_t latch2) {
    uint32_t v = idle_port(port, latch1, latch2);
    for (const input_place& p : input_places)
        if (p.port == port && (input_word >> p.bit & 1)) v &= ~(1u << p.port_bit);
    return v;
}

TEST_F(MainMap, PortsIdleWithNothingPressed) {
    m->latch1 = 0x1234;
    m->latch2 = 0xBEEF;
    for (int port = 0; port < 6; port++)
        EXPECT_EQ(read(0x4A0000 + 4 * port), idle_port(port, 0x1234, 0xBEEF)) << port;
    EXPECT_EQ(read(0x4A0018), 0xFFFFFFFFu);
    EXPECT_EQ(read(0x4A001C, 0x000000FF), 0xFFFFFFFFu);
    EXPECT_EQ(m->system_byte(), 0xFF);
}

TEST_F(MainMap, EveryInputBitClearsItsPortBits) {
    for (int bit = 0; bit <= 26; bit++) {
        m->input_word = 1u << bit;
        for (int port = 0; port < 6; port++)
            EXPECT_EQ(read(0x4A0000 + 4 * port), expected_port(port, m->input_word, 0, 0))
                << "input bit " << bit << " port " << port;
    }
    m->input_word = 0x07FFFFFF;
    EXPECT_EQ(read(0x4A0000), 0xCDCDCC88u);  // data out stays 1: the EEPROM is idle
    EXPECT_EQ(read(0x4A0010), 0xFFFFF8FFu);
    m->input_word = 1u << 27;  // bits above 26 are no input
    for (int port = 0; port < 6; port++) EXPECT_EQ(read(0x4A0000 + 4 * port), idle_port(port, 0, 0));
}

TEST_F(MainMap, LatchAndCoinLockoutWrites) {
    write(0x4A0004, 0x0100FFFF, 0x00FF0000);  // byte at 0x4A0005: not the top lane
    EXPECT_EQ(m->latch1, 0);
    EXPECT_EQ(m->coin_lockout[0], 0);
    EXPECT_EQ(m->coin_lockout[1], 0);
    write(0x4A0004, 0x01000100, 0xFFFF0000);
    EXPECT_EQ(m->latch1, 0x0100);
    EXPECT_EQ(m->coin_lockout[0], 0);
    EXPECT_EQ(m->coin_lockout[1], 1);
    write(0x4A0004, 0x00000000, 0xFF000000);
    EXPECT_EQ(m->latch1, 0x0000);
    EXPECT_EQ(m->coin_lockout[0], 1);
    EXPECT_EQ(m->coin_lockout[1], 1);
    EXPECT_EQ(read(0x4A0004), 0x000000FFu);
    write(0x4A0014, 0xCAFE0000, 0x0000FFFF);
    EXPECT_EQ(m->latch2, 0);
    write(0x4A0014, 0xCAFE0000, 0xFFFFFFFF);
    EXPECT_EQ(m->latch2, 0xCAFE);
    EXPECT_EQ(read(0x4A0014), 0xCAFEFFFFu);
    for (uint32_t a : {0x4A0000u, 0x4A0008u, 0x4A000Cu, 0x4A0018u, 0x4A001Cu}) write(a, 0, 0xFFFFFFFF);
    EXPECT_EQ(m->latch1, 0x0000);
    EXPECT_EQ(m->latch2, 0xCAFE);
}

// The latch ports take a write only with their top lane, the EEPROM port only with
// its lowest lane, whatever else the mask holds.
TEST_F(MainMap, PortWritesTakeOnlyTheirLanes) {
    struct {
        uint32_t mask;
        bool top, lowest;
    } masks[] = {
        {0xFF000000, true, false},  {0xFFFF0000, true, false},  {0xFF0000FF, true, true},
        {0xFFFFFFFF, true, true},   {0x00FF0000, false, false}, {0x0000FF00, false, false},
        {0x000000FF, false, true},  {0x0000FFFF, false, true},  {0x00FFFFFF, false, true},
        {0xFFFFFF00, true, false},
    };
    for (const auto& k : masks) {
        SCOPED_TRACE(::testing::Message() << std::hex << k.mask);
        m->latch1 = 0x1234;
        m->latch2 = 0x5678;
        m->coin_lockout[0] = m->coin_lockout[1] = 0;
        m->eeprom_lines = 0;
        // Bit 24 clear, bit 25 set: lockout A on, lockout B off.
        write(0x4A0004, 0xFEDC0000, k.mask);
        write(0x4A0014, 0xBA980000, k.mask);
        write(0x4A0010, 0x10101010, k.mask);
        EXPECT_EQ(m->latch1, k.top ? 0xFEDC : 0x1234);
        EXPECT_EQ(m->coin_lockout[0], k.top ? 1 : 0);
        EXPECT_EQ(m->coin_lockout[1], 0);
        EXPECT_EQ(m->latch2, k.top ? 0xBA98 : 0x5678);
        EXPECT_EQ(m->eeprom_lines, k.lowest ? 0x10 : 0x00);
        write(0x4A0010, 0, 0xFF);
    }
}

TEST_F(MainMap, EepromLinesPassOnlyTheirChanges) {
    serial_eeprom& e = m->eeprom;
    write(0x4A0010, 0x10, 0xFF000000);  // not the lowest lane: nothing
    EXPECT_EQ(e.cs, 0);
    // Chip select, clock and data in raised in one write: the clock edge comes
    // before chip select, so no start bit is taken.
    write(0x4A0010, 0x1C, 0x000000FF);
    EXPECT_EQ(m->eeprom_lines, 0x1C);
    EXPECT_EQ(e.cs, 1);
    EXPECT_EQ(e.state, eeprom_state::wait_start);
    write(0x4A0010, 0x10, 0x000000FF);  // clock and data in down
    EXPECT_EQ(e.clk, 0);
    EXPECT_EQ(e.di, 0);
    const mv::emu_time_t rise = e.cs_rise_time;
    m->scheduler.base_time = mv::time_add(m->scheduler.base_time, mv::time_from_attoseconds(1000));
    write(0x4A0010, 0x10, 0x000000FF);  // same value again: no line changes
    EXPECT_EQ(e.cs_rise_time, rise);
    // Data in and clock together: data in is passed first, so the edge sees the start bit.
    write(0x4A0010, 0x1C, 0x000000FF);
    EXPECT_EQ(e.state, eeprom_state::command);
    EXPECT_EQ(m->system_byte() & 1, e.do_read());
}

// ---- sound CPU map -----------------------------------------------------------------

TEST_F(MainMap, SoundRamIsMirroredAndMerged) {
    bus_callbacks& snd = m->audiocpu.callbacks;
    snd.write(nullptr, 0x000000, 0x1234, 0xFFFF);
    EXPECT_EQ(snd.read(nullptr, 0xFF0000, 0xFFFF), 0x1234);
    EXPECT_EQ(snd.read(nullptr, 0x010000, 0xFFFF), 0x1234);
    EXPECT_EQ(snd.read(nullptr, 0x03FFFE, 0xFFFF), m->sound_ram[0x7FFF]);
    snd.write(nullptr, 0xFF0000, 0xAB00, 0xFF00);
    EXPECT_EQ(m->sound_ram[0], 0xAB34);
    snd.write(nullptr, 0x020001, 0x00CD, 0x00FF);  // odd byte of word 0 through the mirror
    EXPECT_EQ(m->sound_ram[0], 0xABCD);
    EXPECT_EQ(snd.read(nullptr, 0xC00000, 0xFFFF), m->rom_regions.sound_program[0x80000]);
    EXPECT_EQ(snd.read(nullptr, 0xC00002, 0xFFFF), 0xFFF0);
    EXPECT_EQ(snd.read(nullptr, 0xC7FFFE, 0xFFFF), m->rom_regions.sound_program[0xBFFFF]);
    snd.write(nullptr, 0xC00000, 0xFFFF, 0xFFFF);
    EXPECT_EQ(m->rom_regions.sound_program[0x80000], 0x0000);
    for (uint32_t a : {0x040000u, 0x100000u, 0x141000u, 0x200020u, 0x2A0000u, 0x300040u, 0x340004u, 0xC80000u})
        EXPECT_EQ(snd.read(nullptr, a, 0xFFFF), 0) << std::hex << a;
}

// The RAM and ROM reads go through a page table: it follows a ROM region that is
// replaced (a new set loaded) and one too short to fill a page, whose words past its
// end read 0, and the CPU space never reads memory.
TEST_F(MainMap, SoundReadsFollowTheRomRegionWhenItChanges) {
    bus_callbacks& snd = m->audiocpu.callbacks;
    ASSERT_NE(snd.read(nullptr, 0xC00002, 0xFFFF), 0x5A5A);
    mv::large_buffer<uint16_t> other;
    other.assign(m->rom_regions.sound_program.size(), 0x5A5A);
    other[0x80001] = 0x1357;
    m->rom_regions.sound_program.swap(other);
    EXPECT_EQ(snd.read(nullptr, 0xC00002, 0xFFFF), 0x1357);
    EXPECT_EQ(snd.read(nullptr, 0xC7FFFE, 0xFFFF), 0x5A5A);
    // Ends a quarter into the second ROM page: that page reads its words, then 0.
    m->rom_regions.sound_program.assign(0x8C000, 0x2468);
    EXPECT_EQ(snd.read(nullptr, 0xC00000, 0xFFFF), 0x2468);
    EXPECT_EQ(snd.read(nullptr, 0xC17FFE, 0xFFFF), 0x2468);
    EXPECT_EQ(snd.read(nullptr, 0xC18000, 0xFFFF), 0);
    EXPECT_EQ(snd.read(nullptr, 0xC20000, 0xFFFF), 0);
    m->sound_ram[0x10] = 0x4321;
    EXPECT_EQ(snd.read(nullptr, 0x030020, 0xFFFF), 0x4321);
    EXPECT_EQ(snd.read(nullptr, 0x01FF0020, 0xFFFF), 0) << "the CPU space reads no memory";
}

TEST_F(MainMap, SoundInterruptAcknowledgeAnswersOnlyLevelSix) {
    bus_callbacks& snd = m->audiocpu.callbacks;
    EXPECT_EQ(snd.read(nullptr, 0x01FFFFFC, 0xFF00), 0);  // upper lane only
    EXPECT_EQ(m->duart.acknowledged, 0);
    EXPECT_EQ(snd.read(nullptr, 0x01FFFFF4, 0x00FF), 0);  // another level
    EXPECT_EQ(m->duart.acknowledged, 0);
    EXPECT_EQ(snd.read(nullptr, 0x01FFFFFC, 0x00FF), 0x0F);
    EXPECT_EQ(m->duart.acknowledged, 1);
    EXPECT_EQ(snd.read(nullptr, 0x00FFFFFC, 0xFFFF), m->sound_ram[0x7FFE]);  // data space: RAM
}

// The byte-wide devices of the sound CPU answer on one lane each: the shared RAM and
// the volume chip on the upper (even) byte, the signal processor and the DUART on the
// lower (odd) byte. A write with only the other lane reaches nothing; a read with only
// the other lane reads 0.
TEST_F(MainMap, SoundLanesReachOnlyTheirDevices) {
    bus_callbacks& snd = m->audiocpu.callbacks;
    struct {
        const char* what;
        uint32_t address;
        uint16_t lane;  // the lane the device answers on
        std::function<uint32_t()> value;
        uint16_t data;
        uint32_t stored;  // the value after a write of data on that lane
    } writes[] = {
        {"shared RAM byte 8", 0x140010, 0xFF00, [&] { return uint32_t(m->shared_ram[8]); }, 0x5A00, 0x5A},
        {"volume latch", 0x340000, 0xFF00, [&] { return uint32_t(m->mb87078_latch); }, 0x1500, 0x15},
        {"volume data", 0x340002, 0xFF00, [&] { return uint32_t(m->mb87078_data); }, 0x2A00, 0x2A},
        {"signal processor register 24", 0x260030, 0x00FF, [&] { return uint32_t(m->es5510.host_register_24); },
         0x0066, 0x66},
        {"DUART interrupt mask", 0x28000A, 0x00FF, [&] { return uint32_t(m->duart.imr); }, 0x0030, 0x30},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        const uint32_t before = w.value();
        ASSERT_NE(before, w.stored);
        snd.write(nullptr, w.address, 0xFFFF, uint16_t(~w.lane));
        EXPECT_EQ(w.value(), before) << "the other lane";
        snd.write(nullptr, w.address, w.data, w.lane);
        EXPECT_EQ(w.value(), w.stored);
    }
    // Register 22 of the signal processor reads 0x27; shared RAM byte 8 now 0x5A.
    EXPECT_EQ(snd.read(nullptr, 0x26002C, 0x00FF), 0x27);
    EXPECT_EQ(snd.read(nullptr, 0x26002C, 0xFF00), 0);
    EXPECT_EQ(snd.read(nullptr, 0x140010, 0xFF00), 0x5A00);
    EXPECT_EQ(snd.read(nullptr, 0x140010, 0x00FF), 0);
}

TEST_F(MainMap, SoundBankRegistersAndVolumeChip) {
    bus_callbacks& snd = m->audiocpu.callbacks;
    ASSERT_EQ(m->es5505.bank_mask, 7u);  // a 16 MB sample region: eight 2 MB banks
    snd.write(nullptr, 0x300002, 0x000D, 0x00FF);  // whatever the lanes
    EXPECT_EQ(m->es5505.bank_registers[1], 0x000D);
    EXPECT_EQ(m->es5505.bank_bases[1], 5u << 20);
    snd.write(nullptr, 0x30003E, 0xFFFF, 0xFFFF);
    EXPECT_EQ(m->es5505.bank_bases[31], 7u << 20);

    struct {
        uint8_t latch, data;
        uint16_t reg;
        uint8_t index;
        float left_gain;
    } cases[] = {
        {0x06, 0x3F, 0x07F, 0, 100.0f / 32},
        {0x06, 0x00, 0x040, 63, 3.0f / 32},
        {0x02, 0x3F, 0x03F, 65, 0.0f},  // enable bit clear: off
        {0x16, 0x3F, 0x17F, 64, 3.0f / 32},
        {0x0E, 0x25, 0x0E5, 0, 100.0f / 32},  // 0 dB bit wins over the data
    };
    for (const auto& c : cases) {
        snd.write(nullptr, 0x340000, uint16_t(c.latch << 8), 0xFF00);
        snd.write(nullptr, 0x340002, uint16_t(c.data << 8), 0xFF00);
        EXPECT_EQ(m->mb87078_reg[2], c.reg) << int(c.latch) << "/" << int(c.data);
        EXPECT_EQ(m->mb87078_index[2], c.index);
        for (int i = 0; i < 10; i += 2) EXPECT_FLOAT_EQ(m->gains[i], c.left_gain);
        for (int i = 1; i < 10; i += 2) EXPECT_FLOAT_EQ(m->gains[i], 3.125f);  // the right side untouched
    }
    snd.write(nullptr, 0x340000, 0x0700, 0x00FF);  // lower lane: ignored
    EXPECT_EQ(m->mb87078_latch, 0x0E);
}

}  // namespace
