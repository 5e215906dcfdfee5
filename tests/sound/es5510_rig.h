// Helpers of the signal-processor tests: hand-encoded instruction words, a started
// board whose main CPU idles with interrupts masked (the sound CPU stays in reset),
// and the sound CPU's view of the processor's host interface at 0x260000, low lane.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/w5_machine.h"
#include "sound/es5510_tables.h"

namespace es5510_rig {

// Register numbers the programs use.
constexpr uint8_t sink = 200;    // reads 0, ignores writes
constexpr uint8_t in0 = 235;     // serial slot 0 (input)
constexpr uint8_t in1 = 234;     // serial slot 1 (input)
constexpr uint8_t out6 = 241;    // serial slot 6 (left output)
constexpr uint8_t out7 = 240;    // serial slot 7 (right output)
constexpr uint8_t mac_low = 242, mac_high = 243, memory_size = 244, ring_length = 245, delay_base = 248;
constexpr uint8_t ccr = 250, cmr = 251;

// Memory operations (instruction bits 3-5).
constexpr uint8_t read_delay = 0, write_delay = 1, read_table_a = 2, write_table_a = 3, read_table_b = 4,
                  read_dump = 5, read_io = 6, write_io = 7;

// One instruction. By default it moves nothing anywhere: its ALU and MAC work on the
// sink register, its multiply adds 0 to the accumulator (which so keeps its value)
// and its memory operation reads I/O space (which delivers 0 to DIL).
struct ins {
    uint8_t op = es5510_mov;
    uint8_t a = sink, b = sink, c = sink, d = sink;
    uint8_t mux = 0;
    uint8_t mem = read_io;
    bool cond = false;
    bool acc = true;
};

inline uint64_t encode(const ins& i) {
    return uint64_t(i.d) << 40 | uint64_t(i.c) << 32 | uint64_t(i.b) << 24 | uint64_t(i.a) << 16 |
           uint64_t(i.op & 15) << 12 | uint64_t(i.mux & 15) << 8 | uint64_t(i.cond) << 7 | uint64_t(i.acc) << 6 |
           uint64_t(i.mem & 7) << 3;
}

inline ins end_ins() { return ins{.op = es5510_end}; }

// A board powered on with a main program that only loops (interrupts stay masked) and
// no sound program, graphics or samples: nothing but the output timer and the
// processor makes sound. The processor stays halted until `release`.
inline std::unique_ptr<w5_machine> started_board() {
    auto m = std::make_unique<w5_machine>();
    // Reset vectors (stack 0x0041FFF0, PC 8), then BRA.S to itself.
    m->rom_regions.program = {0x0041FFF0, 0x00000008, 0x60FE4E71};
    m->start();
    return m;
}

constexpr uint32_t host_base = 0x260000;
constexpr uint16_t low_lane = 0x00FF;

inline void host_write(w5_machine& m, uint32_t reg, uint8_t v) { m.sound_write(host_base + 2 * reg, v, low_lane); }
inline uint8_t host_read(w5_machine& m, uint32_t reg) { return uint8_t(m.sound_read(host_base + 2 * reg, low_lane)); }

inline void load_instruction(w5_machine& m, uint8_t index, uint64_t word) {
    for (uint32_t r = 3; r <= 8; r++) host_write(m, r, uint8_t(word >> (8 * (8 - r))));
    host_write(m, 192, index);
}

inline void load_program(w5_machine& m, const std::vector<ins>& program) {
    for (size_t i = 0; i < program.size(); i++) load_instruction(m, uint8_t(i), encode(program[i]));
}

inline void load_register(w5_machine& m, uint8_t number, uint32_t value) {
    host_write(m, 0, uint8_t(value >> 16));
    host_write(m, 1, uint8_t(value >> 8));
    host_write(m, 2, uint8_t(value));
    host_write(m, 160, number);
}

inline uint64_t read_instruction(w5_machine& m, uint8_t index) {
    host_write(m, 128, index);
    uint64_t w = 0;
    for (uint32_t r = 3; r <= 8; r++) w = w << 8 | host_read(m, r);
    return w;
}

// The register's low 24 bits as the host latch holds them.
inline uint32_t read_register(w5_machine& m, uint8_t number) {
    host_write(m, 128, number);
    return uint32_t(host_read(m, 0)) << 16 | uint32_t(host_read(m, 1)) << 8 | host_read(m, 2);
}

// Host DRAM access: one sample at a delay-memory word.
inline void dram_write(w5_machine& m, uint32_t word, int16_t sample) {
    host_write(m, 20, 0x00);
    const uint32_t v = uint32_t(uint16_t(sample)) << 8;
    host_write(m, 12, uint8_t(v >> 16));
    host_write(m, 13, uint8_t(v >> 8));
    host_write(m, 14, uint8_t(v));
    host_write(m, 16, uint8_t(word >> 8));
    host_write(m, 17, uint8_t(word));
    host_write(m, 15, uint8_t(word >> 16));
}

inline int16_t dram_read(w5_machine& m, uint32_t word) {
    host_write(m, 20, 0x80);
    host_write(m, 16, uint8_t(word >> 8));
    host_write(m, 17, uint8_t(word));
    host_write(m, 15, uint8_t(word >> 16));
    return int16_t(uint16_t(host_read(m, 9) << 8 | host_read(m, 10)));
}

// A plain delay line: memory size 0 (one word per step), a ring of 2^20 words.
inline void flat_memory(w5_machine& m) {
    load_register(m, memory_size, 0);
    load_register(m, ring_length, 0xFFFFF);
}

// The DUART's output-port hook with OP6 set (the value it passes is the inverted
// port): the board lets the processor run; with OP6 clear it halts it.
inline void release(w5_machine& m) { on_duart_output(&m, 0xBF); }
inline void halt(w5_machine& m) { on_duart_output(&m, 0xFF); }

// One pass as the output path runs it: inputs into slots 0-5, the pass, slot 6 and 7 out.
struct outputs {
    int16_t left, right;
};
inline outputs pass(w5_machine& m, int16_t i0, int16_t i1 = 0) {
    m.es5510.serial_in(0, i0);
    m.es5510.serial_in(1, i1);
    for (int k = 2; k < 6; k++) m.es5510.serial_in(k, 0);
    m.es5510.run_sample();
    return {m.es5510.serial_out(6), m.es5510.serial_out(7)};
}

// The serial output behind one of the board's output samples, while the wavetable
// chip is silent: sample = (o x 2^-15 x master gain) x 0.5.
inline int serial_of(float sample, float gain) { return int(std::lround(double(sample) * 2.0 / gain * 32768.0)); }

}  // namespace es5510_rig
