// The ES5505 in time and in the machine state: the stream sync generating exactly the
// frames due before a register access takes effect, the state block's layout, a
// save and load in the middle of a note continuing sample for sample, and the
// refusal of loaded values that would index past the chip's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sound/es5505.h"
#include "tests/sound/es5505_board.h"

namespace {

using es5505_test::at;
using es5505_test::board;
using es5505_test::far_end;
using es5505_test::impulse_at;
using es5505_test::one_word;
using es5505_test::ramp_at;
using es5505_test::square_at;

constexpr int64_t period = 33601021471053;  // attoseconds per frame at 29,761 Hz

// Runs the board's scheduler until emulated time `when`, then calls `action` from a
// timer there, as a register access of the sound CPU at that time would come.
template <typename F>
void at_time(board& b, int64_t when, F action) {
    struct context {
        F* action;
        bool fired = false;
    } c{&action};
    mv::sched_timer* t = b.m->scheduler.timer_alloc(
        [](void* user, int32_t) {
            context& c = *static_cast<context*>(user);
            c.fired = true;
            (*c.action)();
        },
        &c, 90);
    t->adjust(mv::time_sub(mv::emu_time_t{0, when}, b.m->scheduler.now()));
    for (int guard = 0; !c.fired; guard++) {
        ASSERT_LT(guard, 100000) << "the timer does not fire";
        b.m->scheduler.timeslice();
    }
    EXPECT_EQ(b.m->scheduler.now(), (mv::emu_time_t{0, when}));
}

// A voice that rises along the ramp, so every frame it makes differs from zero.
void play_ramp(board& b, uint32_t voice) {
    b.program(voice, {.control = 0x0808,  // loop mode 1, filter mode 2
                      .step = one_word,
                      .start = at(ramp_at + 1),
                      .end = at(ramp_at + 100),
                      .position = at(ramp_at + 1)});
}

TEST(Es5505Stream, SyncGeneratesExactlyTheFramesDueBeforeTheWrite) {
    board b;
    // Without the output path's timer only the chip's own accesses move its stream.
    b.m->sound_output_timer->enable(false);
    play_ramp(b, 0);
    b.page(0);
    ASSERT_EQ(b.m->es5505_clock.count, 0u);
    uint64_t before = 0, after = 0;
    // Half-way between frame positions 100 and 101: frames 0-100 lie before the write.
    at_time(b, 100 * period + period / 2, [&] {
        before = b.m->es5505_clock.count;
        b.write(8, 0x0000);  // left volume 0
        after = b.m->es5505_clock.count;
    });
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(after, 101u);
    for (uint64_t i = 0; i <= 100; i++) {
        EXPECT_NE(b.frame(i).pair[0][0], 0) << i;
        EXPECT_EQ(b.frame(i).pair[0][0], b.frame(i).pair[0][1]) << i;
    }
    // A read syncs the same way; the frames after the write have the new volume. At a
    // frame position itself that frame is not yet due.
    at_time(b, 150 * period, [&] { (void)b.read(13); });
    EXPECT_EQ(b.m->es5505_clock.count, 150u);
    for (uint64_t i = 101; i < 150; i++) {
        EXPECT_EQ(b.frame(i).pair[0][0], 0) << i;
        EXPECT_NE(b.frame(i).pair[0][1], 0) << i;
    }
}

TEST(Es5505Stream, WriteBetweenOutputSamplesAppliesFromTheNextFrame) {
    board b;
    play_ramp(b, 0);
    b.page(0);
    b.run_frames(10);
    uint64_t before = 0, after = 0;
    at_time(b, 9 * period + period / 2, [&] {
        before = b.m->es5505_clock.count;
        b.write(8, 0x0000);
        after = b.m->es5505_clock.count;
    });
    EXPECT_EQ(before, 10u) << "the output path has taken frames 0-9";
    EXPECT_EQ(after, 10u) << "nothing else is due yet";
    const size_t samples_before = b.m->samples.size();
    b.run_frames(3);
    EXPECT_NE(b.frame(9).pair[0][0], 0);
    for (uint64_t i = 10; i < 13; i++) {
        EXPECT_EQ(b.frame(i).pair[0][0], 0) << i;
        EXPECT_NE(b.frame(i).pair[0][1], 0) << i;
    }
    // And so do the board's output samples, pair 0 being mixed directly.
    ASSERT_EQ(b.m->samples.size(), samples_before + 6);
    for (size_t i = samples_before; i < b.m->samples.size(); i += 2) {
        EXPECT_EQ(b.m->samples[i], 0.0f);
        EXPECT_NE(b.m->samples[i + 1], 0.0f);
    }
}

TEST(Es5505State, BlockLayout) {
    es5505_device d;
    d.init(15238090, 4);
    d.write(13, 31, 0xFFFF);
    d.write(15, 64, 0xFFFF);
    d.write(8, 0x1234, 0xFFFF);
    d.write(15, 3, 0xFFFF);
    d.write(0, 0x0A6B, 0xFFFF);
    d.write(1, 0x2468, 0xFFFF);
    d.write(2, 0x0123, 0xFFFF);
    d.write(3, 0x4560, 0xFFFF);
    d.write(4, 0x0FED, 0xFFFF);
    d.write(5, 0xCBA0, 0xFFFF);
    d.write(6, 0x1110, 0xFFFF);
    d.write(7, 0x2220, 0xFFFF);
    d.write(8, 0x5500, 0xFFFF);
    d.write(9, 0x6600, 0xFFFF);
    d.write(10, 0x0001, 0xFFFF);
    d.write(11, 0x2345, 0xFFFF);
    d.write(15, 35, 0xFFFF);
    for (uint32_t reg = 1; reg <= 6; reg++) d.write(reg, uint16_t(0xF000 + reg), 0xFFFF);
    d.bank_registers[3] = 0xBEEF;
    d.bank_bases[3] = 0x00700000;
    d.irq_voice = 17;
    d.current_voice = 29;
    mv::state_writer w;
    d.save_state(w);
    ASSERT_EQ(w.size(), es5505_device::state_block_size);
    const std::vector<uint8_t>& b = w.data;
    auto le = [&](size_t at, size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n; i++) v |= uint64_t(b[at + i]) << (8 * i);
        return v;
    };
    constexpr size_t voice3 = 13 + 3 * 128;
    const struct {
        const char* what;
        size_t at, size;
        uint64_t value;
    } fields[] = {
        {"sample rate", 0, 4, 29761},
        {"page", 4, 1, 35},
        {"active voices", 5, 1, 31},
        {"mode", 6, 2, 0x17FC},  // 0x1234 & 0xF807, bits 3-10 set
        {"IRQ voice", 8, 1, 17},
        {"current voice", 9, 4, 29},
        {"control", voice3 + 0, 4, 0xFA6B},
        {"frequency", voice3 + 8, 8, 0x2468 << 1},
        {"start", voice3 + 16, 8, uint64_t(0x01234560) << 2},
        {"left volume", voice3 + 24, 4, 0x55},
        {"end", voice3 + 32, 8, uint64_t(0x0FEDCBA0) << 2},
        {"accumulator", voice3 + 48, 8, uint64_t(0x00012345) << 2},
        {"right volume", voice3 + 56, 4, 0x66},
        {"K2", voice3 + 68, 4, 0x1110},
        {"K1", voice3 + 76, 4, 0x2220},
        {"O4", voice3 + 84, 4, 0xFFFFF001},
        {"O3", voice3 + 88, 4, 0xFFFFF002},
        {"O3 before", voice3 + 92, 4, 0xFFFFF003},
        {"O2", voice3 + 96, 4, 0xFFFFF004},
        {"O2 before", voice3 + 100, 4, 0xFFFFF005},
        {"O1", voice3 + 104, 4, 0xFFFFF006},
        {"voice number", voice3 + 120, 1, 3},
        {"voice 31's number", 13 + 31 * 128 + 120, 1, 31},
        {"bank register 3", 4109 + 6, 2, 0xBEEF},
        {"bank base 3", 4173 + 12, 4, 0x00700000},
    };
    for (const auto& f : fields) EXPECT_EQ(le(f.at, f.size), f.value) << f.what;
    // The reserved bytes of every voice record are zero.
    const std::pair<size_t, size_t> reserved[] = {{4, 4}, {28, 4}, {40, 8}, {60, 8}, {72, 4}, {80, 4}, {108, 12}, {121, 7}};
    for (size_t v = 0; v < 32; v++)
        for (const auto& [at, n] : reserved)
            for (size_t i = 0; i < n; i++) EXPECT_EQ(b[13 + v * 128 + at + i], 0u) << v << " " << at + i;

    // Loaded back into a fresh chip, the block saves to the same bytes, and reserved
    // bytes that are not zero are read past.
    std::vector<uint8_t> edited = b;
    edited[voice3 + 108] = 0x5A;
    es5505_device e;
    e.init(15238090, 4);
    mv::state_reader r(edited.data(), edited.size());
    e.load_state(r);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.position, es5505_device::state_block_size);
    mv::state_writer again;
    e.save_state(again);
    EXPECT_EQ(again.data, b);
    // A short block sets the reader's flag.
    mv::state_reader short_reader(b.data(), b.size() - 1);
    e.load_state(short_reader);
    EXPECT_TRUE(short_reader.error);
}

// A few voices of every kind: loops and bounces, each filter mode, every output pair,
// a bank, interrupts.
void play_a_chord(board& b) {
    b.bank(5, 1);
    const es5505_test::voice_setup voices[] = {
        {.control = 0x0008, .step = 0x1A4, .start = at(ramp_at), .end = at(ramp_at + 200), .position = at(ramp_at + 7),
         .left = 0xE0, .right = 0xB0, .k1 = 0xC000, .k2 = 0x2000},
        {.control = 0x0518 | es5505_irq_enable, .step = 0x2F0, .start = at(square_at), .end = at(square_at + 90),
         .position = at(square_at + 3), .left = 0xF8, .right = 0xFF, .k1 = 0x7770, .k2 = 0x3330},
        {.control = 0x0A48, .step = 0x88, .start = at(impulse_at - 4), .end = at(impulse_at + 4),
         .position = at(impulse_at + 2), .left = 0xFF, .right = 0xFF, .k1 = 0xFFF0, .k2 = 0x8000},
        {.control = 0x0F18, .step = 0x5000, .start = at(ramp_at), .end = at(ramp_at + 255), .position = at(ramp_at),
         .left = 0x90, .right = 0xF0, .k1 = 0x1230, .k2 = 0xFED0},
        {.control = 0x0028, .step = 0x404, .start = at(square_at + 8), .end = at(square_at + 40),
         .position = at(square_at + 8), .left = 0xC0, .right = 0x40, .k1 = 0xA000, .k2 = 0x6000},
        {.control = 0x0408, .step = 0x600, .start = at(0x10), .end = at(0x400), .position = at(0x10)},
    };
    uint32_t n = 0;
    for (const auto& v : voices) b.program(n++, v);
}

std::vector<uint8_t> chip_block(const w5_machine& m) {
    mv::state_writer w;
    m.es5505.save_state(w);
    return w.data;
}

TEST(Es5505State, SaveAndLoadMidNoteContinuesSampleForSample) {
    std::vector<uint8_t> blob, chip_after;
    std::vector<float> heard;
    std::vector<es5505_frame> ring_after;
    {
        board a;
        play_a_chord(a);
        for (int i = 0; i < 2; i++) a.m->run_frame();
        a.m->save_state(blob);
        for (int i = 0; i < 3; i++) {
            a.m->run_frame();
            heard.insert(heard.end(), a.m->samples.begin(), a.m->samples.end());
        }
        chip_after = chip_block(*a.m);
        ring_after = a.m->es5505_ring;
        ASSERT_GT(std::count_if(heard.begin(), heard.end(), [](float s) { return s != 0.0f; }), 1000);
    }
    board b;
    char error[160] = {};
    ASSERT_TRUE(b.m->load_state(blob.data(), blob.size(), error, sizeof(error))) << error;
    std::vector<float> again;
    for (int i = 0; i < 3; i++) {
        b.m->run_frame();
        again.insert(again.end(), b.m->samples.begin(), b.m->samples.end());
    }
    ASSERT_EQ(again.size(), heard.size());
    EXPECT_TRUE(again == heard) << "the output differs after the load";
    EXPECT_TRUE(chip_block(*b.m) == chip_after);
    // Three video frames replace the whole ring, pairs 1-3 included.
    ASSERT_EQ(b.m->es5505_ring.size(), ring_after.size());
    EXPECT_EQ(std::memcmp(b.m->es5505_ring.data(), ring_after.data(), ring_after.size() * sizeof(es5505_frame)), 0);
}

TEST(Es5505State, LoadedDeviceContinuesLikeTheSavedOne) {
    std::vector<int16_t> rom(1 << 16);
    for (size_t i = 0; i < rom.size(); i++) rom[i] = int16_t(uint16_t(i * 2654435761u >> 16));
    auto make = [&] {
        es5505_device d;
        d.init(15238090, 4);
        d.sample_rom = rom.data();
        d.sample_rom_size = uint32_t(rom.size());
        return d;
    };
    es5505_device a = make();
    for (uint32_t v = 0; v < 32; v++) {
        a.write(15, uint16_t(v), 0xFFFF);
        a.write(1, uint16_t(0x100 + 0x37 * v), 0xFFFF);
        a.write(4, uint16_t(v + 1), 0xFFFF);
        a.write(6, uint16_t(0x1000 * (v & 7) + 0x0F70), 0xFFFF);
        a.write(7, uint16_t(0xFFF0 - 0x0530 * v), 0xFFFF);
        a.write(8, uint16_t((0xC0 + v) << 8), 0xFFFF);
        a.write(0, uint16_t(0x0008 | (v & 1) << 4 | (v & 3) << 8 | (v & 3) << 10 | es5505_irq_enable), 0xFFFF);
    }
    es5505_frame f;
    for (int i = 0; i < 300; i++) a.generate_frame(f);
    mv::state_writer saved;
    a.save_state(saved);
    es5505_device b = make();
    mv::state_reader r(saved.data.data(), saved.data.size());
    b.load_state(r);
    ASSERT_FALSE(r.error);
    ASSERT_TRUE(b.check_loaded_state(nullptr, 0));
    for (int i = 0; i < 2000; i++) {
        es5505_frame fa, fb;
        a.generate_frame(fa);
        b.generate_frame(fb);
        ASSERT_EQ(std::memcmp(&fa, &fb, sizeof(fa)), 0) << "frame " << i;
        if (i % 97 == 0) {
            ASSERT_EQ(a.read(14), b.read(14));
        }
    }
    mv::state_writer wa, wb;
    a.save_state(wa);
    b.save_state(wb);
    EXPECT_EQ(wa.data, wb.data);
}

TEST(Es5505State, LoadedValuesThatIndexPastTheTablesAreRefused) {
    es5505_device good;
    good.init(15238090, 4);
    mv::state_writer w;
    good.save_state(w);
    constexpr size_t voice7 = 13 + 7 * 128;
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
        const char* reason;
    } cases[] = {
        {"active voices 32", 5, 32, "active-voice"},
        {"active voices 255", 5, 255, "active-voice"},
        {"voice number 32", voice7 + 120, 32, "voice number"},
        {"voice number 200", voice7 + 120, 200, "voice number"},
        {"left volume 256", voice7 + 25, 1, "volume"},
        {"right volume above 2^24", voice7 + 59, 1, "volume"},
        {"page 128", 4, 128, "page"},
        {"IRQ voice 0x81", 8, 0x81, "interrupt voice"},
        {"IRQ voice 32", 8, 32, "interrupt voice"},
        {"current voice 32", 9, 32, "current voice"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = w.data;
        b[c.at] = c.value;
        es5505_device d;
        d.init(15238090, 4);
        mv::state_reader r(b.data(), b.size());
        d.load_state(r);
        char error[160] = {};
        EXPECT_FALSE(d.check_loaded_state(error, sizeof(error))) << c.what;
        EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // The highest values the registers can produce load.
    std::vector<uint8_t> b = w.data;
    b[5] = 31;
    b[4] = 127;
    b[8] = 31;
    b[voice7 + 24] = 0xFF;
    b[voice7 + 56] = 0xFF;
    es5505_device d;
    mv::state_reader r(b.data(), b.size());
    d.load_state(r);
    EXPECT_TRUE(d.check_loaded_state(nullptr, 0));
}

TEST(Es5505State, AnyAcceptedBlockRunsWithinItsBounds) {
    // Blocks of random bytes, with only the values that index a table brought into
    // range: every one loads, round-trips, and runs with its positions inside the
    // address mask (the sanitizer build watches the arithmetic on the way).
    std::vector<int16_t> rom(4096);
    for (size_t i = 0; i < rom.size(); i++) rom[i] = int16_t(uint16_t(i * 40503u));
    uint64_t x = 0x9E3779B97F4A7C15u;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    const std::pair<size_t, size_t> reserved[] = {{4, 4}, {28, 4}, {40, 8}, {60, 8}, {72, 4}, {80, 4}, {108, 12}, {121, 7}};
    for (int round = 0; round < 64; round++) {
        std::vector<uint8_t> b(es5505_device::state_block_size);
        for (uint8_t& byte : b) byte = uint8_t(next());
        b[4] &= 0x7F;                                  // page
        b[5] &= 0x1F;                                  // active voices
        b[8] = (b[8] & 0x80) ? 0x80 : (b[8] & 0x1F);  // IRQ voice
        for (size_t i = 10; i < 13; i++) b[i] = 0;     // current voice
        b[9] &= 0x1F;
        for (size_t v = 0; v < 32; v++) {
            const size_t r = 13 + v * 128;
            b[r + 120] &= 0x1F;
            for (size_t i : {25, 26, 27, 57, 58, 59}) b[r + i] = 0;  // volumes: one byte each
            for (const auto& [at, n] : reserved)
                for (size_t i = 0; i < n; i++) b[r + at + i] = 0;
        }
        es5505_device d;
        d.init(15238090, 4);
        d.sample_rom = rom.data();
        d.sample_rom_size = uint32_t(rom.size());
        mv::state_reader r(b.data(), b.size());
        d.load_state(r);
        char error[160] = {};
        ASSERT_TRUE(d.check_loaded_state(error, sizeof(error))) << round << ": " << error;
        mv::state_writer w;
        d.save_state(w);
        ASSERT_EQ(w.data, b) << round;
        for (int i = 0; i < 64; i++) {
            es5505_frame f;
            d.generate_frame(f);
        }
        for (uint32_t v = 0; v <= d.active_voices; v++)
            EXPECT_EQ(d.voices[v].accumulator & ~d.address_mask, 0u) << round << " " << v;
        for (uint32_t page = 0; page < 128; page += 5) {
            d.write(15, uint16_t(page), 0xFFFF);
            for (uint32_t reg = 0; reg < 16; reg++) (void)d.read(reg);
        }
    }
}

TEST(Es5505State, MachineRefusesABlockWithAVolumePastTheTable) {
    board b;
    play_a_chord(b);
    b.m->run_frame();
    std::vector<uint8_t> blob;
    b.m->save_state(blob);
    // The chip's block is the one place in the blob that holds its saved bytes.
    const std::vector<uint8_t> chip = chip_block(*b.m);
    const auto found = std::search(blob.begin(), blob.end(), chip.begin(), chip.end());
    ASSERT_NE(found, blob.end());
    const size_t block = size_t(found - blob.begin());
    blob[block + 13 + 4 * 128 + 26] = 0x01;  // voice 4's left volume 0x100C0
    char error[160] = {};
    EXPECT_FALSE(b.m->load_state(blob.data(), blob.size(), error, sizeof(error)));
    EXPECT_NE(std::string(error).find("volume"), std::string::npos) << error;
    std::vector<uint8_t> now;
    b.m->save_state(now);
    blob[block + 13 + 4 * 128 + 26] = 0x00;
    EXPECT_TRUE(now == blob) << "a refused load leaves the machine as it was";
}

}  // namespace
