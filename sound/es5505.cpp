#include "sound/es5505.h"

#include <cstdio>

void es5505_device::init(uint32_t clock_hz, uint32_t output_pairs) {
    clock = clock_hz;
    outputs = (output_pairs >= 1 && output_pairs <= 4) ? output_pairs : 1;
    irq_voice = 0x80;
    for (int v = 0; v < 256; v++)
        volume_table[v] = ((uint32_t(v << 11) & 0x7800) | 0x8000) >> (16 - (v >> 4));
    for (size_t i = 0; i < voice_count; i++) {
        voices[i].number = uint8_t(i);
        voices[i].control = 3;
        voices[i].left_volume = voices[i].right_volume = 128;
    }
    address_shift = 2;
    address_mask = 0x7fffffff;
    volume_shift = 0;
    output_shift = 11;
}

uint16_t es5505_device::read(uint32_t) {
    if (sync_hook) sync_hook(hook_user);
    return 0;
}

void es5505_device::write(uint32_t, uint16_t, uint16_t) {
    if (sync_hook) sync_hook(hook_user);
}

void es5505_device::generate_frame(es5505_frame&) {}

void es5505_device::save_state(mv::state_writer& w) const {
    w.write(sample_rate);
    w.write(page);
    w.write(active_voices);
    w.write(mode);
    w.write(irq_voice);
    w.write(current_voice);
    for (const es5505_voice& v : voices) {
        w.write(v.control);
        w.write<uint32_t>(0);
        w.write(v.frequency);
        w.write(v.start);
        w.write(v.left_volume);
        w.write<uint32_t>(0);
        w.write(v.end);
        w.write<uint64_t>(0);
        w.write(v.accumulator);
        w.write(v.right_volume);
        w.write<uint64_t>(0);
        w.write(v.k2);
        w.write<uint32_t>(0);
        w.write(v.k1);
        w.write<uint32_t>(0);
        for (int32_t o : {v.o4n1, v.o3n1, v.o3n2, v.o2n1, v.o2n2, v.o1n1}) w.write(o);
        for (int i = 0; i < 12; i++) w.write<uint8_t>(0);
        w.write(v.number);
        for (int i = 0; i < 7; i++) w.write<uint8_t>(0);
    }
    for (uint16_t b : bank_registers) w.write(b);
    for (uint32_t b : bank_bases) w.write(b);
}

void es5505_device::load_state(mv::state_reader& r) {
    r.read_into(sample_rate);
    r.read_into(page);
    r.read_into(active_voices);
    r.read_into(mode);
    r.read_into(irq_voice);
    r.read_into(current_voice);
    uint8_t skip[12];
    for (es5505_voice& v : voices) {
        r.read_into(v.control);
        r.read_bytes(skip, 4);
        r.read_into(v.frequency);
        r.read_into(v.start);
        r.read_into(v.left_volume);
        r.read_bytes(skip, 4);
        r.read_into(v.end);
        r.read_bytes(skip, 8);
        r.read_into(v.accumulator);
        r.read_into(v.right_volume);
        r.read_bytes(skip, 8);
        r.read_into(v.k2);
        r.read_bytes(skip, 4);
        r.read_into(v.k1);
        r.read_bytes(skip, 4);
        for (int32_t* o : {&v.o4n1, &v.o3n1, &v.o3n2, &v.o2n1, &v.o2n2, &v.o1n1}) r.read_into(*o);
        r.read_bytes(skip, 12);
        r.read_into(v.number);
        r.read_bytes(skip, 7);
    }
    for (uint16_t& b : bank_registers) r.read_into(b);
    for (uint32_t& b : bank_bases) r.read_into(b);
}

bool es5505_device::check_loaded_state(char* error, size_t error_size) const {
    // The active-voice count, the voice numbers and the IRQ voice index the 32 voices
    // and their bank bases.
    const char* why = nullptr;
    if (active_voices > 31) why = "ES5505 active-voice count out of range";
    else if (page > 127) why = "ES5505 page out of range";
    else if (irq_voice != 0x80 && irq_voice > 31) why = "ES5505 interrupt voice out of range";
    else if (current_voice > 31) why = "ES5505 current voice out of range";
    for (size_t i = 0; !why && i < voice_count; i++)
        if (voices[i].number > 31) why = "ES5505 voice number out of range";
    if (!why) return true;
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}
