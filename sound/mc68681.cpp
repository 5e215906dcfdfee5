#include "sound/mc68681.h"

#include <cstdio>

namespace {

void no_event(void*, int32_t) {}

bool refuse(char* error, size_t error_size, const char* why) {
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}

bool time_is_valid(const mv::emu_time_t& t) {
    if (t.attoseconds < 0 || t.attoseconds >= mv::attoseconds_per_second) return false;
    if (t.seconds < 0 || t.seconds > mv::never_seconds) return false;
    return t.seconds < mv::never_seconds || t.attoseconds == 0;
}

}  // namespace

serial_iface::serial_iface() {
    for (int i = 0; i < 256; i++) {
        int ones = 0;
        for (int b = 0; b < 8; b++) ones += (i >> b) & 1;
        parity_table[i] = uint8_t(ones & 1);
    }
}

void serial_iface::start(mv::scheduler& s, void* owner, int channel) {
    receive_timer = s.timer_alloc(no_event, owner, 10 + 2 * channel);
    transmit_timer = s.timer_alloc(no_event, owner, 11 + 2 * channel);
    transmit_clock_level = 0;
    receive_clock_level = 0;
}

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

bool serial_iface::check_loaded_state(char* error, size_t error_size) const {
    // Frame sizes drive the shifts that extract and build frames.
    if (data_bits > 8) return refuse(error, error_size, "serial data bits out of range");
    if (start_bits > 1 || stop_bits > 2) return refuse(error, error_size, "serial start or stop bits out of range");
    if (parity_kind > 4) return refuse(error, error_size, "serial parity kind out of range");
    if (receive_bits_per_frame > 16) return refuse(error, error_size, "serial receive frame too long");
    if (transmit_bit_total > 32 || transmit_bit_count > transmit_bit_total)
        return refuse(error, error_size, "serial transmit frame out of range");
    if (framing_error > 1 || parity_error > 1) return refuse(error, error_size, "serial error flag out of range");
    if (!time_is_valid(receive_half_bit) || !time_is_valid(transmit_half_bit))
        return refuse(error, error_size, "serial bit period out of range");
    return true;
}

void duart_channel::reset() {
    cr = csr = mr1 = mr2 = mr_pointer = sr = 0;
    receiver_enabled = 0;
    fifo_read_index = fifo_write_index = fifo_count = 0;
    holding_waiting = break_state = 0;
    bits_since_load = 255;
}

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

bool duart_channel::check_loaded_state(char* error, size_t error_size) const {
    if (!serial_iface::check_loaded_state(error, error_size)) return false;
    if (fifo_read_index < 0 || fifo_read_index > 3 || fifo_write_index < 0 || fifo_write_index > 3)
        return refuse(error, error_size, "DUART receive FIFO index out of range");
    if (fifo_count < 0 || fifo_count > 4) return refuse(error, error_size, "DUART receive FIFO count out of range");
    if (mr_pointer > 1 || receiver_enabled > 1 || holding_waiting > 1 || break_state > 1)
        return refuse(error, error_size, "DUART channel flag out of range");
    return true;
}

void mc68681_device::start(mv::scheduler& s, uint32_t clock_hz) {
    clock = clock_hz;
    counter_timer = s.timer_alloc(no_event, this, counter_timer_id);
    channel_a.owner = this;
    channel_a.channel_number = 0;
    channel_a.start(s, &channel_a, 0);
    channel_b.owner = this;
    channel_b.channel_number = 1;
    channel_b.start(s, &channel_b, 1);
}

void mc68681_device::reset() {
    counter_preset = 0;
    acr = imr = isr = opcr = 0;
    opr = 0;
    ipcr = 0;
    irq_output = 0;
    if (irq_hook) irq_hook(hook_user, 0);
    if (output_hook) output_hook(hook_user, uint8_t(opr ^ 0xFF));
    acknowledged = 0;
    ivr = 0x0F;
    channel_a.reset();
    channel_b.reset();
}

uint8_t mc68681_device::read(uint32_t) { return 0; }

void mc68681_device::write(uint32_t, uint8_t) {}

uint8_t mc68681_device::irq_acknowledge() {
    acknowledged = 1;
    return ivr;
}

void mc68681_device::save_state(mv::state_writer& w) const {
    w.write(acr);
    w.write(imr);
    w.write(isr);
    w.write(opcr);
    w.write(opr);
    w.write(counter_preset);
    w.write(ipcr);
    w.write(input_port);
    w.write(square_wave);
    w.write(irq_output);
    w.write(acknowledged);
    w.write(ivr);
    channel_a.save_state(w);
    channel_b.save_state(w);
}

void mc68681_device::load_state(mv::state_reader& r) {
    r.read_into(acr);
    r.read_into(imr);
    r.read_into(isr);
    r.read_into(opcr);
    r.read_into(opr);
    r.read_into(counter_preset);
    r.read_into(ipcr);
    r.read_into(input_port);
    r.read_into(square_wave);
    r.read_into(irq_output);
    r.read_into(acknowledged);
    r.read_into(ivr);
    channel_a.load_state(r);
    channel_b.load_state(r);
}

bool mc68681_device::check_loaded_state(char* error, size_t error_size) const {
    if (irq_output > 1 || acknowledged > 1 || square_wave < 0 || square_wave > 1)
        return refuse(error, error_size, "DUART flag out of range");
    return channel_a.check_loaded_state(error, error_size) && channel_b.check_loaded_state(error, error_size);
}
