// The sound board's MC68681 DUART: two serial channels, a 16-bit counter/timer, an
// interrupt controller (ISR, IMR, vector register), an 8-bit output port and an
// input port. Its interrupt output drives the sound CPU's level 6 and answers the
// acknowledge cycle with IVR; output-port bit 6 holds the signal processor halted;
// the counter/timer gives the sound program its periodic interrupt.
//
// The board owns it by value: construct, start (scheduler, 4 MHz), install the hooks
// and external clocks, reset, then register reads and writes from the sound map.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mv/scheduler.h"
#include "mv/state_stream.h"
#include "sound/duart_channel.h"
#include "sound/serial_iface.h"

// Bit rates by clock-select code: set 1 (ACR bit 7 clear) and set 2. Codes 14 and 15
// of set 1 take the channel's external clock instead; 13 clocks from the counter/timer.
extern const uint32_t mc68681_baud_table[2][16];

using duart_irq_fn = void (*)(void* user, int32_t state);
using duart_output_fn = void (*)(void* user, uint8_t value);

// Bits of mc68681_device::isr.
enum : uint8_t {
    isr_txrdy_a = 0x01,
    isr_rxrdy_a = 0x02,
    isr_break_a = 0x04,
    isr_counter_ready = 0x08,
    isr_txrdy_b = 0x10,
    isr_rxrdy_b = 0x20,
    isr_break_b = 0x40,
    isr_input_change = 0x80,
};

class mc68681_device {
public:
    static constexpr size_t state_block_size = 224;
    static constexpr int32_t counter_timer_id = 9;

    mc68681_device();
    mc68681_device(const mc68681_device&) = delete;
    mc68681_device& operator=(const mc68681_device&) = delete;

    duart_irq_fn irq_hook = nullptr;
    duart_output_fn output_hook = nullptr;  // told the pins: OPR xor 0xFF
    void* hook_user = nullptr;
    duart_channel channel_a;
    duart_channel channel_b;
    mv::sched_timer* counter_timer = nullptr;
    uint32_t clock = 0;
    uint32_t external_clock[2] = {};  // channel A, channel B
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

    // Stores the clock and allocates timers 9 (counter/timer), 10-11 (channel A
    // receive, transmit) and 12-13 (channel B), unarmed.
    void start(mv::scheduler& s, uint32_t clock_hz);
    void reset();
    // Register 0-15 (higher indexes are masked).
    uint8_t read(uint32_t reg);
    void write(uint32_t reg, uint8_t data);
    // The level-6 acknowledge cycle: IVR, and the acknowledged flag set.
    uint8_t irq_acknowledge();

    void update_irq();
    void set_isr(uint8_t bits);
    void clear_isr(uint8_t bits);
    // The rate a clock-select code gives channel `channel` under the current ACR.
    uint32_t baud_rate(int32_t channel, uint8_t code) const;

    uint32_t counter_clock() const;
    void counter_start(uint32_t count);
    uint16_t counter_read() const;
    static void counter_tick(void* user, int32_t param);

    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    bool check_loaded_state(char* error, size_t error_size) const;

private:
    bool timer_mode() const { return (acr & 0x40) != 0; }
    uint16_t counter_reload() const { return counter_preset ? counter_preset : 1; }
    void write_acr(uint8_t data);
    void start_counter_command();
    void stop_counter_command();
    void output_changed();
};
