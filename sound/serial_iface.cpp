/*
 * Turns bytes into serial bit frames and line levels back into bytes, one clock edge at a time. To
 * send, transmit_register_setup lays a whole frame out in transmit_register, and each rising
 * transmit clock edge takes the next bit until transmit_empty is set and transmit_complete is
 * called. To receive, a 1 to 0 change on the line starts the receive clock, whose falling edges
 * shift samples into receive_register; a full frame stops the clock and calls receive_complete,
 * and receive_register_extract picks the byte out of the register. Frame format and rates have to
 * be set first, since bit counts and timer periods come from them.
 */
#include "sound/serial_iface.h"

#include <cstdio>

namespace {

// Returns false in every case, so a check can report and fail in one statement. A null or
// zero-sized buffer just loses the message, and a long message is cut to fit.
bool refuse(char* error, size_t error_size, const char* why) {
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}

bool flag_ok(int32_t v) { return v == 0 || v == 1; }

}  // namespace

// The bit time is rounded down to whole attoseconds and its half rounded up: at rate 3 a bit is
// 333333333333333333, which is odd, so the half is 166666666666666667.
mv::emu_time_t serial_half_bit(uint32_t rate) {
    if (rate == 0) return mv::emu_time_t::never;
    if (rate == 1) return mv::time_from_attoseconds(mv::attoseconds_per_second / 2);
    const int64_t bit = mv::attoseconds_per_second / int64_t(rate);
    return mv::time_from_attoseconds(bit / 2 + (bit & 1));
}

// Fills the parity table once so that sending and receiving can look parity up by byte: 0x07 has
// three ones and gives 1, 0x03 has two and gives 0.
serial_iface::serial_iface() {
    for (int i = 0; i < 256; i++) {
        int ones = 0;
        for (int b = 0; b < 8; b++) ones += (i >> b) & 1;
        parity_table[i] = uint8_t(ones & 1);
    }
}

// Channel 0 takes ids 10 and 11, channel 1 takes 12 and 13. Both levels begin at 0, so the first
// transmit tick is already a rising edge, while the receiver needs two ticks to reach its first
// falling edge.
void serial_iface::start(mv::scheduler& s, int channel) {
    receive_timer = s.timer_alloc(receive_clock_tick, this, 10 + 2 * channel);
    transmit_timer = s.timer_alloc(transmit_clock_tick, this, 11 + 2 * channel);
    transmit_clock_level = 0;
    receive_clock_level = 0;
}

// The timers are null until start has run, and the rate setters may come earlier.
void serial_iface::stop_clock(mv::sched_timer* t) {
    if (t) t->adjust(mv::emu_time_t::never);
}

// Counted from the start bit's edge with the clock level at 0, the first tick comes after one bit
// time and raises the level; the second, at one and a half bits, lowers it and samples the middle
// of the first data bit.
void serial_iface::start_receive_clock() {
    if (!receive_timer || receive_half_bit.is_never()) return;
    receive_timer->adjust(mv::time_add(receive_half_bit, receive_half_bit), 0, receive_half_bit);
}

void serial_iface::set_data_frame(uint8_t start, uint8_t data, uint8_t parity, uint8_t stop_code) {
    start_bits = start;
    data_bits = data;
    parity_kind = parity;
    stop_bits = stop_code == 1 ? 1 : (stop_code == 2 || stop_code == 3) ? 2 : 0;
    // The start bit is left out because it changes the receive state instead of being counted.
    // Eight data bits, no parity and one stop bit make 9.
    receive_bits_per_frame = uint8_t(data_bits + stop_bits + (parity_kind != parity_none ? 1 : 0));
}

// A rate of 0 gives a half bit of never, and start_receive_clock then leaves the timer alone; bits
// can still come in through set_receive_clock_line.
void serial_iface::set_receive_rate(uint32_t rate) {
    receive_half_bit = serial_half_bit(rate);
    receive_register_reset();
    stop_clock(receive_timer);
}

void serial_iface::set_transmit_rate(uint32_t rate) {
    transmit_half_bit = serial_half_bit(rate);
    transmit_register_reset();
    stop_clock(transmit_timer);
}

// Clears the count and the full flag, but leaves the samples and error flags in place. Without a
// start bit there is no edge to wait for, so counting begins with the next bit.
void serial_iface::receive_register_reset() {
    receive_bit_count = 0;
    receive_state = start_bits ? receive_waiting : receive_synchronised;
}

// Shifts one sample in from the top, so the first bit of a frame ends up lowest. While waiting, a
// 1 followed by a 0 opens a frame; inside a frame each call counts one bit.
void serial_iface::receive_register_update(int32_t bit) {
    const uint32_t b = bit ? 1 : 0;
    // Has to be read before the shift, which moves the last sample out of bit 15.
    const uint32_t previous = receive_register >> 15;
    receive_register = uint16_t((receive_register >> 1) | (b << 15));
    if (receive_state & receive_waiting) {
        if (b == 0 && previous == 1) {
            receive_bit_count = 0;
            framing_error = 0;
            parity_error = 0;
            receive_state = receive_synchronised;
        }
    } else if (receive_state & receive_synchronised) {
        receive_bit_count++;
        // A stop bit must be 1. With 9 bits per frame and one stop bit, the ninth bit is the one
        // tested.
        if (b == 0 && int32_t(receive_bit_count) > int32_t(receive_bits_per_frame) - int32_t(stop_bits))
            framing_error = 1;
        // Full and waiting are set together, so a new start edge is recognised even before the
        // byte is taken; that edge replaces the state and drops the full flag.
        if (receive_bit_count >= receive_bits_per_frame) {
            receive_bit_count = 0;
            receive_state = receive_full | receive_waiting;
        }
    }
}

void serial_iface::receive_register_extract() {
    // Frames are at most 11 bits (8 data, parity, 2 stop): the shifts stay below 16.
    const uint32_t m = receive_bits_per_frame <= 16 ? receive_bits_per_frame : 16;
    const uint32_t data = data_bits <= 8 ? data_bits : 8;
    const uint32_t reg = receive_register;
    // The frame fills the top m bits. With 7 data bits, parity and one stop bit, m is 9: data lies
    // in bits 7 to 13, parity in bit 14 and the stop bit in bit 15.
    received_byte = uint8_t((reg >> (16 - m)) & ((1u << data) - 1));
    if (parity_kind != parity_none) {
        const uint32_t at = 16 - m + data;
        const uint32_t parity = at < 16 ? (reg >> at) & 1 : 0;
        const uint32_t odd_ones = parity_table[received_byte];
        // For odd parity, data and parity bit together must hold an odd number of ones, so a
        // parity bit equal to the data's own odd count is the error. For 0x07, odd parity expects
        // 0 and even parity expects 1.
        switch (parity_kind) {
            case parity_odd: parity_error = parity == odd_ones; break;
            case parity_even: parity_error = parity != odd_ones; break;
            case parity_mark: parity_error = parity == 0; break;
            case parity_space: parity_error = parity == 1; break;
            default: break;
        }
    } else {
        parity_error = 0;
    }
    receive_register_reset();
}

// Each bit enters at the bottom and pushes earlier ones up, which leaves the first bit of the
// frame highest.
void serial_iface::transmit_register_add_bit(int32_t bit) {
    transmit_register = (transmit_register << 1) | (bit ? 1u : 0u);
    transmit_bit_total++;
}

// Starts a new frame, replacing any still being sent. The register is not cleared: older bits end
// up above transmit_bit_total, where transmit_register_next_bit does not look. With one start bit,
// 8 data bits, no parity and one stop bit, 0x41 leaves 0x20B in the low 11 bits.
void serial_iface::transmit_register_setup(uint8_t byte) {
    if (transmit_timer && !transmit_half_bit.is_never())
        transmit_timer->adjust(transmit_half_bit, 0, transmit_half_bit);
    transmit_state &= uint8_t(~transmit_empty);
    transmit_bit_count = 0;
    transmit_bit_total = 0;

    for (uint32_t i = 0; i < start_bits && i < 1; i++) transmit_register_add_bit(0);
    const uint32_t data = data_bits <= 8 ? data_bits : 8;
    // Data goes out lowest bit first, matching the order in which the receiver assembles it.
    for (uint32_t i = 0; i < data; i++) transmit_register_add_bit((byte >> i) & 1);
    // Parity covers the bits that go out, so a short frame's unsent high bits do not count.
    const uint8_t ones = parity_table[byte & ((1u << data) - 1)];
    // With three ones in the data, odd parity adds a 0 and even parity a 1.
    switch (parity_kind) {
        case parity_odd: transmit_register_add_bit(1 - ones); break;
        case parity_even: transmit_register_add_bit(ones); break;
        case parity_mark: transmit_register_add_bit(1); break;
        case parity_space: transmit_register_add_bit(0); break;
        default: break;
    }
    // The stop bits and one idle bit: an 8N1 frame is 11 bits.
    for (uint32_t i = 0; i < uint32_t(stop_bits) + 1 && i < 3; i++) transmit_register_add_bit(1);
}

// Returns 1, the idle level, once the frame is used up. The limit of 32 keeps the shift below the
// register's width.
int32_t serial_iface::transmit_register_next_bit() {
    if (transmit_bit_count >= transmit_bit_total || transmit_bit_total > 32) {
        transmit_state |= transmit_empty;
        return 1;
    }
    const uint32_t at = uint32_t(transmit_bit_total) - 1 - transmit_bit_count;
    const int32_t bit = int32_t((transmit_register >> at) & 1);
    transmit_bit_count++;
    // Set together with the last bit, so set_transmit_clock_line sees the end of the frame on that
    // same edge.
    if (transmit_bit_count >= transmit_bit_total) transmit_state |= transmit_empty;
    return bit;
}

void serial_iface::receive_bit() { receive_register_update(receive_line); }

// Inside a frame the level is just stored for the receive clock to sample. Otherwise each call
// shifts it in at once, so that a falling start edge is seen when it happens.
void serial_iface::set_receive_line(int32_t level) {
    receive_line = level ? 1 : 0;
    if (receive_is_synchronised()) return;
    // Taken before the update, which replaces the waiting state when the edge arrives.
    const bool waiting = (receive_state & receive_waiting) != 0;
    receive_register_update(receive_line);
    if (waiting && receive_is_synchronised()) start_receive_clock();
}

void serial_iface::set_transmit_clock_line(int32_t level) {
    const int32_t previous = transmit_clock_level;
    transmit_clock_level = level ? 1 : 0;
    if (previous != 0 || transmit_clock_level == 0) return;
    if (!transmit_is_empty()) {
        transmit_bit();
        if (transmit_is_empty()) transmit_complete();
    }
    // Tested again because an overriding transmit_complete may have set up another frame; the
    // clock then has to keep running.
    if (transmit_is_empty() && !transmit_half_bit.is_never()) stop_clock(transmit_timer);
}

void serial_iface::set_receive_clock_line(int32_t level) {
    const int32_t previous = receive_clock_level;
    receive_clock_level = level ? 1 : 0;
    if (previous == 0 || receive_clock_level != 0) return;
    receive_bit();
    if (receive_is_full()) {
        // Stopped before the callback, so that a clock restarted from receive_complete is not
        // stopped again.
        stop_clock(receive_timer);
        receive_complete();
    }
}

// Goes through the same setter as an external clock, so both share one edge test.
void serial_iface::transmit_clock_tick(void* user, int32_t) {
    serial_iface* s = static_cast<serial_iface*>(user);
    s->set_transmit_clock_line(s->transmit_clock_level ? 0 : 1);
}

void serial_iface::receive_clock_tick(void* user, int32_t) {
    serial_iface* s = static_cast<serial_iface*>(user);
    s->set_receive_clock_line(s->receive_clock_level ? 0 : 1);
}

// The order and types must match load_state field by field. The parity table is left out because
// the constructor rebuilds it, and so are the timer pointers, which belong to the running
// scheduler.
void serial_iface::save_state(mv::state_writer& w) const {
    w.write(start_bits);
    w.write(data_bits);
    w.write(parity_kind);
    w.write(stop_bits);
    w.write(receive_register);
    w.write(receive_state);
    w.write(receive_bit_count);
    w.write(receive_bits_per_frame);
    w.write(received_byte);
    w.write(framing_error);
    w.write(parity_error);
    w.write(transmit_register);
    w.write(transmit_state);
    w.write(transmit_bit_count);
    w.write(transmit_bit_total);
    w.write_time(receive_half_bit);
    w.write_time(transmit_half_bit);
    w.write(receive_line);
    w.write(transmit_clock_level);
    w.write(receive_clock_level);
}

// Takes the values as they come; check_loaded_state tests their ranges afterwards.
void serial_iface::load_state(mv::state_reader& r) {
    r.read_into(start_bits);
    r.read_into(data_bits);
    r.read_into(parity_kind);
    r.read_into(stop_bits);
    r.read_into(receive_register);
    r.read_into(receive_state);
    r.read_into(receive_bit_count);
    r.read_into(receive_bits_per_frame);
    r.read_into(received_byte);
    r.read_into(framing_error);
    r.read_into(parity_error);
    r.read_into(transmit_register);
    r.read_into(transmit_state);
    r.read_into(transmit_bit_count);
    r.read_into(transmit_bit_total);
    receive_half_bit = r.read_time();
    transmit_half_bit = r.read_time();
    r.read_into(receive_line);
    r.read_into(transmit_clock_level);
    r.read_into(receive_clock_level);
}

// Stops at the first field out of range and leaves the loaded values as they are; a false result
// means the state must not be run.
bool serial_iface::check_loaded_state(char* error, size_t error_size) const {
    // The frame sizes drive the shifts that build and take apart frames.
    if (data_bits > 8) return refuse(error, error_size, "serial data bits out of range");
    if (start_bits > 1 || stop_bits > 2) return refuse(error, error_size, "serial start or stop bits out of range");
    if (parity_kind > parity_space) return refuse(error, error_size, "serial parity kind out of range");
    // Must equal the sum set_data_frame forms, since both the framing test and the extraction
    // shift rely on it.
    if (receive_bits_per_frame != data_bits + stop_bits + (parity_kind != parity_none ? 1 : 0))
        return refuse(error, error_size, "serial receive frame length does not match its format");
    if (receive_bit_count > receive_bits_per_frame)
        return refuse(error, error_size, "serial receive bit count beyond the frame");
    if (receive_state > (receive_full | receive_waiting | receive_synchronised))
        return refuse(error, error_size, "serial receive state out of range");
    if (transmit_state > transmit_empty) return refuse(error, error_size, "serial transmit state out of range");
    if (transmit_bit_total > max_transmit_bits || transmit_bit_count > transmit_bit_total)
        return refuse(error, error_size, "serial transmit frame out of range");
    // transmit_register_next_bit sets the empty flag with the last bit, so an unfinished frame
    // must still have a bit left.
    if (!transmit_is_empty() && transmit_bit_count >= transmit_bit_total)
        return refuse(error, error_size, "serial transmit frame out of range");
    if (framing_error > 1 || parity_error > 1) return refuse(error, error_size, "serial error flag out of range");
    if (!flag_ok(receive_line) || !flag_ok(transmit_clock_level) || !flag_ok(receive_clock_level))
        return refuse(error, error_size, "serial line level out of range");
    return true;
}
