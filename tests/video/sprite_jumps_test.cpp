// The sprite walk's jumps to every part of a bank: a jump's ten-bit entry number is
// kept whole, so entries 0x200-0x3ff are reached as well as those below. Sprite RAM
// goes the way the board takes it: copied at one vblank, walked at the next, and the
// list drawn at the vblank after that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/video/video_rig.h"

namespace {

constexpr uint32_t bank2 = 0x4000;
constexpr uint32_t target_rgb = 0x111111, decoy_rgb = 0x222222;

struct jump_rig : video_rig {
    jump_rig() : video_rig(4, 2) {
        fill_sprite(1, 1);
        fill_sprite(2, 2);
        start();
        set_palette(4096 + 1, target_rgb);
        set_palette(4096 + 2, decoy_rgb);
    }
    void entry(uint32_t word, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) sprite[word++] = w;
    }
    // A 16 x 16 sprite of tile `tile` at (x, 50) in the entry at `word`; the next entry
    // jumps to itself, which ends the walk there.
    void sprite_then_end(uint32_t word, uint16_t tile, uint16_t x) {
        entry(word, {tile, 0, x, 50, 0, 0, 0, 0});
        const uint32_t next = word + 8;
        if ((next & 0x1fff) != 0) entry(next, {0, 0, 0, 0, 0, 0, uint16_t(0x8000 | ((next & 0x1fff) >> 3)), 0});
    }
    // Three vblanks as the board runs them: each draws the list and then walks the
    // copy of sprite RAM taken at the one before.
    void run_vblanks() {
        for (int i = 0; i < 3; i++) {
            video.screen_update();
            video.buffer_sprites();
        }
        video.screen_update();
    }
};

enum class from {
    bank1,          // entry 0 of bank 1 jumps
    control_word,   // entry 0 of bank 1 is a control word that moves to bank 2 and jumps
    bank2_entry1,   // a control word moves to bank 2, whose entry 1 jumps
};

struct jump_case {
    from where;
    uint16_t target;  // entry number 0-0x3ff
};

void PrintTo(const jump_case& c, std::ostream* os) {
    static const char* const names[] = {"from bank 1", "from a control word", "inside bank 2"};
    *os << names[int(c.where)] << " to entry " << c.target;
}

class SpriteJump : public ::testing::TestWithParam<jump_case> {};

// The target holds the one sprite of the walk. Where the entry number without its
// bit 9 names another entry, that entry holds another sprite, drawn in another colour,
// that a walk reaching it would place.
TEST_P(SpriteJump, LandsOnTheEntryOfAllTenBits) {
    const jump_case& c = GetParam();
    jump_rig r;
    const uint32_t bank = c.where == from::bank1 ? 0 : bank2;
    const uint32_t jumper = c.where == from::bank2_entry1 ? bank2 + 8 : 0;
    const uint16_t jump = uint16_t(0x8000 | c.target);
    switch (c.where) {
    case from::bank1: r.entry(0, {0, 0, 0, 0, 0, 0, jump, 0}); break;
    case from::control_word: r.entry(0, {0, 0, 0, 0x8000, 0, 1, jump, 0}); break;
    case from::bank2_entry1:
        r.entry(0, {0, 0, 0, 0x8000, 0, 1, 0, 0});
        r.entry(jumper, {0, 0, 0, 0, 0, 0, jump, 0});
        break;
    }
    const uint32_t target = bank + uint32_t(c.target) * 8;
    const uint32_t decoy = bank + uint32_t(c.target & 0x1ff) * 8;
    r.sprite_then_end(target, 1, 100);
    if (decoy != target && decoy > jumper) r.sprite_then_end(decoy, 2, 200);
    r.run_vblanks();

    ASSERT_EQ(r.video.sprite_count(), 1u);
    EXPECT_EQ(r.video.sprite_list[0].tile, 1u);
    EXPECT_EQ(r.video.sprite_list[0].x, 100);
    EXPECT_EQ(r.rgb(100, 50), target_rgb);
    EXPECT_EQ(r.rgb(115, 65), target_rgb);
    EXPECT_NE(r.rgb(200, 50), decoy_rgb);
}

std::vector<jump_case> jump_cases() {
    std::vector<jump_case> v;
    for (from where : {from::bank1, from::control_word, from::bank2_entry1})
        for (uint16_t t : {0x002, 0x1ff, 0x200, 0x201, 0x202, 0x2aa, 0x355, 0x3fe, 0x3ff}) v.push_back({where, t});
    return v;
}

INSTANTIATE_TEST_SUITE_P(EveryPartOfTheBank, SpriteJump, ::testing::ValuesIn(jump_cases()));

// Jumps from entries at 0x200 and above, up and down, each placing a sprite: the list
// holds them in the order walked, and a jump from entry k to entry k + 0x200 goes on.
TEST(SpriteJumpChain, HighEntriesJumpOnInTheirOrder) {
    for (uint32_t bank : {0u, bank2}) {
        SCOPED_TRACE(bank ? "bank 2" : "bank 1");
        jump_rig r;
        if (bank) r.entry(0, {0, 0, 0, 0x8000, 0, 1, 0, 0});  // into bank 2 at its entry 1
        const uint32_t first = bank ? 1 : 0;
        // first -> first + 0x200 -> 0x3ff -> 0x1ff + ... : entry, its x, the next jump.
        struct link {
            uint16_t entry;
            uint16_t x;
            uint16_t next;
        } chain[] = {
            {uint16_t(first), 0, uint16_t(first + 0x200)},
            {uint16_t(first + 0x200), 60, 0x3ff},
            {0x3ff, 90, 0x2aa},
            {0x2aa, 120, 0x155},
            {0x155, 150, 0x3aa},
            {0x3aa, 180, 0x3aa},  // jumps to itself: not used
        };
        for (const link& l : chain)
            r.entry(bank + uint32_t(l.entry) * 8, {uint16_t(l.x ? 1 : 0), 0, l.x, 50, 0, 0, uint16_t(0x8000 | l.next), 0});
        r.run_vblanks();
        const std::vector<int32_t> want = {60, 90, 120, 150};
        ASSERT_EQ(r.video.sprite_count(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(r.video.sprite_list[i].x, want[i]) << i;
            EXPECT_EQ(r.rgb(want[i] + 8, 58), target_rgb) << i;
        }
        EXPECT_NE(r.rgb(188, 58), target_rgb) << "the entry that jumps to itself";
    }
}

}  // namespace
