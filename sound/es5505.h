// The ES5505 wavetable chip as the board sees it: init, the register file with its
// stream-sync hook, the bank registers the sound map fills, frame generation and its
// 4,301-byte machine-state block. The voices do not sound yet: registers read 0,
// writes are ignored and a generated frame receives nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mv/state_stream.h"

// One output frame: four stereo pairs of accumulators, each pair left then right.
struct es5505_frame {
    int32_t pair[4][2] = {};
};

struct es5505_voice {
    uint32_t control = 0;
    uint64_t frequency = 0;
    uint64_t start = 0;
    uint32_t left_volume = 0;
    uint64_t end = 0;
    uint64_t accumulator = 0;
    uint32_t right_volume = 0;
    uint32_t k2 = 0;
    uint32_t k1 = 0;
    int32_t o4n1 = 0;
    int32_t o3n1 = 0;
    int32_t o3n2 = 0;
    int32_t o2n1 = 0;
    int32_t o2n2 = 0;
    int32_t o1n1 = 0;
    uint8_t number = 0;
};

using es5505_sync_fn = void (*)(void* user);
using es5505_rate_fn = void (*)(void* user, uint32_t rate);

class es5505_device {
public:
    static constexpr size_t voice_count = 32;
    static constexpr size_t voice_block_size = 128;
    static constexpr size_t state_block_size = 4301;

    es5505_sync_fn sync_hook = nullptr;
    es5505_rate_fn rate_hook = nullptr;
    es5505_rate_fn output_rate_hook = nullptr;
    void* hook_user = nullptr;
    const int16_t* sample_rom = nullptr;
    uint32_t sample_rom_size = 0;  // in words
    uint16_t bank_registers[32] = {};
    uint32_t bank_bases[32] = {};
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
    uint8_t irq_voice = 0x80;
    uint32_t current_voice = 0;
    es5505_voice voices[voice_count];
    uint32_t volume_table[256] = {};
    uint32_t outputs = 0;

    void init(uint32_t clock_hz, uint32_t output_pairs);
    void reset() {}
    uint16_t read(uint32_t reg);
    void write(uint32_t reg, uint16_t data, uint16_t lane_mask);
    // Adds one output sample of every active voice into the frame.
    void generate_frame(es5505_frame& frame);

    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    bool check_loaded_state(char* error, size_t error_size) const;
};
