// The ES5505 wavetable chip: 32 voices that play signed 16-bit samples from the
// sample ROM, each through a linear interpolator, a four-stage filter and a stereo
// volume, summed into up to four stereo output pairs.
//
// The sound CPU reaches 16 word registers (0x200000-0x20001F of its map); the page
// register selects what registers 0-12 mean: pages 0-31 one voice's registers, pages
// 32-63 one voice's filter state, pages 64-127 the chip registers. Registers 13
// (active voices), 14 (IRQ voice) and 15 (page) are the same on every page. The 32
// bank registers (0x300000-0x30003F) are stored by the board's sound map itself.
//
// The chip never runs by itself: the sound output path asks for one frame at a time,
// and every register access first calls the stream-sync hook so that the output
// path generates the frames due up to the current emulated time before the access
// takes effect.
//
// Positions are in accumulator form: a word address above an 11-bit fraction. The
// registers show them as 29-bit addresses (a 20-bit word address above a 9-bit
// fraction), shifted left by `address_shift` to give the accumulator form.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mv/state_stream.h"

// One output frame: four stereo pairs of accumulators, each pair left then right.
struct es5505_frame {
    int32_t pair[4][2] = {};
};

// Control register bits of a voice.
enum : uint32_t {
    es5505_stop_mask = 0x0003,       // either bit: silent and frozen
    es5505_stop0 = 0x0001,           // set by the chip when a voice ends
    es5505_loop_mask = 0x0018,       // bits 3-4: loop mode
    es5505_loop_shift = 3,
    es5505_irq_enable = 0x0020,
    es5505_reverse = 0x0040,
    es5505_irq_pending = 0x0080,
    es5505_pair_shift = 8,           // bits 8-9: output pair
    es5505_filter_shift = 10,        // bits 10-11: filter mode
    es5505_read_as_ones = 0xF000,    // bits 12-15
};

// Loop modes (control bits 3-4).
enum : uint32_t {
    es5505_loop_stop = 0,    // stop at the boundary
    es5505_loop_wrap = 1,    // jump back by the loop length
    es5505_loop_stop2 = 2,   // stops like mode 0
    es5505_loop_bounce = 3,  // reflect about the boundary and reverse
};

struct es5505_voice {
    uint32_t control = 0;
    uint64_t frequency = 0;   // the register with bit 0 cleared, << (address_shift - 1)
    uint64_t start = 0;       // accumulator form
    uint32_t left_volume = 0;  // 8 bits
    uint64_t end = 0;         // accumulator form
    uint64_t accumulator = 0;
    uint32_t right_volume = 0;  // 8 bits
    uint32_t k2 = 0;          // significant bits 4-15
    uint32_t k1 = 0;          // significant bits 4-15
    int32_t o4n1 = 0;
    int32_t o3n1 = 0;
    int32_t o3n2 = 0;
    int32_t o2n1 = 0;
    int32_t o2n2 = 0;
    int32_t o1n1 = 0;
    uint8_t number = 0;
};

// The filter's two forms, all in signed 32-bit arithmetic as the chip computes them:
// every difference, product and sum wraps modulo 2^32 (formed on unsigned words, so
// the host never overflows, then read as the two's-complement value) and each
// division truncates toward zero. k is the coefficient register >> 4 (0-4095 as the
// registers write it).
// Low pass: y + (x - y) x k / 4096.
inline int32_t es5505_low_pass(int32_t y, int32_t x, int32_t k) {
    const int32_t product = int32_t((uint32_t(x) - uint32_t(y)) * uint32_t(k));
    return int32_t(uint32_t(y) + uint32_t(product / 4096));
}
// High pass of an input x whose previous value was x_prev: (x - x_prev) + y x k / 8192 + y / 2.
inline int32_t es5505_high_pass(int32_t y, int32_t x, int32_t x_prev, int32_t k) {
    const int32_t product = int32_t(uint32_t(y) * uint32_t(k));
    return int32_t((uint32_t(x) - uint32_t(x_prev)) + uint32_t(product / 8192) + uint32_t(y / 2));
}

using es5505_sync_fn = void (*)(void* user);
using es5505_rate_fn = void (*)(void* user, uint32_t rate);

class es5505_device {
public:
    static constexpr size_t voice_count = 32;
    static constexpr size_t voice_block_size = 128;
    static constexpr size_t state_block_size = 4301;
    static constexpr size_t volume_table_size = 256;

    es5505_sync_fn sync_hook = nullptr;
    es5505_rate_fn rate_hook = nullptr;
    es5505_rate_fn output_rate_hook = nullptr;
    void* hook_user = nullptr;
    const int16_t* sample_rom = nullptr;
    uint32_t sample_rom_size = 0;  // in words; word indexes are masked with size - 1
    uint16_t bank_registers[32] = {};
    uint32_t bank_bases[32] = {};  // word offsets: (bank register & bank mask) << 20
    uint32_t bank_mask = 0;
    uint32_t sample_rate = 0;
    uint32_t clock = 0;
    int8_t address_shift = 0;
    uint64_t address_mask = 0;
    int8_t volume_shift = 0;
    int8_t output_shift = 0;
    uint8_t page = 0;
    uint8_t active_voices = 31;
    uint16_t mode = 0;
    uint8_t irq_voice = 0x80;  // bit 7 set: nothing latched
    uint32_t current_voice = 0;
    es5505_voice voices[voice_count];
    uint32_t volume_table[volume_table_size] = {};
    uint32_t outputs = 0;

    // Stores the clock and the number of output pairs (outside 1-4: 1), builds the
    // volume table, stops every voice at volume 128 and sets the board's formats.
    void init(uint32_t clock_hz, uint32_t output_pairs);
    // The chip keeps its whole state across a board reset.
    void reset() {}
    // Register 0-15 of the current page; the value is the whole 16-bit word.
    uint16_t read(uint32_t reg);
    // Register 0-15 of the current page, per byte lane: the low lane when mask bits
    // 0-7 are not all zero, the high lane when the mask is 0x100 or more.
    void write(uint32_t reg, uint16_t data, uint16_t lane_mask);
    void write_voice(es5505_voice& voice, uint32_t reg, uint16_t data, uint16_t lane_mask);
    // Register 13: the voices 0 to `count` are generated; tells both rate hooks.
    void set_active_voices(uint32_t count);
    // Adds one output sample of every active voice into the frame.
    void generate_frame(es5505_frame& frame);
    // One voice, one sample, added into `pair` (left, right).
    void step_voice(es5505_voice& voice, int32_t* pair);

    // Register addresses of `integer_bits` (1-32) above `fraction_bits` (0-32), 48
    // bits at most: sets the address shift and mask. False, changing nothing, outside.
    bool set_address_format(int integer_bits, int fraction_bits);
    // Volume table of an exponent (1-5 bits) over a mantissa, together at most 8 bits,
    // for volumes of `volume_bits` (within 8 of that); sets the volume and output
    // shifts. False, changing nothing, for a layout it cannot hold.
    bool build_tables(int volume_bits, int exponent_bits, int mantissa_bits);

    void save_state(mv::state_writer& w) const;
    // Restores the fields of the state block; hooks, ROM binding, clock, formats,
    // table and outputs stay as configured and no hook is called.
    void load_state(mv::state_reader& r);
    // Refuses loaded values that index the voices, the bank bases or the volume
    // table beyond their size, and values no register can produce there.
    bool check_loaded_state(char* error, size_t error_size) const;

private:
    uint16_t read_voice(const es5505_voice& voice, uint32_t reg) const;
    uint16_t read_filter_state(es5505_voice& voice, uint32_t reg);
    void write_filter_state(es5505_voice& voice, uint32_t reg, uint16_t data, uint16_t lane_mask);
    // The sample word at the voice's current position (no interpolation).
    int16_t fetch_word(const es5505_voice& voice) const;
};
