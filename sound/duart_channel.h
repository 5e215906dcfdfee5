// One channel of the MC68681 DUART over the serial engine: mode registers, clock
// select, commands, status, a four-entry receive FIFO and the transmit holding
// register. It reports TxRDY and RxRDY/FFULL into the DUART's interrupt status.
// Nothing on the board is wired to the lines: bits leave only in local loopback,
// where the channel receives its own transmission.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sound/serial_iface.h"

class mc68681_device;

// Bits of duart_channel::sr.
enum : uint8_t {
    sr_rxrdy = 0x01,
    sr_ffull = 0x02,
    sr_txrdy = 0x04,
    sr_txemt = 0x08,
    sr_overrun = 0x10,
    sr_parity_error = 0x20,
    sr_framing_error = 0x40,
    sr_received_break = 0x80,
    sr_error_bits = 0xE0,  // the bits a FIFO entry carries
};

class duart_channel : public serial_iface {
public:
    static constexpr size_t channel_block_size = 41;
    static constexpr int32_t fifo_size = 4;
    // Clock-select code that takes the bit clock from the counter/timer.
    static constexpr uint8_t timer_clock_code = 0x0D;

    uint8_t cr = 0;
    uint8_t csr = 0;
    uint8_t mr1 = 0;
    uint8_t mr2 = 0;
    uint8_t mr_pointer = 0;  // 0: the next mode access is MR1, 1: MR2
    uint8_t sr = 0;
    uint32_t transmit_rate = 0;
    uint32_t receive_rate = 0;
    uint8_t receiver_enabled = 0;
    uint16_t fifo[fifo_size] = {};  // data byte | status << 8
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

    // Register index 0-3 of the channel: MR, SR/CSR, CR, RHR/THR.
    uint8_t read(uint32_t reg);
    void write(uint32_t reg, uint8_t data);

    void write_mode(uint8_t data);
    void update_frame();
    void set_clock_select(uint8_t data);
    void command(uint8_t data);
    void write_holding(uint8_t data);
    void update_status();
    void fifo_push(uint8_t data, uint8_t status);
    uint8_t fifo_pop();
    // The counter/timer's square wave at each change, for a side clocked from it.
    void timer_clock_tick(int32_t level);
    void reset();

    bool local_loopback() const { return (mr2 & 0xC0) == 0x80; }
    bool character_mode() const { return (mr1 & 0x20) == 0; }

    void transmit_bit() override;
    void transmit_complete() override;
    void receive_complete() override;

    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    bool check_loaded_state(char* error, size_t error_size) const;

private:
    uint8_t tx_isr_bit() const { return channel_number ? 0x10 : 0x01; }
    uint8_t rx_isr_bit() const { return channel_number ? 0x20 : 0x02; }
    uint8_t break_isr_bit() const { return channel_number ? 0x40 : 0x04; }
    void reset_receiver();
    void reset_transmitter();
    void set_isr(uint8_t bits);
    void clear_isr(uint8_t bits);
    // True when a rate or half-bit period is one this channel's clock select can give.
    bool rate_possible(uint32_t rate) const;
    bool half_bit_possible(const mv::emu_time_t& t) const;
};
