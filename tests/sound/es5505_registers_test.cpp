// The ES5505's register file as the sound CPU sees it through the board's sound map:
// paging, byte lanes, read-back forms, the chip registers, the bank registers, the
// active-voice count and its rate, and the stream-sync hook before every access.
#include <gtest/gtest.h>

#include <vector>

#include "sound/es5505.h"
#include "tests/sound/es5505_board.h"

namespace {

using es5505_test::at;
using es5505_test::board;

// The lane masks name the data bits a write may change. A bit outside the mask keeps its old
// value, which is what the single-lane cases below check.
constexpr uint16_t both = 0xFFFF;
constexpr uint16_t high = 0xFF00;
constexpr uint16_t low = 0x00FF;

// One row is two writes and a read of the same register. The page decides what the register number
// means: page 3 reaches voice 3's own registers, page 35 (32 + 3) the filter state of that same
// voice, and pages from 64 up the chip registers.
struct register_case {
    const char* what;
    uint32_t page;
    uint32_t reg;
    uint16_t before;  // written first with both lanes
    uint16_t data;
    uint16_t lanes;
    uint16_t expect;
};

// The rows share one board and run in order, so voice 3 keeps what earlier rows left in its other
// registers.
TEST(Es5505Registers, WriteAndReadBackThroughTheSoundMap) {
    board b;
    // Take the row "control, high lane keeps bits 0-7". The first write leaves 0x0055, then 0x0FFF
    // through the high lane sets bits 8-11 and cannot touch 0x55. Bits 12-15 read as ones, so the
    // result is 0xFF55.
    const register_case cases[] = {
        {"control, both lanes; bits 12-15 read as ones", 3, 0, 0x0000, 0x0FFF, both, 0xFFFF},
        {"control, high lane keeps bits 0-7", 3, 0, 0x0055, 0x0FFF, high, 0xFF55},
        {"control, high lane sets bits 8-11 only", 3, 0, 0x0A55, 0x5000, high, 0xF055},
        {"control, low lane keeps bits 8-11", 3, 0, 0x0A00, 0x00FF, low, 0xFAFF},
        {"frequency, bit 0 ignored", 3, 1, 0x0000, 0xFFFF, both, 0xFFFE},
        {"frequency, low lane", 3, 1, 0x0000, 0x1235, low, 0x0034},
        {"frequency, high lane", 3, 1, 0x0000, 0x1235, high, 0x1200},
        {"start high, 13 bits", 3, 2, 0x0000, 0xFFFF, both, 0x1FFF},
        {"start high, low lane", 3, 2, 0x0000, 0xFFFF, low, 0x00FF},
        {"start high, high lane", 3, 2, 0x0000, 0xFFFF, high, 0x1F00},
        {"start low, bits 0-4 not writable", 3, 3, 0x0000, 0xFFFF, both, 0xFFE0},
        {"start low, low lane", 3, 3, 0x0000, 0x00FF, low, 0x00E0},
        {"start low, high lane", 3, 3, 0x0000, 0xFFFF, high, 0xFF00},
        {"end high", 3, 4, 0x0000, 0xFFFF, both, 0x1FFF},
        {"end low", 3, 5, 0x0000, 0xFFFF, both, 0xFFE0},
        {"K2, bits 4-15", 3, 6, 0x0000, 0xFFFF, both, 0xFFF0},
        {"K2, low lane", 3, 6, 0x0000, 0xFFFF, low, 0x00F0},
        {"K1, high lane", 3, 7, 0x0000, 0xFFFF, high, 0xFF00},
        {"left volume, the high byte", 3, 8, 0x0000, 0xABCD, both, 0xAB00},
        {"left volume ignores the low lane", 3, 8, 0x1200, 0xFFFF, low, 0x1200},
        {"right volume", 3, 9, 0x0000, 0x5A5A, high, 0x5A00},
        {"accumulator high", 3, 10, 0x0000, 0xFFFF, both, 0x1FFF},
        {"accumulator low, all 16 bits", 3, 11, 0x0000, 0xFFFF, both, 0xFFFF},
        {"accumulator low, low lane", 3, 11, 0x0000, 0x12FF, low, 0x00FF},
        {"register 12 of a voice page", 3, 12, 0x0000, 0xFFFF, both, 0x0000},
        {"filter page control is the voice's control", 35, 0, 0x0000, 0x0FFF, both, 0xFFFF},
        {"filter state O4, both lanes", 35, 1, 0x0000, 0x8000, both, 0x8000},
        {"filter state O3, low lane", 35, 2, 0x1234, 0x00AB, low, 0x12AB},
        {"filter state O3 before, high lane", 35, 3, 0x1234, 0xAB00, high, 0xAB34},
        {"filter state O2", 35, 4, 0x0000, 0x7FFF, both, 0x7FFF},
        {"filter state O2 before", 35, 5, 0x0000, 0xFFFF, both, 0xFFFF},
        {"register 7 of a filter page", 35, 7, 0x0000, 0xFFFF, both, 0x0000},
        {"mode, bits 3-10 set by every write", 64, 8, 0x0000, 0x0000, both, 0x07F8},
        {"mode, both lanes", 64, 8, 0x0000, 0xFFFF, both, 0xFFFF},
        {"mode, high lane sets bits 11-15", 127, 8, 0x0000, 0xFFFF, high, 0xFFF8},
        {"mode, low lane sets bits 0-2", 100, 8, 0x0000, 0xFFFF, low, 0x07FF},
        {"register 0 of a chip page", 64, 0, 0x0000, 0xFFFF, both, 0x0000},
        {"register 9 of a chip page", 64, 9, 0x0000, 0xFFFF, both, 0x0000},
        {"active voices, 5 bits", 3, 13, 0x001F, 0x00E7, both, 0x0007},
        {"active voices ignore the high lane", 70, 13, 0x001F, 0x0003, high, 0x001F},
    };
    for (const register_case& c : cases) {
        // This full write fixes the starting value, so a bit that the second write wrongly keeps
        // or changes shows in the read.
        b.write_at(c.page, c.reg, c.before);
        b.write_at(c.page, c.reg, c.data, c.lanes);
        EXPECT_EQ(b.read_at(c.page, c.reg), c.expect) << c.what;
    }
    // Voice 3's registers do not reach voice 4.
    b.page(4);
    // These are the values of a voice that nothing has written. Control holds 0x003, which leaves
    // the voice stopped, under the four bits that read as ones. The volumes start at 0x80 and read
    // back in the high byte.
    EXPECT_EQ(b.read(0), 0xF003);
    for (uint32_t reg = 1; reg <= 7; reg++) EXPECT_EQ(b.read(reg), 0) << reg;
    EXPECT_EQ(b.read(8), 0x8000);
    EXPECT_EQ(b.read(9), 0x8000);
    EXPECT_EQ(b.read(10), 0);
    EXPECT_EQ(b.read(11), 0);
}

// A position's two registers form one 32-bit value, stored shifted left by 2 because the
// accumulator keeps 11 fraction bits and the register 9. Frequency is shifted by 1 only.
TEST(Es5505Registers, PositionsAndFrequencyAreHeldInAccumulatorForm) {
    board b;
    b.page(6);
    b.write(2, 0x1ABC);
    b.write(3, 0xDEF0);
    b.write(4, 0x0012);
    b.write(5, 0x3460);
    b.write(10, 0x0FED);
    b.write(11, 0xCBA9);
    b.write(1, 0x4321);
    // This is a reference into the device, so the checks after the later low-lane write see the
    // new accumulator.
    const es5505_voice& v = b.m->es5505.voices[6];
    // The low word 0xDEF0 loses its bits 0-4 and becomes 0xDEE0. The accumulator's low word below
    // has no such mask and keeps 0xCBA9 whole.
    EXPECT_EQ(v.start, uint64_t(0x1ABCDEE0) << 2);  // bits 0-4 of the low word are not writable
    EXPECT_EQ(v.end, uint64_t(0x00123460) << 2);
    EXPECT_EQ(v.accumulator, uint64_t(0x0FEDCBA9) << 2);
    EXPECT_EQ(v.frequency, uint64_t(0x4320) << 1);
    // Rewriting one half keeps the accumulator's two fraction bits below the register.
    b.m->es5505.voices[6].accumulator |= 3;
    // Only 0xA9 is replaced by 0x01. The upper word, the byte 0xCB and the two fraction bits must
    // all survive the merge.
    b.write(11, 0x0001, low);
    EXPECT_EQ(v.accumulator, (uint64_t(0x0FEDCB01) << 2) | 3);
}

TEST(Es5505Registers, PageInterruptAndActiveVoicesOnEveryPage) {
    board b;
    // The pages are the first and last of each range (voice, filter, chip), since registers 13 to
    // 15 must answer alike on all three.
    for (uint32_t p : {0u, 31u, 32u, 63u, 64u, 127u}) {
        b.page(p);
        EXPECT_EQ(b.read(15), p);
        EXPECT_EQ(b.read(13), 31);
        EXPECT_EQ(b.read(14), 0x80);
    }
    b.write(15, 0xFFC5);
    EXPECT_EQ(b.read(15), 0x45);  // 7 bits
    b.write(15, 0x0010, high);
    EXPECT_EQ(b.read(15), 0x45);  // the page needs the low lane
    // The pending voice is set by hand, as no voice runs here. Had the write of 0x0080 landed, the
    // first read would give 0x80 and not 9. The two reads must stay in this order, because the
    // first one changes the register.
    b.m->es5505.irq_voice = 9;
    b.write(14, 0x0080);  // not writable
    EXPECT_EQ(b.read(14), 9);
    EXPECT_EQ(b.read(14), 0x80);  // reading frees it
    // Registers above 15 do not exist on the chip; the device ignores them.
    b.m->es5505.write(16, 0xFFFF, both);
    EXPECT_EQ(b.m->es5505.read(16), 0);
    EXPECT_EQ(b.read(15), 0x45);
}

// The rate is the clock divided by 16 for each active voice, rounded down, and the register holds
// the count less one. For 31 that is 15238090 / (16 * 32) = 29761, and for 0 it is 15238090 / 16 =
// 952380. 0xFFE5 keeps its low five bits, which are 5.
TEST(Es5505Registers, ActiveVoiceCountSetsTheRateAndTellsTheOutputPath) {
    struct told {
        std::vector<std::pair<int, uint32_t>> calls;
    } t;
    es5505_device d;
    d.init(15238090, 4);
    d.hook_user = &t;
    d.rate_hook = [](void* u, uint32_t r) { static_cast<told*>(u)->calls.push_back({0, r}); };
    d.output_rate_hook = [](void* u, uint32_t r) { static_cast<told*>(u)->calls.push_back({1, r}); };
    struct {
        uint16_t data;
        uint8_t active;
        uint32_t rate;
    } cases[] = {{31, 31, 29761}, {0, 0, 952380}, {0xFFE5, 5, 158730}, {15, 15, 59523}};
    for (const auto& c : cases) {
        // Clearing here lets the comparison below demand exactly two calls for this write, in that
        // order.
        t.calls.clear();
        d.write(13, c.data, both);
        EXPECT_EQ(d.active_voices, c.active);
        EXPECT_EQ(d.sample_rate, c.rate);
        const std::vector<std::pair<int, uint32_t>> want = {{0, c.rate}, {1, c.rate}};
        EXPECT_EQ(t.calls, want) << "the rate hook, then the output-rate hook";
    }
    t.calls.clear();
    // The count lies wholly in the low lane, so a high-lane write changes nothing and must not
    // call the hooks either.
    d.write(13, 0x0300, high);
    EXPECT_TRUE(t.calls.empty());
    EXPECT_EQ(d.active_voices, 15);

    // Through the board: both of the output path's clocks take the rate later.
    board b;
    b.write(13, 0);
    EXPECT_EQ(b.m->pending_es5505_rate, 952380u);
    EXPECT_EQ(b.m->pending_output_rate, 952380u);
    EXPECT_EQ(b.m->es5505_clock.rate, 29761u);
}

// Register 13 holds the number of the last active voice, so 0 still runs voice 0 and 30 runs
// voices 0 to 30. An inactive voice keeps its position until it is made active again.
TEST(Es5505Registers, OnlyTheActiveVoicesAreGenerated) {
    board b;
    // A step of 0x400 is half a sample word, as one word is 0x800. Three frames move at most 0x600
    // * 2 = 0xC00, far from the end, so no loop disturbs the positions.
    const es5505_test::voice_setup playing{.control = 0x0008,
                                           .step = 0x400,
                                           .start = at(0x4000),
                                           .end = at(0x5000),
                                           .position = at(0x4000)};
    for (uint32_t v : {0u, 1u, 30u, 31u}) b.program(v, playing);
    b.write(13, 0);
    b.run_frames(1);
    EXPECT_EQ(b.position(0), at(0x4000) + 0x400);
    EXPECT_EQ(b.position(1), at(0x4000));
    EXPECT_EQ(b.position(31), at(0x4000));
    b.write(13, 30);
    b.run_frames(1);
    EXPECT_EQ(b.position(0), at(0x4000) + 0x800);
    EXPECT_EQ(b.position(30), at(0x4000) + 0x400);
    EXPECT_EQ(b.position(31), at(0x4000));
    b.write(13, 31);
    b.run_frames(1);
    EXPECT_EQ(b.position(31), at(0x4000) + 0x400);
}

TEST(Es5505Registers, BankRegistersSelectTheVoicesSampleBank) {
    rom_regions r = es5505_test::synthetic_regions();
    // The same offset, 0x42, holds a different value in banks 0, 1 and 7, so the value read back
    // names the bank that was used.
    r.samples[0x000042] = 0x0100;
    r.samples[0x100042] = 0x1100;
    r.samples[0x700042] = 0x7700;
    board b(std::move(r));
    ASSERT_EQ(b.m->es5505.bank_mask, 7u);
    b.page(3);
    b.write_position(10, at(0x42));
    // A stopped voice shows the word under its position in filter register 6.
    EXPECT_EQ(b.read_at(35, 6), 0x0100);
    b.bank(3, 1);
    EXPECT_EQ(b.read_at(35, 6), 0x1100);
    b.bank(3, 0x000F);  // the bank mask keeps 3 bits
    // The register keeps the value as written, and only the base derived from it is masked: 0xF &
    // 7 = 7, and 7 << 20 is word 0x700000.
    EXPECT_EQ(b.m->es5505.bank_registers[3], 0x000F);
    EXPECT_EQ(b.m->es5505.bank_bases[3], 7u << 20);
    EXPECT_EQ(b.read_at(35, 6), 0x7700);
    EXPECT_EQ(b.m->sound_read(0x300006, both), 0) << "bank registers cannot be read back";
    // Voice 4 keeps bank 0.
    b.page(4);
    b.write_position(10, at(0x42));
    EXPECT_EQ(b.read_at(36, 6), 0x0100);
}

TEST(Es5505Registers, StoppedVoiceSampleReadIsZeroExtendedIntoO1) {
    board b;
    b.page(9);
    b.write_position(10, at(es5505_test::ramp_at + 200, 0x7FC));
    // The read itself stores the sample word into O1, so it has to come before the check of the
    // field. The fraction 0x7FC plays no part: the word is taken whole, without interpolation.
    EXPECT_EQ(b.read_at(41, 6), 0xC800);
    // The register read gives 0xC800 for either sign, so only the field can tell them apart. Sign
    // extension would have left -14336 here.
    EXPECT_EQ(b.m->es5505.voices[9].o1n1, 0xC800) << "held as 51,200, not as a negative sample";
    EXPECT_EQ(b.m->es5505.current_voice, 9u);
    // A running voice shows O1 as it stands.
    b.write_at(9, 0, 0x0000);
    // The voice must be running first. While it is stopped, reading register 6 would replace the
    // -5 with a sample word.
    b.set_filter(9, 6, -5);
    EXPECT_EQ(b.filter(9, 6), -5);
    EXPECT_EQ(b.m->es5505.voices[9].o1n1, -5);
    // Writing 0x8000 with both lanes holds -32,768.
    b.set_filter(9, 1, int16_t(-32768));
    EXPECT_EQ(b.m->es5505.voices[9].o4n1, -32768);
    EXPECT_EQ(b.read_at(41, 1), 0x8000);
}

TEST(Es5505Registers, StreamSyncComesBeforeEveryAccess) {
    struct seen {
        es5505_device* d = nullptr;
        int calls = 0;
        uint8_t page = 0;
        uint32_t volume = 0;
        uint8_t irq = 0;
    } s;
    es5505_device d;
    d.init(15238090, 4);
    s.d = &d;
    d.hook_user = &s;
    // The hook copies the state at the moment it is called, so the checks at the end can tell
    // whether it ran before or after the access.
    d.sync_hook = [](void* u) {
        seen& s = *static_cast<seen*>(u);
        s.calls++;
        s.page = s.d->page;
        s.volume = s.d->voices[5].left_volume;
        s.irq = s.d->irq_voice;
    };
    int expected = 0;
    for (uint32_t page : {5u, 37u, 64u}) {
        // Each page adds 33 calls: this write, then a read and a write for each of 16 registers.
        d.write(15, uint16_t(page), both);
        EXPECT_EQ(++expected, s.calls);
        for (uint32_t reg = 0; reg < 16; reg++) {
            d.read(reg);
            EXPECT_EQ(++expected, s.calls) << "read of " << reg << " on page " << page;
            d.write(reg, 0, 0);  // no lane: nothing but the sync and the always-set bits
            EXPECT_EQ(++expected, s.calls) << "write of " << reg << " on page " << page;
        }
    }
    // The hook sees the chip as it was before the access.
    d.write(15, 5, both);
    // The loop ended on page 64, so the hook still sees 64 while this write selects page 5.
    EXPECT_EQ(s.page, 64);
    d.write(8, 0x4000, both);
    // The hook sees the starting volume of 128, though the write then stores 0x40. Frames made
    // during the sync thus use the old volume.
    EXPECT_EQ(s.volume, 128u);
    EXPECT_EQ(d.voices[5].left_volume, 0x40u);
    d.irq_voice = 3;
    EXPECT_EQ(d.read(14), 3);
    // The hook saw voice 3 still pending, before the read set the register back to 0x80.
    EXPECT_EQ(s.irq, 3);
}

}  // namespace

namespace {

TEST(Es5505Registers, AddressFormatSetsTheShiftAndMask) {
    const struct {
        int integer_bits, fraction_bits;
        bool ok;
        int8_t shift;
        uint64_t mask;
    } cases[] = {
        {20, 9, true, 2, 0x7FFFFFFF},             // the board's: 29 address bits, 2 more fraction bits
        {16, 11, true, 0, 0x07FFFFFF},            // the register's fraction is the accumulator's
        {24, 12, true, -1, 0x7FFFFFFFF},          // one fraction bit more than the accumulator keeps
        {1, 0, true, 11, 0xFFF},
        {0, 9, false, 0, 0},
        {33, 0, false, 0, 0},
        {20, 33, false, 0, 0},
        {30, 30, false, 0, 0},
    };
    for (const auto& c : cases) {
        es5505_device d;
        d.init(15238090, 4);
        EXPECT_EQ(d.set_address_format(c.integer_bits, c.fraction_bits), c.ok) << c.integer_bits << "." << c.fraction_bits;
        // A refused format must leave the shift and mask that init set. The device is new for each
        // case, so those are 2 and 0x7FFFFFFF whatever the case before it did.
        EXPECT_EQ(d.address_shift, c.ok ? c.shift : 2) << c.integer_bits << "." << c.fraction_bits;
        EXPECT_EQ(d.address_mask, c.ok ? c.mask : 0x7FFFFFFF) << c.integer_bits << "." << c.fraction_bits;
    }
    // With an 11-bit register fraction the registers are the accumulator form itself,
    // and the frequency register is stored one bit lower.
    es5505_device d;
    d.init(15238090, 4);
    ASSERT_TRUE(d.set_address_format(16, 11));
    d.write(15, 2, both);
    d.write(10, 0x0123, both);
    d.write(11, 0x4567, both);
    d.write(1, 0x0100, both);
    EXPECT_EQ(d.voices[2].accumulator, 0x01234567u);
    // The frequency shift is one less than the address shift, here -1, so 0x0100 is stored as
    // 0x80. The read gets 0x0100 back without loss, because bit 0 of the register is not writable.
    EXPECT_EQ(d.voices[2].frequency, 0x80u);
    EXPECT_EQ(d.read(10), 0x0123);
    EXPECT_EQ(d.read(11), 0x4567);
    EXPECT_EQ(d.read(1), 0x0100);
}

}  // namespace
