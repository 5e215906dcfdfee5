// Bit-level asynchronous serial engine: builds frames of start, data, parity and
// stop bits and shifts them out on a transmit bit clock, and samples a receive line
// on a receive bit clock. Each clock is a scheduler timer that fires every half bit
// and toggles its level: the transmitter acts on rising levels, the receiver on
// falling ones, so a receiver started two half bits after a start bit's edge samples
// every later bit in its middle.
//
// The serial chip built on it (a DUART channel) overrides the four virtual steps.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mv/emu_time.h"
#include "mv/scheduler.h"
#include "mv/state_stream.h"

enum serial_parity : uint8_t {
    parity_none = 0,
    parity_odd = 1,
    parity_even = 2,
    parity_mark = 3,
    parity_space = 4,
};

// Bits of serial_iface::receive_state.
enum : uint8_t {
    receive_full = 0x01,
    receive_waiting = 0x02,       // for a start bit
    receive_synchronised = 0x04,  // inside a frame
};

// Bit 0 of serial_iface::transmit_state.
constexpr uint8_t transmit_empty = 0x01;

// Half of one bit at `rate` bits per second, rounded up: never for a rate of 0.
mv::emu_time_t serial_half_bit(uint32_t rate);

class serial_iface {
public:
    static constexpr size_t state_block_size = 63;
    // Longest frame the engine builds: start, 8 data, parity, 2 stop and the idle bit.
    static constexpr uint8_t max_transmit_bits = 13;

    serial_iface();
    virtual ~serial_iface() = default;
    serial_iface(const serial_iface&) = delete;
    serial_iface& operator=(const serial_iface&) = delete;

    uint8_t start_bits = 0;
    uint8_t data_bits = 0;
    uint8_t parity_kind = parity_none;
    uint8_t stop_bits = 0;
    uint16_t receive_register = 0x8000;  // the last 16 line samples, newest in bit 15
    uint8_t receive_state = 0;
    uint8_t receive_bit_count = 0;
    uint8_t receive_bits_per_frame = 0;  // data + parity + stop bits
    uint8_t received_byte = 0;
    uint8_t framing_error = 0;
    uint8_t parity_error = 0;
    uint32_t transmit_register = 0;  // the frame being sent, first bit highest
    uint8_t transmit_state = transmit_empty;
    uint8_t transmit_bit_count = 0;
    uint8_t transmit_bit_total = 0;
    mv::sched_timer* receive_timer = nullptr;
    mv::sched_timer* transmit_timer = nullptr;
    mv::emu_time_t receive_half_bit = mv::emu_time_t::never;
    mv::emu_time_t transmit_half_bit = mv::emu_time_t::never;
    int32_t receive_line = 0;
    int32_t transmit_clock_level = 0;
    int32_t receive_clock_level = 0;
    uint8_t parity_table[256] = {};  // 1 for an odd number of ones

    // Allocates the receive clock (id 10 + 2n) and transmit clock (11 + 2n) timers.
    void start(mv::scheduler& s, int channel);

    // Stop code 1 gives one stop bit, 2 and 3 give two, anything else none.
    void set_data_frame(uint8_t start, uint8_t data, uint8_t parity, uint8_t stop_code);
    // New bit rates: the receiver is reset / the transmit register emptied, and that
    // side's clock stops.
    void set_receive_rate(uint32_t rate);
    void set_transmit_rate(uint32_t rate);

    void receive_register_reset();
    void receive_register_update(int32_t bit);
    void receive_register_extract();
    bool receive_is_full() const { return (receive_state & receive_full) != 0; }
    bool receive_is_synchronised() const { return (receive_state & receive_synchronised) != 0; }

    void transmit_register_reset() { transmit_state |= transmit_empty; }
    void transmit_register_add_bit(int32_t bit);
    void transmit_register_setup(uint8_t byte);
    int32_t transmit_register_next_bit();
    bool transmit_is_empty() const { return (transmit_state & transmit_empty) != 0; }

    // Inputs: the receive line (only loopback drives it on this board) and the two
    // bit clocks, which the clock timers and clocking from a counter feed.
    void set_receive_line(int32_t level);
    void set_transmit_clock_line(int32_t level);
    void set_receive_clock_line(int32_t level);
    // Timer callbacks; user data is the engine.
    static void transmit_clock_tick(void* user, int32_t param);
    static void receive_clock_tick(void* user, int32_t param);

    // One receive step on the receive line level.
    virtual void receive_bit();
    virtual void transmit_bit() { (void)transmit_register_next_bit(); }
    virtual void transmit_complete() {}
    virtual void receive_complete() {}

    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    // Refuses loaded fields that drive shifts, frame sizes or flags beyond what the
    // engine can produce.
    bool check_loaded_state(char* error, size_t error_size) const;

protected:
    // Starts the receive clock two half bits from now, then every half bit.
    void start_receive_clock();
    static void stop_clock(mv::sched_timer* t);
};
