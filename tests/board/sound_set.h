// The sound board's end-to-end ROM set: the main-CPU program progs/sound_start.s
// (writes the play command into the shared RAM and releases the sound CPU), the
// sound-CPU program progs/sound_tone.s (ES5510 pass-through, OP6 release, MB87078
// volumes, one ES5505 voice on a sine, the DUART timer's level-6 interrupt changing
// the note and then the volumes), and a sample ROM file holding the sine.
//
// The constants below are what the tests predict the sound from; the programs use
// the same numbers (see their .equ lines).
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/romset_builder/romset_builder.h"

namespace sound_set {

constexpr double pi = 3.14159265358979323846;

// The sine: one period of 256 sample words from word 0x201000 (bank 2, word 0x1000),
// with word 256 repeating word 0 for the interpolation across the loop point. The
// loader puts each byte of the sample ROM file into the upper half of its word.
constexpr int sample_row = 24;           // samples_24.rom: sample words 0x200000 on
constexpr uint32_t sine_offset = 0x1000;  // in that file
constexpr int sine_words = 256;
constexpr int sine_amplitude = 96;        // in ROM bytes: a peak of 96 << 8 = 24,576

// ES5505 voice 0: frequency registers of the two notes (the position steps by
// register / 1024 words a sample), volume 0xF0 on both sides (table value 16,384).
constexpr uint32_t note1_register = 0x0A00;
constexpr uint32_t note2_register = 0x0F00;
constexpr double volume_factor = 16384.0 / 2048.0;  // table value >> the output shift

constexpr double output_rate = 29761.0;
constexpr double frame_rate = 58.97;
inline double note_hz(uint32_t reg) { return output_rate * (reg / 1024.0) / sine_words; }

// DUART timer: timer mode on 4 MHz / 16; the counter-ready interrupt comes once per
// square-wave period, two presets, after the timer starts (right after the note).
constexpr uint32_t timer_preset = 0x8000;
constexpr double timer_period_s = 2.0 * timer_preset / 250000.0;

// MB87078 attenuation indexes (0.5 dB steps) of the two channels: left loud and
// right soft until the timer's second interrupt, then the other way round.
constexpr int index_loud = 0;
constexpr int index_soft = 12;
// The board's rule: percent = (int)(100 x 10^(-index / 40) + 0.5), gain = percent / 32.
inline double mb87078_gain(int index) { return int(100.0 * std::pow(10.0, -0.5 * index / 20.0) + 0.5) / 32.0; }

// The peak of one side as a signed 16-bit sample: the voice sum goes into the ES5510
// through the side's input gain (x 0.18) and comes out through its master gain, both
// set by the same MB87078 channel; the processor passes it through unchanged.
// expected_input_peak is the ES5510's serial input (what the delay line records).
inline double expected_input_peak(int index) {
    const double voice = sine_amplitude * 256.0 * volume_factor;
    return voice / 32768.0 * (mb87078_gain(index) * 0.18) * 2048.0;
}
inline double expected_peak(int index) { return expected_input_peak(index) / 32768.0 * mb87078_gain(index) * 0.5 * 32768.0; }

inline std::vector<uint8_t> sample_file() {
    std::vector<uint8_t> bytes(sine_offset + sine_words + 1, 0);
    for (int i = 0; i <= sine_words; i++) {
        const double v = sine_amplitude * std::sin(2.0 * pi * (i % sine_words) / sine_words);
        bytes[sine_offset + size_t(i)] = uint8_t(int8_t(std::lround(v)));
    }
    return bytes;
}

// The set's content from the two assembled programs in prog_dir.
inline bool content(const std::string& prog_dir, romset::content& c, std::string& err) {
    c = romset::content{};
    if (!romset::read_file(prog_dir + "/sound_start.bin", c.program, err)) return false;
    if (!romset::read_file(prog_dir + "/sound_tone.bin", c.sound_program, err)) return false;
    c.rows[sample_row] = sample_file();
    c.fill = romset::fill_kind::zero;
    return true;
}

inline bool build(const std::string& prog_dir, const std::string& zip, std::string& err) {
    romset::content c;
    return content(prog_dir, c, err) && romset::build_set(zip, c, err);
}

}  // namespace sound_set
