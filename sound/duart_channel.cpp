/*
 * Carries bytes between the channel's registers and the bit-level serial engine it derives from. A
 * written byte goes to the engine's transmit register, or waits in thr while that is busy; in
 * local loopback transmit_bit feeds the bits back to the receiver, and receive_complete queues the
 * finished character for fifo_pop. The status bits in sr are the shared state, and update_status
 * turns them into the owner's interrupt bits, so code that changes sr has to be followed by it.
 */
#include "sound/duart_channel.h"

#include <cstdio>

#include "sound/mc68681.h"

namespace {

// Returns false so that a failed check can report its reason and leave in one statement; a missing
// or zero-sized buffer just loses the text.
bool refuse(char* error, size_t error_size, const char* why) {
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}

}  // namespace

uint8_t duart_channel::read(uint32_t reg) {
    switch (reg & 3) {
        case 0: {
            // A mode read moves the pointer to MR2 just as a write does, and only command 1 or a
            // reset moves it back.
            const uint8_t v = mr_pointer ? mr2 : mr1;
            mr_pointer = 1;
            return v;
        }
        case 1: return sr;
        case 2: return 0xFF;
        // Reading the data register consumes the entry, so a repeated read gives the next byte.
        default: return fifo_pop();
    }
}

void duart_channel::write(uint32_t reg, uint8_t data) {
    switch (reg & 3) {
        case 0:
            // The mode registers set the frame and also decide which status bits raise interrupts,
            // so both are worked out again.
            write_mode(data);
            update_frame();
            update_status();
            break;
        case 1: set_clock_select(data); break;
        case 2: command(data); break;
        default:
            write_holding(data);
            update_status();
            break;
    }
}

void duart_channel::write_mode(uint8_t data) {
    if (mr_pointer) {
        mr2 = data;
    } else {
        mr1 = data;
        mr_pointer = 1;
    }
}

// Example: MR1 = 0x13 has 2 in bits 3-4, so no parity, and 3 in bits 0-1, so 3 + 5 = 8 data bits;
// MR2 = 0x07 has bit 3 clear, so one stop bit.
void duart_channel::update_frame() {
    uint8_t parity = parity_none;
    switch ((mr1 >> 3) & 3) {
        case 0: parity = (mr1 & 0x04) ? parity_odd : parity_even; break;
        case 1: parity = (mr1 & 0x04) ? parity_mark : parity_space; break;
        default: break;  // no parity; multidrop is sent and received as none
    }
    set_data_frame(1, uint8_t((mr1 & 3) + 5), parity, (mr2 & 0x08) ? 2 : 1);
}

// The high four bits select the receive clock and the low four the transmit clock. Without an
// owner both rates are 0.
void duart_channel::set_clock_select(uint8_t data) {
    csr = data;
    receive_rate = owner ? owner->baud_rate(channel_number, uint8_t(data >> 4)) : 0;
    transmit_rate = owner ? owner->baud_rate(channel_number, uint8_t(data & 0x0F)) : 0;
    set_receive_rate(receive_rate);
    set_transmit_rate(transmit_rate);
}

void duart_channel::set_isr(uint8_t bits) {
    if (owner) owner->set_isr(bits);
}

void duart_channel::clear_isr(uint8_t bits) {
    if (owner) owner->clear_isr(bits);
}

// Leaves the interrupt bits alone; command() calls update_status afterwards to bring them into
// line.
void duart_channel::reset_receiver() {
    receiver_enabled = 0;
    sr &= uint8_t(~(sr_rxrdy | 0xF0));  // FFULL keeps its value
    fifo_read_index = fifo_write_index = fifo_count = 0;
    receive_register_reset();
}

// With TxRDY clear, write_holding drops data until a command enables the transmitter.
void duart_channel::reset_transmitter() {
    sr &= uint8_t(~(sr_txrdy | sr_txemt));
    clear_isr(tx_isr_bit());
    transmit_register_reset();
    bits_since_load = 255;
    holding_waiting = 0;
}

// Bits 4-6 choose one action, and the low four bits then switch the two sides on or off. The order
// lets one write do both: 0x25 resets the receiver, then enables receiver and transmitter. Where
// enable and disable are both set, disable comes later and wins.
void duart_channel::command(uint8_t data) {
    cr = data;
    switch ((data >> 4) & 7) {
        case 1: mr_pointer = 0; break;
        case 2: reset_receiver(); break;
        case 3: reset_transmitter(); break;
        case 4: sr &= 0x0F; break;
        case 5: clear_isr(break_isr_bit()); break;
        case 6:
            // Only the change into a break counts, so repeating the command queues no second break
            // entry.
            if (!break_state) {
                break_state = 1;
                if (local_loopback()) {
                    set_isr(break_isr_bit());
                    fifo_push(0, sr_received_break);
                }
            }
            break;
        case 7:
            if (break_state) {
                break_state = 0;
                if (local_loopback()) set_isr(break_isr_bit());
            }
            break;
        default: break;
    }
    if (data & 0x01) receiver_enabled = 1;
    if (data & 0x02) {
        receiver_enabled = 0;
        sr &= uint8_t(~sr_rxrdy);
    }
    // Enabling a transmitter that already shows TxRDY changes nothing, so TxEMT is not raised
    // while a character is still going out.
    if ((data & 0x04) && !(sr & sr_txrdy)) {
        sr |= sr_txrdy | sr_txemt;
        holding_waiting = 0;
        set_isr(tx_isr_bit());
    }
    if (data & 0x08) {
        sr &= uint8_t(~(sr_txrdy | sr_txemt));
        holding_waiting = 0;
        clear_isr(tx_isr_bit());
    }
    update_status();
}

// A byte written without TxRDY is lost. Otherwise it starts at once if the engine is empty, or
// waits in thr until transmit_complete loads it.
void duart_channel::write_holding(uint8_t data) {
    if (!(sr & sr_txrdy)) return;
    sr &= uint8_t(~(sr_txrdy | sr_txemt));
    thr = data;
    if (transmit_is_empty()) {
        transmit_register_setup(data);
        bits_since_load = 0;
    } else {
        holding_waiting = 1;
    }
}

void duart_channel::update_status() {
    // This clears the bit in sr itself, so leaving the mode does not bring TxRDY back on its own.
    if (mr2 & 0x40) sr &= uint8_t(~sr_txrdy);
    if (sr & sr_txrdy) set_isr(tx_isr_bit());
    else clear_isr(tx_isr_bit());
    // MR1 bit 6 selects whether the receive interrupt follows FFULL or RxRDY.
    const bool receive_ready = (mr1 & 0x40) ? (sr & sr_ffull) != 0 : (sr & sr_rxrdy) != 0;
    if (receive_ready) set_isr(rx_isr_bit());
    else clear_isr(rx_isr_bit());
}

// Status goes in the high byte: data 0x41 with a framing error is stored as 0x4041.
void duart_channel::fifo_push(uint8_t data, uint8_t status) {
    const uint16_t entry = uint16_t(data | (status << 8));
    if (fifo_count >= fifo_size) {
        sr |= sr_overrun;
        // When full, the newest entry is overwritten and the count and indexes stay: with the
        // write index at 0, (0 + 3) & 3 = 3 is the slot filled last.
        fifo[(fifo_write_index + fifo_size - 1) & (fifo_size - 1)] = entry;
    } else {
        fifo[fifo_write_index & (fifo_size - 1)] = entry;
        fifo_write_index = (fifo_write_index + 1) & (fifo_size - 1);
        fifo_count++;
        // sr shows the errors of the oldest entry, so a later entry's status waits until fifo_pop
        // brings it to the front. Character mode replaces the error bits; otherwise they
        // accumulate.
        if (fifo_count == 1) {
            if (character_mode()) sr &= uint8_t(~sr_error_bits);
            sr |= uint8_t(sr_rxrdy | (status & sr_error_bits));
        }
        // FFULL rises at the third entry, and a fourth still fits before an overrun.
        if (fifo_count == 3) sr |= sr_ffull;
    }
    update_status();
}

// Popping an empty FIFO returns 0 and moves no index.
uint8_t duart_channel::fifo_pop() {
    if (fifo_count <= 0) {
        update_status();
        return 0;
    }
    const uint16_t entry = fifo[fifo_read_index & (fifo_size - 1)];
    const int32_t held = fifo_count;
    fifo_count--;
    fifo_read_index = (fifo_read_index + 1) & (fifo_size - 1);
    // Read after the index has advanced, so this is the status of the byte that comes next, not of
    // the one returned.
    const uint8_t head_status = uint8_t((fifo[fifo_read_index] >> 8) & sr_error_bits);
    if (character_mode()) sr &= uint8_t(~sr_error_bits);
    // held is the count before the pop: going from 4 to 3 keeps FFULL, and going from 3 to 2
    // clears it. From 1 to 0 the next slot is stale, so its status is ignored.
    if (held == 3) {
        sr &= uint8_t(~sr_ffull);
        sr |= head_status;
    } else if (held == 1) {
        sr &= uint8_t(~sr_rxrdy);
    } else {
        sr |= head_status;
    }
    update_status();
    return uint8_t(entry);
}

// Divides the timer's wave by 16, counting only changes to a high level. The receive divider is
// held at 32 until the receiver synchronises, so its line first drops after 32 - 8 = 24 counts,
// one and a half bits, and then every 16.
void duart_channel::timer_clock_tick(int32_t level) {
    if ((csr & 0x0F) == timer_clock_code && level) {
        transmit_divider--;
        if (transmit_divider == 8) {
            set_transmit_clock_line(1);
        } else if (transmit_divider == 0) {
            transmit_divider = 16;
            transmit_clock_level = 0;
        }
    }
    if ((csr >> 4) == timer_clock_code) {
        if (!receive_is_synchronised()) {
            receive_divider = 32;
            receive_clock_level = 1;
        } else if (level) {
            receive_divider--;
            if (receive_divider == 8) {
                set_receive_clock_line(0);
            } else if (receive_divider == 0) {
                receive_divider = 16;
                receive_clock_level = 1;
            }
        }
    }
}

void duart_channel::transmit_bit() {
    const int32_t bit = transmit_register_next_bit();
    if (local_loopback()) {
        // An idle receiver is handed the bit directly so that it can find the start of a
        // character; its clock starts only once it has synchronised.
        receive_line = bit;
        if (!receive_is_synchronised()) {
            receive_register_update(bit);
            if (receive_is_synchronised()) start_receive_clock();
        }
    }
    bits_since_load++;
    // TxRDY returns two bits after a load, unless thr already holds a byte that must not be
    // overwritten.
    if (bits_since_load >= 2 && !holding_waiting) {
        sr |= sr_txrdy;
        update_status();
    }
}

void duart_channel::transmit_complete() {
    // TxRDY still set means no further byte was written, so the transmitter has run empty.
    if (sr & sr_txrdy) {
        sr |= sr_txemt;
        update_status();
    } else if (holding_waiting) {
        // Only a byte that was written waits: a transmitter disabled in the middle of
        // a character, or held without TxRDY by its mode, sends nothing more.
        transmit_register_setup(thr);
        // Restarts the count for the new character, and clearing the flag below lets transmit_bit
        // raise TxRDY again.
        bits_since_load = 0;
        holding_waiting = 0;
    }
}

void duart_channel::receive_complete() {
    // Has to come first, since the push uses the byte and error flags of this character; a
    // disabled receiver then drops it.
    receive_register_extract();
    if (!receiver_enabled) return;
    fifo_push(received_byte, uint8_t((parity_error ? sr_parity_error : 0) | (framing_error ? sr_framing_error : 0)));
}

void duart_channel::reset() {
    mr_pointer = 0;
    reset_receiver();
    reset_transmitter();
    sr &= 0x0F;
    // MR1 and MR2 keep their values through a reset, so this frame holds until the next mode
    // write.
    set_data_frame(1, 8, parity_none, 1);
    transmit_rate = receive_rate = 0;
    csr = 0;
    break_state = 0;
}

// The order must match load_state. At their own widths the channel's fields add up to 6 + 8 + 1 +
// 8 + 12 + 6 = 41 bytes, which is channel_block_size.
void duart_channel::save_state(mv::state_writer& w) const {
    serial_iface::save_state(w);
    w.write(cr);
    w.write(csr);
    w.write(mr1);
    w.write(mr2);
    w.write(mr_pointer);
    w.write(sr);
    w.write(transmit_rate);
    w.write(receive_rate);
    w.write(receiver_enabled);
    for (uint16_t f : fifo) w.write(f);
    w.write(fifo_read_index);
    w.write(fifo_write_index);
    w.write(fifo_count);
    w.write(thr);
    w.write(holding_waiting);
    w.write(break_state);
    w.write(bits_since_load);
    w.write(receive_divider);
    w.write(transmit_divider);
}

// Takes the values as they come; check_loaded_state has to accept them before the channel runs.
void duart_channel::load_state(mv::state_reader& r) {
    serial_iface::load_state(r);
    r.read_into(cr);
    r.read_into(csr);
    r.read_into(mr1);
    r.read_into(mr2);
    r.read_into(mr_pointer);
    r.read_into(sr);
    r.read_into(transmit_rate);
    r.read_into(receive_rate);
    r.read_into(receiver_enabled);
    for (uint16_t& f : fifo) r.read_into(f);
    r.read_into(fifo_read_index);
    r.read_into(fifo_write_index);
    r.read_into(fifo_count);
    r.read_into(thr);
    r.read_into(holding_waiting);
    r.read_into(break_state);
    r.read_into(bits_since_load);
    r.read_into(receive_divider);
    r.read_into(transmit_divider);
}

// Rate 0 is allowed because a reset channel has it. Otherwise the rate must be in the baud table,
// or be the channel's external clock, whole or divided by 16.
bool duart_channel::rate_possible(uint32_t rate) const {
    if (rate == 0) return true;
    for (const auto& set : mc68681_baud_table)
        for (uint32_t r : set)
            if (r == rate) return true;
    if (!owner) return false;
    const uint32_t external = owner->external_clock[channel_number ? 1 : 0];
    return rate == external || rate == external / 16;
}

// Same sources as rate_possible, compared as periods; zero rates are skipped, and a period of
// never is accepted instead.
bool duart_channel::half_bit_possible(const mv::emu_time_t& t) const {
    if (t.is_never()) return true;
    for (const auto& set : mc68681_baud_table)
        for (uint32_t r : set)
            if (r && t == serial_half_bit(r)) return true;
    if (!owner) return false;
    const uint32_t external = owner->external_clock[channel_number ? 1 : 0];
    for (uint32_t r : {external, external / 16})
        if (r && t == serial_half_bit(r)) return true;
    return false;
}

bool duart_channel::check_loaded_state(char* error, size_t error_size) const {
    if (!serial_iface::check_loaded_state(error, error_size)) return false;
    // The FIFO's indexes address its four entries; the count bounds the pops.
    if (fifo_read_index < 0 || fifo_read_index > 3 || fifo_write_index < 0 || fifo_write_index > 3)
        return refuse(error, error_size, "DUART receive FIFO index out of range");
    if (fifo_count < 0 || fifo_count > fifo_size) return refuse(error, error_size, "DUART receive FIFO count out of range");
    // Example: read index 3 with 2 entries needs write index (3 + 2) & 3 = 1. Empty and full both
    // give equal indexes, so only the count tells them apart.
    if (((fifo_read_index + fifo_count) & (fifo_size - 1)) != fifo_write_index)
        return refuse(error, error_size, "DUART receive FIFO indexes do not match its count");
    if (mr_pointer > 1 || receiver_enabled > 1 || holding_waiting > 1 || break_state > 1)
        return refuse(error, error_size, "DUART channel flag out of range");
    // Rates and half-bit periods arm the bit clocks and may clock the counter/timer:
    // only what a clock select can give is taken.
    if (!rate_possible(transmit_rate) || !rate_possible(receive_rate))
        return refuse(error, error_size, "DUART channel bit rate out of range");
    if (!half_bit_possible(transmit_half_bit) || !half_bit_possible(receive_half_bit))
        return refuse(error, error_size, "DUART channel bit period out of range");
    return true;
}
