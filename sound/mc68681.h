// The sound board's MC68681 DUART as the board sees it: its register file, its
// interrupt and output-port hooks, the acknowledge cycle, its five scheduler timers
// and its 224-byte machine-state block. The serial and counter logic is not here
// yet: registers read 0 and writes are ignored.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mv/scheduler.h"
#include "mv/state_stream.h"

class mc68681_device;

// Bit-level serial engine of one channel (its fields as the machine state keeps them).
class serial_iface {
public:
    static constexpr size_t state_block_size = 63;

    serial_iface();
    virtual ~serial_iface() = default;
    serial_iface(const serial_iface&) = delete;
    serial_iface& operator=(const serial_iface&) = delete;

    uint8_t start_bits = 0;
    uint8_t data_bits = 0;
    uint8_t parity_kind = 0;
    uint8_t stop_bits = 0;
    uint16_t receive_register = 0x8000;
    uint8_t receive_state = 0;
    uint8_t receive_bit_count = 0;
    uint8_t receive_bits_per_frame = 0;
    uint8_t received_byte = 0;
    uint8_t framing_error = 0;
    uint8_t parity_error = 0;
    uint32_t transmit_register = 0;
    uint8_t transmit_state = 1;  // bit 0: empty
    uint8_t transmit_bit_count = 0;
    uint8_t transmit_bit_total = 0;
    mv::sched_timer* receive_timer = nullptr;
    mv::sched_timer* transmit_timer = nullptr;
    mv::emu_time_t receive_half_bit = mv::emu_time_t::never;
    mv::emu_time_t transmit_half_bit = mv::emu_time_t::never;
    int32_t receive_line = 0;
    int32_t transmit_clock_level = 0;
    int32_t receive_clock_level = 0;
    uint8_t parity_table[256] = {};

    virtual void transmit_bit() {}
    virtual void receive_bit() {}
    virtual void transmit_complete() {}
    virtual void receive_complete() {}

    void start(mv::scheduler& s, void* owner, int channel);
    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    bool check_loaded_state(char* error, size_t error_size) const;
};

// One DUART channel's register set.
class duart_channel : public serial_iface {
public:
    static constexpr size_t channel_block_size = 41;

    uint8_t cr = 0;
    uint8_t csr = 0;
    uint8_t mr1 = 0;
    uint8_t mr2 = 0;
    uint8_t mr_pointer = 0;
    uint8_t sr = 0;
    uint32_t transmit_rate = 0;
    uint32_t receive_rate = 0;
    uint8_t receiver_enabled = 0;
    uint16_t fifo[4] = {};
    int32_t fifo_read_index = 0;
    int32_t fifo_write_index = 0;
    int32_t fifo_count = 0;
    int32_t channel_number = 0;
    uint8_t thr = 0;
    uint8_t holding_waiting = 0;
    uint8_t break_state = 0;
    uint8_t bits_since_load = 255;
    uint8_t receive_divider = 0;
    uint8_t transmit_divider = 0;
    mc68681_device* owner = nullptr;

    void reset();
    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    bool check_loaded_state(char* error, size_t error_size) const;
};

using duart_irq_fn = void (*)(void* user, int32_t state);
using duart_output_fn = void (*)(void* user, uint8_t value);

class mc68681_device {
public:
    static constexpr size_t state_block_size = 224;
    static constexpr int32_t counter_timer_id = 9;

    mc68681_device() = default;
    mc68681_device(const mc68681_device&) = delete;
    mc68681_device& operator=(const mc68681_device&) = delete;

    duart_irq_fn irq_hook = nullptr;
    duart_output_fn output_hook = nullptr;
    void* hook_user = nullptr;
    duart_channel channel_a;
    duart_channel channel_b;
    mv::sched_timer* counter_timer = nullptr;
    uint32_t clock = 0;
    uint32_t external_clock[2] = {};
    uint8_t acr = 0;
    uint8_t imr = 0;
    uint8_t isr = 0;
    uint8_t opcr = 0;
    uint8_t opr = 0;
    uint16_t counter_preset = 0;
    uint8_t ipcr = 0;
    uint8_t input_port = 0;
    int32_t square_wave = 0;
    uint8_t irq_output = 0;
    uint8_t acknowledged = 0;
    uint8_t ivr = 0x0F;

    // Stores the clock and allocates timers 9 (counter/timer), 10-11 (channel A) and
    // 12-13 (channel B), unarmed.
    void start(mv::scheduler& s, uint32_t clock_hz);
    void reset();
    uint8_t read(uint32_t reg);
    void write(uint32_t reg, uint8_t data);
    uint8_t irq_acknowledge();

    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    bool check_loaded_state(char* error, size_t error_size) const;
};
