// The sound board's end-to-end set on the machine itself: what the two programs
// leave in the devices (the ES5510's program and registers, the released processor,
// the voice, the DUART's timer and vector, the volumes), the level-6 interrupts taken
// through the DUART's vector, and a delay memory that fills with the voice's sound.
// The sound itself, as the frontend receives it, is tested through the game adapter
// in tests/frontend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "board/w5_machine.h"
#include "tests/board/sound_set.h"

namespace {

std::unique_ptr<w5_machine> sound_machine() {
    std::error_code ec;
    std::filesystem::create_directories(BOARD_ROMSET_DIR, ec);
    const std::string zip = std::string(BOARD_ROMSET_DIR) + "/sound_board" + std::to_string(::getpid()) + ".zip";
    std::string err;
    auto m = std::make_unique<w5_machine>();
    const bool built = sound_set::build(SOUND_SET_PROG_DIR, zip, err);
    EXPECT_TRUE(built) << err;
    const bool loaded = built && m->load_roms(zip.c_str(), err);
    std::filesystem::remove(zip, ec);
    EXPECT_TRUE(loaded) << err;
    if (!loaded) return nullptr;
    m->start();
    return m;
}

uint16_t sound_word(const w5_machine& m, uint32_t address) { return m.sound_ram[(address >> 1) & 0x7FFF]; }
uint32_t sound_long(const w5_machine& m, uint32_t address) {
    return uint32_t(sound_word(m, address)) << 16 | sound_word(m, address + 2);
}

TEST(SoundBoardSet, TheProgramsSetUpEveryDeviceAndTakeTheTimerInterrupts) {
    auto m = sound_machine();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->dsp_halt, 1);
    m->run_frame();

    // The ES5510 holds the pass-through program and its registers and runs.
    EXPECT_EQ(m->dsp_halt, 0);
    EXPECT_EQ(m->es5510.instructions[0], 0xC0C0EBF19708u);
    EXPECT_EQ(m->es5510.instructions[1], 0xC0C0EAF09000u);
    EXPECT_EQ(m->es5510.instructions[2], 0xC0C0C0C0F000u);
    EXPECT_EQ(m->es5510.read_register(245), 0x0FFFFF);

    // Voice 0 plays the sine from bank 2 through output pair 1.
    const es5505_voice& v = m->es5505.voices[0];
    EXPECT_EQ(v.control & 0x0FFF, 0x0D08u);
    EXPECT_EQ(m->es5505.bank_bases[0], 0x200000u);
    EXPECT_EQ(v.frequency, uint64_t(sound_set::note1_register) << 1);
    EXPECT_EQ(v.start, uint64_t(0x1000) << 11);
    EXPECT_EQ(v.end, uint64_t(0x1100) << 11);
    EXPECT_EQ(v.left_volume, 0xF0u);
    EXPECT_EQ(v.right_volume, 0xF0u);

    // Left loud, right soft.
    EXPECT_EQ(m->mb87078_index[2], sound_set::index_loud);
    EXPECT_EQ(m->mb87078_index[3], sound_set::index_soft);
    EXPECT_FLOAT_EQ(m->gains[8], float(sound_set::mb87078_gain(sound_set::index_loud)));
    EXPECT_FLOAT_EQ(m->gains[9], float(sound_set::mb87078_gain(sound_set::index_soft)));

    // The DUART's timer runs and gives its vector; no interrupt yet.
    EXPECT_EQ(m->duart.ivr, 0x40);
    EXPECT_EQ(m->duart.imr, 0x08);
    EXPECT_EQ(m->duart.acr, 0x70);
    EXPECT_EQ(sound_word(*m, 0x1000), 0);
    const uint32_t passes_after_one = sound_long(*m, 0x1004);
    EXPECT_GT(passes_after_one, 0);

    // First interrupt: the second note; second interrupt: the volumes swapped.
    const int first_irq_frame = int(sound_set::timer_period_s * sound_set::frame_rate);
    while (m->frame_count <= uint64_t(first_irq_frame)) m->run_frame();
    EXPECT_EQ(sound_word(*m, 0x1000), 1);
    EXPECT_EQ(m->es5505.voices[0].frequency, uint64_t(sound_set::note2_register) << 1);
    EXPECT_EQ(m->mb87078_index[2], sound_set::index_loud);
    const int second_irq_frame = int(2 * sound_set::timer_period_s * sound_set::frame_rate);
    while (m->frame_count <= uint64_t(second_irq_frame)) m->run_frame();
    EXPECT_EQ(sound_word(*m, 0x1000), 2);
    EXPECT_EQ(m->mb87078_index[2], sound_set::index_soft);
    EXPECT_EQ(m->mb87078_index[3], sound_set::index_loud);
    // Each interrupt was acknowledged and its cause cleared: the line is down.
    EXPECT_EQ(m->duart.irq_output, 0);
    EXPECT_EQ(m->audiocpu_exec.lines[6].state, mv::line_clear);
    // The sound CPU keeps running between the interrupts.
    EXPECT_GT(sound_long(*m, 0x1004), passes_after_one);
}

// The pass-through writes every input sample into the delay line, one word further
// down per pass: after n output samples n words hold the voice's sound.
TEST(SoundBoardSet, TheDelayMemoryFillsWithTheSound) {
    auto m = sound_machine();
    ASSERT_TRUE(m);
    uint64_t samples = 0;
    for (int i = 0; i < 20; i++) {
        m->run_frame();
        samples += m->samples.size() / 2;
    }
    size_t nonzero = 0;
    for (int16_t w : m->es5510.delay_memory) nonzero += w != 0;
    EXPECT_GT(nonzero, samples * 9 / 10);
    EXPECT_LE(nonzero, samples);
    int peak = 0;
    for (int16_t w : m->es5510.delay_memory) peak = std::max(peak, std::abs(int(w)));
    const double input_peak = sound_set::expected_input_peak(sound_set::index_loud);
    EXPECT_NEAR(peak, input_peak, input_peak * 0.03);
}

}  // namespace
