// A started board whose sample region holds synthetic waveforms, with helpers that
// reach the ES5505 only the way the sound CPU does, through the board's sound map,
// and that advance the real scheduler one output frame at a time.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "board/w5_machine.h"

namespace es5505_test {

// Word addresses of the waveforms in bank 0. Each word has a ROM byte in its upper
// half, as the board's loader places the sample ROM files.
constexpr uint32_t ramp_at = 0x1000;     // 256 words: word i = i << 8 (negative from i = 128)
constexpr uint32_t square_at = 0x2000;   // 16 words 0x4000, 16 words 0xC000, eight periods
constexpr uint32_t impulse_at = 0x3000;  // 0x7F00 with zeros on either side
constexpr int16_t square_high = 0x4000;
constexpr int16_t square_low = -0x4000;
constexpr int16_t impulse_peak = 0x7F00;

// A position in accumulator form: a word address above an 11-bit fraction.
constexpr uint64_t at(uint64_t word, uint64_t fraction = 0) { return word << 11 | fraction; }
constexpr uint64_t one_word = 0x800;
// The highest loop end the registers can hold.
constexpr uint64_t far_end = at(0xFFFFF, 0x780);

inline std::vector<uint16_t> synthetic_samples() {
    std::vector<uint16_t> s(rom_regions::samples_words, 0);
    for (uint32_t i = 0; i < 256; i++) s[ramp_at + i] = uint16_t(i << 8);
    for (uint32_t i = 0; i < 256; i++) s[square_at + i] = uint16_t((i & 16) ? square_low : square_high);
    s[impulse_at] = uint16_t(impulse_peak);
    return s;
}

// Regions without graphics (nothing is drawn) whose main program only loops, so the
// sound CPU stays in reset and the ES5505 sees no access but the test's own.
inline rom_regions synthetic_regions() {
    rom_regions r;
    r.program.assign(rom_regions::program_words, 0);
    r.program[0] = 0x0041FFF0;  // stack in main RAM
    r.program[1] = 0x00000008;  // start at 8
    r.program[2] = 0x60FE60FE;  // bra.s to itself
    r.sound_program.assign(rom_regions::sound_program_words, 0);
    r.samples = synthetic_samples();
    return r;
}

// What one voice is given: register values in accumulator form where they are
// positions, the step in accumulator units (a multiple of 4), the 8-bit volumes.
struct voice_setup {
    uint16_t control = 0;
    uint64_t step = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t position = 0;
    uint8_t left = 0xFF;
    uint8_t right = 0xFF;
    uint16_t k1 = 0xFFF0;
    uint16_t k2 = 0xFFF0;
};

struct board {
    std::unique_ptr<w5_machine> m;

    explicit board(rom_regions regions = synthetic_regions()) {
        m = std::make_unique<w5_machine>();
        m->rom_regions = std::move(regions);
        m->start();
    }

    // ---- the sound map -------------------------------------------------------
    void write(uint32_t reg, uint16_t data, uint16_t lanes = 0xFFFF) { m->sound_write(0x200000 + 2 * reg, data, lanes); }
    uint16_t read(uint32_t reg, uint16_t lanes = 0xFFFF) { return m->sound_read(0x200000 + 2 * reg, lanes); }
    void page(uint32_t p) { write(15, uint16_t(p)); }
    void write_at(uint32_t p, uint32_t reg, uint16_t data, uint16_t lanes = 0xFFFF) {
        page(p);
        write(reg, data, lanes);
    }
    uint16_t read_at(uint32_t p, uint32_t reg) {
        page(p);
        return read(reg);
    }
    void bank(uint32_t voice, uint16_t value) { m->sound_write(0x300000 + 2 * voice, value, 0xFFFF); }

    // A position register pair (2 start, 4 end, 10 accumulator) of the selected voice.
    void write_position(uint32_t high_reg, uint64_t acc) {
        const uint32_t address = uint32_t(acc >> 2);
        write(high_reg, uint16_t(address >> 16));
        write(high_reg + 1, uint16_t(address));
    }
    uint64_t read_position(uint32_t high_reg) {
        return (uint64_t(read(high_reg)) << 16 | read(high_reg + 1)) << 2;
    }
    uint64_t position(uint32_t voice) {
        page(voice);
        return read_position(10);
    }
    uint16_t control(uint32_t voice) { return read_at(voice, 0); }
    // A filter-state register (1 O4, 2 O3, 3 O3 before, 4 O2, 5 O2 before, 6 O1) as
    // the signed value its 16 bits hold.
    int16_t filter(uint32_t voice, uint32_t reg) { return int16_t(read_at(32 + voice, reg)); }
    void set_filter(uint32_t voice, uint32_t reg, int16_t value) { write_at(32 + voice, reg, uint16_t(value)); }
    void clear_filter(uint32_t voice) {
        for (uint32_t reg = 1; reg <= 6; reg++) set_filter(voice, reg, 0);
    }

    // Programs every register of a voice; the control word goes last, so the voice
    // starts playing with everything else in place.
    void program(uint32_t voice, const voice_setup& s) {
        page(voice);
        write(0, 0x0003);
        write(1, uint16_t(s.step >> 1));
        write_position(2, s.start);
        write_position(4, s.end);
        write_position(10, s.position);
        write(6, s.k2);
        write(7, s.k1);
        write(8, uint16_t(s.left << 8));
        write(9, uint16_t(s.right << 8));
        write(0, s.control);
    }

    // The interpolated sample s of the voice's next frame, seen through filter stage
    // 1: with K1 = 0xFFF0 (k1 = 4095) and O1 preset to e - 2048, O1 becomes e - 2048 +
    // trunc((s - e + 2048) x 4095 / 4096), which is s - 1 for every s within 2,048 of
    // e. So O1 tells s exactly around the value expected.
    int32_t interpolated(uint32_t voice, int32_t expected) {
        set_filter(voice, 6, int16_t(expected - 2048));
        run_frames(1);
        return filter(voice, 6) + 1;
    }

    // ---- time -------------------------------------------------------------------
    // Runs the scheduler until the output path has taken `n` more ES5505 frames.
    void run_frames(uint64_t n) {
        const uint64_t target = m->output_clock.count + n;
        for (uint64_t guard = 0; m->output_clock.count < target; guard++) {
            ASSERT_LT(guard, 64 * (n + 1)) << "the sound output timer does not fire";
            m->scheduler.timeslice();
        }
        ASSERT_EQ(m->es5505_clock.count, target);
    }
    // The frame the ES5505 made at a count (0 is the first after configuration).
    const es5505_frame& frame(uint64_t index) const { return m->es5505_ring[index & (w5_machine::ring_size - 1)]; }
    const es5505_frame& last_frame() const { return frame(m->es5505_clock.count - 1); }
};

}  // namespace es5505_test
