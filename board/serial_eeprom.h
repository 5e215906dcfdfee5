// The board's serial EEPROM: 64 words of 16 bits behind a three-wire protocol
// (chip select, clock, data in; one data-out line). Writes and erases are
// self-timed in emulated time: the chip reports busy until the cycle has passed.
//
// Protocol: with chip select high, a 1 clocked in is the start bit; then 8
// command bits (2 opcode bits, 6 address bits), then a 16-bit read or write phase.
// The game's NVRAM is the 128-byte big-endian image of the 64 words.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "mv/emu_time.h"
#include "mv/scheduler.h"
#include "mv/state_stream.h"

enum class eeprom_state : uint8_t {
    idle = 0,        // nothing in progress
    wait_start = 1,  // chip select high, waiting for the start bit
    command = 2,     // shifting in the 8 command bits
    read_out = 3,    // shifting a word out
    data_in = 4,     // shifting in 16 data bits
    busy = 5,        // a write or erase cycle was started
};

enum class eeprom_command : uint8_t {
    none = 0,
    read = 1,
    write = 2,
    erase = 3,
    write_disable = 4,
    write_enable = 5,
    write_all = 6,
    erase_all = 7,
};

// Word n at bytes 2n (bits 15-8) and 2n + 1 (bits 7-0).
constexpr size_t eeprom_image_size = 128;
using eeprom_image = std::array<uint8_t, eeprom_image_size>;

struct serial_eeprom {
    static constexpr size_t words = 64;
    static constexpr size_t state_block_size = 182;
    // Self-timed cycle lengths in attoseconds.
    static constexpr int64_t write_cycle = 1750000000000000;
    static constexpr int64_t erase_cycle = 1000000000000000;
    static constexpr int64_t all_cycle = 8000000000000000;

    std::array<uint16_t, words> data{};
    eeprom_state state = eeprom_state::idle;
    uint8_t cs = 0;
    uint8_t clk = 0;
    uint8_t di = 0;
    uint8_t writes_disabled = 1;
    eeprom_command command = eeprom_command::none;
    int32_t bit_count = 0;
    uint32_t command_reg = 0;
    uint32_t address = 0;
    uint32_t shift_reg = 0;
    mv::emu_time_t busy_until{};
    mv::emu_time_t cs_rise_time{};
    uint8_t dirty = 0;
    // The time base; without one the chip sees time zero.
    mv::scheduler* scheduler = nullptr;

    // Constructed erased: every word 0xFFFF.
    serial_eeprom() { erase(); }

    // Every word 0xFFFF (the machine's power-on contents); touches nothing else.
    void erase() { data.fill(0xFFFF); }

    // Board reset: protocol back to idle, writes disabled; contents and dirty kept.
    void reset();

    // The three input lines (bit 0 of the level is used) and the data-out line.
    void di_write(uint32_t level);
    void clk_write(uint32_t level);
    void cs_write(uint32_t level);
    int do_read() const;
    // True when no write or erase cycle is running.
    bool ready() const;

    // Ends of the command and data-in phases.
    void execute_command();
    void finish_data_in();
    // Cycle helpers: change the contents, start the busy time, set dirty.
    void write_word(uint32_t address, uint16_t value);
    void write_all(uint16_t value);
    void erase_word(uint32_t address);
    void erase_all();

    // The 182-byte block of the machine state (words little-endian).
    void save_state(mv::state_writer& w) const;
    // Reads the same block. A field that does not fit reads as zero; a state or
    // command code, line level or flag outside its range also sets the reader's
    // error flag, so the machine refuses the whole blob.
    void load_state(mv::state_reader& r);

    // The NVRAM image.
    eeprom_image image() const;
    // Writes the image when capacity >= 128; clears dirty and returns 128, else 0.
    size_t nvram_get(uint8_t* buffer, size_t capacity);
    // Takes an image of exactly 128 bytes; clears dirty and returns true, else
    // returns false and changes nothing.
    bool nvram_set(const uint8_t* buffer, size_t size);
    bool nvram_dirty() const { return dirty != 0; }

private:
    mv::emu_time_t now() const;
    void start_cycle(int64_t length);
};
