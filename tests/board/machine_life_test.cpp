// The machine's life: construction, the process-wide pointer, power-on, the timers
// and their order, the frame and its timing, restarts and the pre-decode table.
#include <algorithm>
#include <cstring>

#include "machine_fixture.h"

using namespace board_test;

namespace {

constexpr int64_t frame_as = w5_machine::frame_period_as;

mv::emu_time_t at(int64_t frames, int64_t extra_as = 0) {
    return mv::time_add(frames_time(frames), mv::time_from_attoseconds(extra_as));
}

TEST(MachineObject, InstanceFollowsConstructionAndDestruction) {
    auto first = std::make_unique<w5_machine>();
    EXPECT_EQ(w5_machine::instance, first.get());
    auto second = std::make_unique<w5_machine>();
    EXPECT_EQ(w5_machine::instance, second.get());
    first.reset();  // not the instance: leaves the pointer alone
    EXPECT_EQ(w5_machine::instance, second.get());
    second.reset();
    EXPECT_EQ(w5_machine::instance, nullptr);
}

TEST(MachineObject, ConstructedWithErasedEepromAndIdleRecords) {
    auto m = std::make_unique<w5_machine>();
    for (uint16_t w : m->eeprom.data) EXPECT_EQ(w, 0xFFFF);
    EXPECT_EQ(m->maincpu_exec.suspend_flags, mv::suspend_reset);
    EXPECT_EQ(m->audiocpu_exec.suspend_flags, mv::suspend_reset);
    EXPECT_EQ(m->esp_exec.suspend_flags, mv::suspend_reset);
    for (uint8_t i : m->mb87078_index) EXPECT_EQ(i, 0x42);
    EXPECT_EQ(m->dsp_halt, 1);
    EXPECT_TRUE(m->timers.empty());
    EXPECT_TRUE(m->video_enabled);
    // Not started: a frame does nothing and a state is refused.
    m->run_frame();
    EXPECT_EQ(m->frame_count, 0u);
}

TEST(MachineStart, TimersRegisteredInBoardOrder) {
    auto m = started_machine("vblank_count");
    std::vector<int32_t> ids;
    for (const mv::sched_timer* t : m->timers) ids.push_back(t->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 6}));
    EXPECT_EQ(m->timers[0], m->rate_update_timer);
    EXPECT_EQ(m->timers[1], m->timer_irq3);
    EXPECT_EQ(m->timers[2], m->timer_vblank);
    EXPECT_EQ(m->timers[3], m->timer_vblank_end);
    EXPECT_EQ(m->timers[4], m->timer_line1);
    EXPECT_EQ(m->timers[10], m->sound_output_timer);
}

TEST(MachineStart, ConfigurationArmsTheFirstEvents) {
    auto m = started_machine("vblank_count");
    EXPECT_TRUE(m->scheduler.base_time.is_zero());
    EXPECT_EQ(m->scheduler.quantum, w5_machine::board_quantum);
    EXPECT_EQ(m->frame_period, 16957775139901646);
    EXPECT_EQ(m->line_period, 66241309140240);
    EXPECT_EQ(m->pixel_period, 159233916202);
    EXPECT_EQ(m->vblank_length, 624000000000000);
    EXPECT_EQ(m->timer_vblank->expire, at(1));
    EXPECT_EQ(m->timer_line1->expire, at(0, 66241309140240));
    EXPECT_EQ(m->rate_update_timer->expire, at(0, 20000000000000000));
    EXPECT_EQ(m->rate_update_timer->period, mv::time_from_attoseconds(20000000000000000));
    EXPECT_EQ(m->sound_output_timer->expire, at(0, 1));
    EXPECT_FALSE(m->timer_irq3->enabled);
    EXPECT_FALSE(m->timer_vblank_end->enabled);
    EXPECT_EQ(m->vblank_end_time, at(0, 624000000000000));
    EXPECT_EQ(m->output_clock.rate, 29761u);
    EXPECT_EQ(m->output_clock.period, 33601021471053);
    EXPECT_EQ(m->es5505_clock.period, 33601021471053);
    EXPECT_EQ(m->es5505_ring.size(), 1024u);
    EXPECT_TRUE(m->esp_exec.disabled);
    EXPECT_DOUBLE_EQ(m->gain_table[0], 1.0);
    EXPECT_DOUBLE_EQ(m->gain_table[20], 0.31622776601683794);
    EXPECT_DOUBLE_EQ(m->gain_table[65], 0.0);
    // Reset set the four volume registers to 0x7F: 0 dB, 100 % = 3.125 on every gain.
    for (float g : m->gains) EXPECT_FLOAT_EQ(g, 3.125f);
    EXPECT_EQ(m->dsp_halt, 1);
    EXPECT_EQ(m->duart.ivr, 0x0F);
}

TEST(MachineStart, ResetCopiesTheSoundVectorsAndHoldsTheSoundCpu) {
    auto m = started_machine("vblank_count");
    const auto& sp = m->rom_regions.sound_program;
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(m->sound_ram[i], sp[0x80000 + i]) << i;
    EXPECT_EQ(m->sound_ram[0], 0x0000);
    EXPECT_EQ(m->sound_ram[1], 0xFFF0);
    EXPECT_EQ(m->latch1, 0);
    EXPECT_EQ(m->latch2, 0);
    run_frames(*m, 2);
    // Held in reset, but its local time keeps pace with the frame.
    EXPECT_TRUE(m->audiocpu_exec.suspend_flags & mv::suspend_reset);
    const mv::emu_time_t lag = mv::time_sub(m->scheduler.base_time, m->audiocpu_exec.local_base_time);
    EXPECT_EQ(lag.seconds, 0);
    EXPECT_LT(lag.attoseconds, 2 * 1000000000000000 / 15238);  // within a couple of cycles
    EXPECT_EQ(m->maincpu_exec.suspend_flags, 0u);
}

TEST(MachineStart, ResetWithoutASetReadsNoSoundProgram) {
    auto m = std::make_unique<w5_machine>();
    m->start();
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(m->sound_ram[i], 0);
    m->run_frame();
    EXPECT_EQ(m->frame_count, 1u);
}

TEST(MachineFrame, FramesEndJustAfterEachVblank) {
    auto m = started_machine("vblank_count");
    m->run_frame();
    EXPECT_EQ(m->frame_count, 1u);
    EXPECT_EQ(m->scheduler.base_time, at(1));
    EXPECT_EQ(m->vblank_start_time, at(1));
    EXPECT_EQ(m->vblank_end_time, at(1, 624000000000000));
    EXPECT_EQ(m->timer_vblank->expire, at(2));
    EXPECT_EQ(m->timer_vblank_end->expire, at(1, 624000000000000));
    EXPECT_EQ(m->timer_irq3->expire, at(1, 625000000000000));
    // The line timer fired one line after time 0 and re-armed one line after this vblank.
    EXPECT_EQ(m->timer_line1->expire, at(1, 66241309140240));
    for (int n = 2; n <= 5; n++) {
        m->run_frame();
        EXPECT_EQ(m->scheduler.base_time, at(n)) << n;
        EXPECT_EQ(m->frame_count, uint64_t(n));
    }
}

TEST(MachineFrame, SamplesAreTheOutputSamplesSinceThePreviousVblank) {
    auto m = started_machine("vblank_count");
    uint64_t before = 0;
    for (int n = 1; n <= 3; n++) {
        m->run_frame();
        // Samples at k periods; the one at exactly time 0 comes from the firing at 1 as.
        const __int128 end = (__int128)n * frame_as;
        const uint64_t due = uint64_t((end + 33601021471053 - 1) / 33601021471053);
        EXPECT_EQ(m->output_clock.count, due) << n;
        EXPECT_EQ(m->samples.size(), 2 * (due - before)) << n;
        before = due;
        for (float s : m->samples) EXPECT_EQ(s, 0.0f);  // the sound chips are silent
    }
    EXPECT_NEAR(double(m->samples.size()) / 2, 505, 1);
}

TEST(MachineFrame, HeldMainCpuGetsNoInterruptsButTheFrameStillEnds) {
    auto m = started_machine("vblank_count");
    m->maincpu_exec.pending_suspend_flags |= mv::suspend_reset;
    m->scheduler.suspend_changes_pending = 1;
    m->run_frame();
    EXPECT_EQ(m->frame_count, 1u);
    EXPECT_EQ(m->timer_vblank->expire, at(2));
    EXPECT_EQ(m->timer_vblank_end->expire, at(1, 624000000000000));
    EXPECT_FALSE(m->timer_irq3->enabled);
    EXPECT_EQ(m->maincpu_exec.lines[2].state, mv::line_clear);
}

TEST(MachineFrame, RestartKeepsEepromAndInputsAndStartsTimeAgain) {
    auto m = started_machine("ports_copy");
    m->eeprom.data[3] = 0x1234;
    m->input_word = 0x55;
    run_frames(*m, 3);
    ASSERT_NE(m->main_ram[0], 0u);  // the program wrote its copies
    std::memset(m->shared_ram, 0xAA, sizeof(m->shared_ram));
    m->palette_ram[7] = 9;
    m->start();
    EXPECT_TRUE(m->scheduler.base_time.is_zero());
    EXPECT_EQ(m->frame_count, 0u);
    EXPECT_EQ(m->eeprom.data[3], 0x1234);
    EXPECT_EQ(m->input_word, 0x55u);
    EXPECT_EQ(m->main_ram[0], 0u);
    EXPECT_EQ(m->palette_ram[7], 0u);
    for (uint8_t b : m->shared_ram) ASSERT_EQ(b, 0);
    EXPECT_EQ(m->timers.size(), 11u);
    m->run_frame();
    EXPECT_EQ(m->scheduler.base_time, at(1));
}

// Power-on clears every RAM block (the shared RAM by the configuration) and the
// board reset the latches and the EEPROM lines; the coin lockouts go with the power-on.
TEST(MachineFrame, RestartClearsEveryRamBlockAndTheBoardLatches) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 1);
    struct block {
        const char* name;
        void* at;
        size_t bytes;
    } blocks[] = {
        {"main RAM", m->main_ram, sizeof(m->main_ram)},
        {"sound RAM", m->sound_ram, sizeof(m->sound_ram)},
        {"shared RAM", m->shared_ram, sizeof(m->shared_ram)},
        {"palette RAM", m->palette_ram, sizeof(m->palette_ram)},
        {"sprite RAM", m->sprite_ram, sizeof(m->sprite_ram)},
        {"playfield RAM", m->playfield_ram, sizeof(m->playfield_ram)},
        {"text RAM", m->text_ram, sizeof(m->text_ram)},
        {"char RAM", m->char_ram, sizeof(m->char_ram)},
        {"line RAM", m->line_ram, sizeof(m->line_ram)},
        {"pivot RAM", m->pivot_ram, sizeof(m->pivot_ram)},
        {"playfield control", m->playfield_ctrl, sizeof(m->playfield_ctrl)},
        {"video control", m->video_ctrl, sizeof(m->video_ctrl)},
    };
    for (const block& b : blocks) std::memset(b.at, 0xA5, b.bytes);
    m->latch1 = 0x1111;
    m->latch2 = 0x2222;
    m->coin_lockout[0] = m->coin_lockout[1] = 1;
    m->eeprom_lines = 0x1C;
    m->start();
    for (const block& b : blocks) {
        const uint8_t* p = static_cast<const uint8_t*>(b.at);
        // The sound program's reset vectors are copied into the first four words.
        const size_t from = p == reinterpret_cast<const uint8_t*>(m->sound_ram) ? 8 : 0;
        EXPECT_EQ(std::count(p + from, p + b.bytes, 0), ptrdiff_t(b.bytes - from)) << b.name;
    }
    EXPECT_EQ(m->latch1, 0);
    EXPECT_EQ(m->latch2, 0);
    EXPECT_EQ(m->coin_lockout[0], 0);
    EXPECT_EQ(m->coin_lockout[1], 0);
    EXPECT_EQ(m->eeprom_lines, 0);
}

// The vblank holds its interrupts back while the main CPU's pending suspend flags hold
// any of the bits 0x01, 0x02, 0x10 and 0x40; any other bit alone lets them through.
// The frame ends and the vblank re-arms either way.
TEST(MachineFrame, VblankInterruptsFollowEachPendingSuspendBit) {
    const struct {
        uint32_t bit;
        bool interrupts;
    } bits[] = {
        {0x01, false}, {0x02, false}, {0x04, true}, {0x08, true}, {0x10, false},
        {0x20, true},  {0x40, false}, {0x80, true}, {0x100, true},
    };
    auto m = started_machine("vblank_count");
    const std::vector<uint8_t> start = saved(*m);
    for (const auto& b : bits) {
        SCOPED_TRACE(::testing::Message() << std::hex << b.bit);
        ASSERT_TRUE(m->load_state(start.data(), start.size()));
        // Suspended from the first slice on: the CPU runs nothing and takes nothing.
        m->maincpu_exec.pending_suspend_flags = b.bit;
        m->scheduler.suspend_changes_pending = 1;
        m->run_frame();
        EXPECT_EQ(m->frame_count, 1u);
        EXPECT_EQ(m->timer_vblank->expire, at(2));
        EXPECT_EQ(m->timer_irq3->enabled, b.interrupts);
        if (b.interrupts) {
            EXPECT_EQ(m->timer_irq3->expire, at(1, 625000000000000));
        }
        EXPECT_EQ(m->maincpu_exec.lines[2].state, b.interrupts ? mv::line_hold : mv::line_clear);
    }
}

TEST(ScreenTiming, DelayToAScreenPosition) {
    auto m = started_machine("vblank_count");
    m->run_frame();  // now is exactly a vblank start
    EXPECT_EQ(m->time_until_pos(255, 0), mv::time_from_attoseconds(frame_as));
    const int64_t half_pixel = m->pixel_period / 2;  // 79,616,958,101
    struct {
        int line, pixel;
        int64_t before;  // attoseconds before the position's timeline time
        int64_t expect;
    } cases[] = {
        {255, 0, 5, 5},
        {255, 0, 1000000, 1000000},
        {0, 0, half_pixel + 1, half_pixel + 1},
        {0, 0, half_pixel, frame_as + half_pixel},
        {0, 0, 1, frame_as + 1},
        {9, 100, 123456789012, 123456789012},
    };
    const mv::emu_time_t vstart = m->vblank_start_time;
    for (const auto& c : cases) {
        const int64_t row = (c.line + 1) % 256;
        int64_t pos = row * m->line_period + int64_t(c.pixel) * m->pixel_period;
        if (row == 0) pos = frame_as;  // the next vblank
        m->scheduler.base_time = mv::time_add(vstart, mv::time_from_attoseconds(pos - c.before));
        EXPECT_EQ(m->time_until_pos(c.line, c.pixel), mv::time_from_attoseconds(c.expect))
            << c.line << "," << c.pixel << " before " << c.before;
    }
    // Whole frames after the last vblank start (the vblank was missed), at the very
    // place the beam is: the position comes round again one frame later, never now.
    for (int64_t k = 1; k <= 3; k++) {
        SCOPED_TRACE(k);
        m->scheduler.base_time = mv::time_add(vstart, mv::time_from_attoseconds(k * frame_as));
        EXPECT_EQ(m->time_until_pos(255, 0), mv::time_from_attoseconds(frame_as));
        m->scheduler.base_time = mv::time_add(m->scheduler.base_time, mv::time_from_attoseconds(m->line_period));
        EXPECT_EQ(m->time_until_pos(0, 0), mv::time_from_attoseconds(frame_as));
    }
}

void routine_a(m68ec020_cpu*) {}
void routine_b(m68ec020_cpu*) {}

// The lookup rule on a table that holds routines: program addresses by their bits
// 1-20, bits 24 and up ignored, odd addresses and those at 2 MB or above none.
TEST(Predecode, LookupFindsRegisteredRoutinesOnlyInTheProgramRom) {
    const predecode_routine list[] = {{0x000400, routine_a}, {0x1FFFFE, routine_b}, {0xFFFFFFFFu, nullptr}};
    m68ec020_cpu::predecode_fn slot = nullptr;
    ASSERT_EQ(predecode_reset(list, slot), 2);
    EXPECT_EQ(slot, predecode_lookup);
    struct probe {
        uint32_t pc;
        m68ec020_cpu::native_routine want;
    } probes[] = {
        {0x000400, routine_a}, {0x1FFFFE, routine_b}, {0x01000400, routine_a}, {0xFF1FFFFE, routine_b},
        {0x000401, nullptr},   {0x000402, nullptr},   {0x1FFFFF, nullptr},     {0x200400, nullptr},
        {0x400400, nullptr},   {0xE00400, nullptr},   {0x000000, nullptr},
    };
    for (const probe& p : probes) EXPECT_EQ(predecode_lookup(p.pc), p.want) << std::hex << p.pc;
    // The board's own list registers nothing, clears what was there and leaves the hook null.
    EXPECT_EQ(predecode_reset(slot), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(predecode_lookup(0x000400), nullptr);
    EXPECT_EQ(predecode_lookup(0x1FFFFE), nullptr);
}

// The vblank renders only while video_enabled is set; the frame goes on either way.
TEST(MachineFrame, VblankRendersOnlyWhileVideoIsEnabled) {
    auto m = started_machine("vblank_count");
    EXPECT_TRUE(m->video_enabled);
    mv::bitmap_t<uint32_t>& frame = m->video.bitmap;
    ASSERT_EQ(frame.width, 416);
    const uint32_t mark = 0x12345678;
    frame.fill(mark);
    m->video_enabled = false;
    run_frames(*m, 2);
    EXPECT_EQ(m->frame_count, 2u);
    for (uint32_t p : frame.pixels) ASSERT_EQ(p, mark);
    m->video_enabled = true;
    run_frames(*m, 1);
    EXPECT_EQ(m->frame_count, 3u);
    EXPECT_NE(frame.pix(200, 100), mark);  // inside the visible area
    EXPECT_EQ(frame.pix(10, 100), mark);   // outside it: the render is clipped
}

TEST(RomLoad, MissingArchiveIsRefusedWithItsReason) {
    w5_machine m;
    std::string err;
    EXPECT_FALSE(m.load_roms("/nonexistent/vashmere.zip", err));
    EXPECT_NE(err.find("/nonexistent/vashmere.zip"), std::string::npos) << err;
    char buf[160] = {};
    EXPECT_FALSE(m.load_roms("", buf, sizeof(buf)));
    EXPECT_NE(std::string(buf), "");
}

}  // namespace
