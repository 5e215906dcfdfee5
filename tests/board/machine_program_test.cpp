// The machine running small 68EC020 programs from test ROM sets: interrupts of the
// frame, the control ports as the game sees them, the EEPROM bit-banged through
// its port, the sound CPU's RESET port, and determinism.
#include <cstring>

#include "machine_fixture.h"

using namespace board_test;

namespace {

constexpr int64_t irq3_delay_as = 625000000000000;  // 10,000 cycles at 16 MHz

mv::emu_time_t at(int64_t frames, int64_t extra_as = 0) {
    return mv::time_add(frames_time(frames), mv::time_from_attoseconds(extra_as));
}

uint16_t counted_down(uint32_t reg) { return uint16_t(0u - reg); }

// ---- interrupts ----------------------------------------------------------------------

struct line_event {
    int32_t line, value;
    mv::emu_time_t when;
};
std::vector<line_event> line_log;

void logging_set_line(void* data, int32_t line, int32_t value) {
    line_log.push_back({line, value, w5_machine::instance->scheduler.now()});
    maincpu_set_input(data, line, value);
}

TEST(MachineProgram, VblankAndLevelThreeInterruptsEveryFrame) {
    auto m = started_machine("vblank_count");
    line_log.clear();
    m->maincpu_exec.set_line_hook = logging_set_line;
    const int frames = 6;
    run_frames(*m, frames);
    // The vblank at the end of frame k is taken in frame k + 1, so the program has
    // taken frames - 1 of each by now; the last level 2 is asserted, not yet taken.
    EXPECT_EQ(counted_down(m->maincpu.regs[2]), frames - 1);
    EXPECT_EQ(counted_down(m->maincpu.regs[3]), frames - 1);

    std::vector<mv::emu_time_t> raised2, raised3;
    for (const line_event& e : line_log) {
        if (e.value != 1) continue;
        (e.line == 2 ? raised2 : raised3).push_back(e.when);
    }
    ASSERT_EQ(raised2.size(), size_t(frames));
    ASSERT_EQ(raised3.size(), size_t(frames - 1));
    for (int k = 0; k < frames; k++) EXPECT_EQ(raised2[k], at(k + 1)) << k;
    for (int k = 0; k < frames - 1; k++) EXPECT_EQ(raised3[k], at(k + 1, irq3_delay_as)) << k;
    // Each held line is dropped when the CPU acknowledges it, before it is raised again.
    int held2 = 0;
    for (const line_event& e : line_log) {
        if (e.line != 2) continue;
        held2 += e.value ? 1 : -1;
        EXPECT_GE(held2, 0);
        EXPECT_LE(held2, 1);
    }
    EXPECT_EQ(m->maincpu_exec.lines[2].state, mv::line_hold);
    EXPECT_EQ(m->maincpu_exec.lines[3].state, mv::line_clear);
}

// ---- control ports ---------------------------------------------------------------------

// What the game reads from port `port` for an input word, per the board's wiring:
// each input inverted at its place; latch 1 and 2 from the program's own writes.
uint32_t game_port(int port, uint32_t in, uint16_t latch1, uint16_t latch2) {
    auto n = [&](int bit) { return ((in >> bit) & 1) ^ 1; };
    const uint32_t sys = 1 | n(25) << 1 | 0x0C | n(22) << 4 | n(23) << 5 | 0xC0;
    switch (port) {
    case 0:
        return sys << 24 | sys << 16 | (0xCC | n(21) << 5 | n(10) << 4 | n(24) << 1 | n(26)) << 8 |
               (0x88 | n(17) << 6 | n(16) << 5 | n(15) << 4 | n(6) << 2 | n(5) << 1 | n(4));
    case 1:
        return uint32_t(latch1) << 16 | n(14) << 7 | n(13) << 6 | n(12) << 5 | n(11) << 4 | n(3) << 3 | n(2) << 2 |
               n(1) << 1 | n(0);
    case 4: return 0xFFFF00FF | (0xF8 | n(20) << 2 | n(19) << 1 | n(18)) << 8;
    case 5: return uint32_t(latch2) << 16 | 0xFFF8 | n(9) << 2 | n(8) << 1 | n(7);
    default: return 0xFFFF0000;
    }
}

TEST(MachineProgram, GameSeesTheInputWordThroughThePorts) {
    auto m = started_machine("ports_copy");
    const uint32_t words[] = {0x00000000, 0x00000001, 0x00000010, 0x00000400, 0x00000800, 0x00008000,
                              0x00040000, 0x00200000, 0x00400000, 0x00800000, 0x01000000, 0x02000000,
                              0x04000000, 0x0000000F, 0x001FFFF0, 0x07FFFFFF, 0x05555555, 0x02AAAAAA};
    for (uint32_t w : words) {
        m->input_word = w;
        m->run_frame();
        for (int port = 0; port < 6; port++)
            EXPECT_EQ(m->main_ram[port], game_port(port, w, 0x0300, 0x5A5A))
                << std::hex << "input " << w << " port " << port;
    }
    // The program's port writes: latch 1 with both lockout bits set (no lockout), latch 2.
    EXPECT_EQ(m->latch1, 0x0300);
    EXPECT_EQ(m->latch2, 0x5A5A);
    EXPECT_EQ(m->coin_lockout[0], 0);
    EXPECT_EQ(m->coin_lockout[1], 0);
    EXPECT_NE(m->maincpu.regs[7], 0u);  // the copy loop kept running
}

// ---- EEPROM ----------------------------------------------------------------------------

TEST(MachineProgram, EepromWrittenPolledAndReadBackThroughThePorts) {
    auto m = started_machine("eeprom_write_read");
    m->run_frame();
    ASSERT_EQ(m->eeprom.data[5], 0x1234);
    for (size_t i = 0; i < 64; i++) {
        if (i == 5) continue;
        EXPECT_EQ(m->eeprom.data[i], 0xFFFF) << i;
    }
    // 1.75 ms of busy polls at the main CPU's pace: hundreds of them.
    EXPECT_GT(counted_down(m->maincpu.regs[5]), 200);

    // Data out after every port write of the read script, one byte each.
    auto sample = [&](int i) {
        const uint32_t word = m->main_ram[(0x100 + i) / 4];
        return (word >> (24 - 8 * (i & 3))) & 0xFF;
    };
    // Before the read-out's first clock edge the line shows 0.
    EXPECT_EQ(sample(19), 0x00u);
    uint16_t word = 0;
    for (int j = 0; j < 16; j++) {
        const uint32_t s = sample(21 + 2 * j);  // after each rising edge of the read-out
        ASSERT_TRUE(s == 0xFF || s == 0x00) << j;
        word = uint16_t(word << 1 | (s ? 1 : 0));
    }
    EXPECT_EQ(word, 0x1234);

    uint8_t image[128];
    EXPECT_TRUE(m->nvram_dirty());
    ASSERT_EQ(m->nvram_get(image, sizeof(image)), 128u);
    EXPECT_EQ(image[10], 0x12);
    EXPECT_EQ(image[11], 0x34);
    EXPECT_EQ(uint16_t(image[10] << 8 | image[11]), word);
    EXPECT_FALSE(m->nvram_dirty());
}

// ---- sound CPU reset port ------------------------------------------------------------------

struct store_event {
    uint32_t address;
    mv::emu_time_t when;
};
std::vector<store_event> store_log;
struct reset_event {
    mv::emu_time_t when, main_local, sound_local;
};
std::vector<reset_event> reset_log;
int64_t sound_cycles_run = 0;

void logging_write(uint32_t address, uint32_t data, uint32_t mask) {
    if ((address & 0xFFFFFC) == 0xC80000 || (address & 0xFFFFFC) == 0xC80100)
        store_log.push_back({address & 0xFFFFFC, w5_machine::instance->scheduler.now()});
    main_map_write(address, data, mask);
}

void logging_reset(void* data) {
    const w5_machine& m = *w5_machine::instance;
    reset_log.push_back({m.scheduler.now(), m.maincpu_exec.local_base_time, m.audiocpu_exec.local_base_time});
    audiocpu_reset(data);
}

void counting_run(void* data) {
    sound_cycles_run += w5_machine::instance->audiocpu.cycles;
    audiocpu_run(data);
}

TEST(MachineProgram, SoundCpuResetPortActsAtTheMainCpuTime) {
    auto m = started_machine("sound_reset");
    store_log.clear();
    reset_log.clear();
    sound_cycles_run = 0;
    m->maincpu.write32 = logging_write;
    m->audiocpu_exec.reset_hook = logging_reset;
    m->audiocpu_exec.run_hook = counting_run;
    m->run_frame();
    ASSERT_EQ(store_log.size(), 2u);
    EXPECT_EQ(store_log[0].address, 0xC80000u);
    EXPECT_EQ(store_log[1].address, 0xC80100u);
    EXPECT_GT(store_log[0].when, mv::emu_time_t{});
    // The store ends the main CPU's slice after its instruction: the release takes
    // effect within that instruction's time, before the main CPU runs on.
    ASSERT_EQ(reset_log.size(), 1u);
    const reset_event& r = reset_log[0];
    EXPECT_GE(r.when, store_log[0].when);
    EXPECT_LE(r.when, r.main_local);
    EXPECT_LE(r.sound_local, r.main_local);
    const mv::emu_time_t instruction = mv::time_sub(r.main_local, store_log[0].when);
    EXPECT_EQ(instruction.seconds, 0);
    EXPECT_LT(instruction.attoseconds, 32 * (mv::attoseconds_per_second / w5_machine::maincpu_clock));
    // The sound CPU ran from its release to the hold and no longer: it is held again.
    EXPECT_TRUE(m->audiocpu_exec.suspend_flags & mv::suspend_reset);
    const mv::emu_time_t ran = mv::time_sub(store_log[1].when, store_log[0].when);
    const int64_t expected = int64_t(mv::time_to_cycles(ran, w5_machine::audiocpu_clock));
    EXPECT_NEAR(double(sound_cycles_run), double(expected), 64.0);
    // It took its reset exception in that time: supervisor mode, every level masked.
    EXPECT_EQ(m->audiocpu.sr & 0x2700, 0x2700);
    EXPECT_EQ(m->audiocpu.sp_index, 16u);
}

// ---- determinism ---------------------------------------------------------------------------

TEST(MachineProgram, SameStartSameInputsSameMachine) {
    const uint32_t inputs[] = {0, 0x10, 0x400000, 0x3, 0x7FFFFFF, 0, 0x2000000, 0x811, 0, 0x100};
    auto run = [&](w5_machine& m) {
        for (uint32_t w : inputs) {
            m.input_word = w;
            m.run_frame();
        }
    };
    auto a = started_machine("ports_copy");
    run(*a);
    std::vector<uint32_t> ram_a(std::begin(a->main_ram), std::end(a->main_ram));
    std::vector<uint8_t> state_a = saved(*a);
    a.reset();
    auto b = started_machine("ports_copy");
    run(*b);
    EXPECT_TRUE(std::equal(ram_a.begin(), ram_a.end(), std::begin(b->main_ram)));
    EXPECT_EQ(state_a, saved(*b));
}

}  // namespace
