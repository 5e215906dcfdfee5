#include "sound/es5505.h"

#include <cstdio>

// Emulated arithmetic is unsigned wherever it wraps: positions step and loop in u64
// under the address mask, output accumulators add their low 32 bits, and the filter
// stages wrap in 32 bits (es5505.h), so no register or loaded value can overflow a
// signed host type.

namespace {

// The sample a voice reads when no sample region is bound.
constexpr int16_t silent_word = 0;

// Shifts toward the higher bits by s, or toward the lower ones when s is negative.
// Every shift amount comes from init, set_address_format or build_tables, which keep
// it well inside the width.
inline uint64_t shift_up(uint64_t v, int s) { return s >= 0 ? v << s : v >> -s; }
inline uint64_t shift_down(uint64_t v, int s) { return s >= 0 ? v >> s : v << -s; }
inline int64_t shift_down_signed(int64_t v, int s) {
    return s >= 0 ? v >> s : int64_t(uint64_t(v) << -s);
}

// The bits of a 16-bit register each present byte lane covers.
inline uint32_t lane_bits(uint16_t lane_mask) {
    return ((lane_mask & 0x00FF) ? 0x00FFu : 0u) | (lane_mask >= 0x0100 ? 0xFF00u : 0u);
}

// Adds the low 32 bits of v into an output accumulator.
inline void accumulate(int32_t& out, int64_t v) { out = int32_t(uint32_t(out) + uint32_t(uint64_t(v))); }

// The six filter-state registers of pages 32-63, registers 1-6.
constexpr int32_t es5505_voice::*filter_state[6] = {
    &es5505_voice::o4n1, &es5505_voice::o3n1, &es5505_voice::o3n2,
    &es5505_voice::o2n1, &es5505_voice::o2n2, &es5505_voice::o1n1,
};

// The position register a voice-page register names: start (2, 3), end (4, 5) or the
// accumulator (10, 11).
template <typename voice_type>
auto& position_of(voice_type& v, uint32_t reg) {
    if (reg == 2 || reg == 3) return v.start;
    if (reg == 4 || reg == 5) return v.end;
    return v.accumulator;
}

}  // namespace

void es5505_device::init(uint32_t clock_hz, uint32_t output_pairs) {
    clock = clock_hz;
    outputs = (output_pairs >= 1 && output_pairs <= 4) ? output_pairs : 1;
    irq_voice = 0x80;
    // The board's layout: an 8-bit volume of 4 exponent over 4 mantissa bits.
    for (uint32_t v = 0; v < volume_table_size; v++)
        volume_table[v] = (((v << 11) & 0x7800) | 0x8000) >> (16 - (v >> 4));
    volume_shift = 0;
    output_shift = 11;
    for (size_t i = 0; i < voice_count; i++) {
        voices[i].number = uint8_t(i);
        voices[i].control = es5505_stop_mask;
        voices[i].left_volume = voices[i].right_volume = 128;
    }
    // 20-bit word addresses over a 9-bit fraction.
    address_shift = 2;
    address_mask = 0x7fffffff;
}

bool es5505_device::set_address_format(int integer_bits, int fraction_bits) {
    if (integer_bits < 1 || integer_bits > 32 || fraction_bits < 0 || fraction_bits > 32) return false;
    if (integer_bits + fraction_bits > 48) return false;
    const int shift = 11 - fraction_bits;
    const uint64_t address = (uint64_t(1) << (integer_bits + fraction_bits)) - 1;
    address_shift = int8_t(shift);
    address_mask = shift_up(address, shift) | (shift > 0 ? (uint64_t(1) << shift) - 1 : 0);
    return true;
}

bool es5505_device::build_tables(int volume_bits, int exponent_bits, int mantissa_bits) {
    if (exponent_bits < 1 || exponent_bits > 5 || mantissa_bits < 0 || exponent_bits + mantissa_bits > 8)
        return false;
    const int layout_bits = exponent_bits + mantissa_bits;
    if (volume_bits < layout_bits - 8 || volume_bits > layout_bits + 8) return false;
    const uint32_t entries = uint32_t(1) << layout_bits;
    const uint32_t top = uint32_t(1) << exponent_bits;  // the shift of exponent 0
    for (uint32_t v = 0; v < volume_table_size; v++) {
        // Entries past the layout repeat it, so an index masked to 8 bits is the
        // index masked to the layout.
        const uint32_t e = v & (entries - 1);
        const uint32_t exponent = e >> mantissa_bits;
        const uint32_t mantissa = e & ((uint32_t(1) << mantissa_bits) - 1);
        const uint64_t value = uint64_t((mantissa << (15 - mantissa_bits)) | 0x8000);
        const uint32_t shift = top - exponent;
        volume_table[v] = shift >= 32 ? 0 : uint32_t(value >> shift);
    }
    volume_shift = int8_t(volume_bits - layout_bits);
    output_shift = int8_t(int(top) - 5);
    return true;
}

void es5505_device::set_active_voices(uint32_t count) {
    active_voices = uint8_t(count & 0x1f);
    sample_rate = clock / (16 * (uint32_t(active_voices) + 1));
    if (rate_hook) rate_hook(hook_user, sample_rate);
    if (output_rate_hook) output_rate_hook(hook_user, sample_rate);
}

// ---- registers -----------------------------------------------------------------

uint16_t es5505_device::read(uint32_t reg) {
    if (sync_hook) sync_hook(hook_user);
    switch (reg) {
    case 13: return active_voices;
    case 14: {
        const uint8_t v = irq_voice;
        irq_voice = 0x80;
        return v;
    }
    case 15: return page;
    default: break;
    }
    if (reg > 12) return 0;
    if (page < 32) return read_voice(voices[page & 0x1f], reg);
    if (page < 64) return read_filter_state(voices[page & 0x1f], reg);
    return reg == 8 ? uint16_t(mode | 0x07F8) : 0;
}

uint16_t es5505_device::read_voice(const es5505_voice& v, uint32_t reg) const {
    switch (reg) {
    case 0: return uint16_t(v.control | es5505_read_as_ones);
    case 1: return uint16_t(shift_down(v.frequency, address_shift - 1));
    case 2:
    case 4:
    case 10: return uint16_t(shift_down(position_of(v, reg), address_shift) >> 16);
    case 3:
    case 5:
    case 11: return uint16_t(shift_down(position_of(v, reg), address_shift));
    case 6: return uint16_t(v.k2);
    case 7: return uint16_t(v.k1);
    case 8: return uint16_t(v.left_volume << 8);
    case 9: return uint16_t(v.right_volume << 8);
    default: return 0;
    }
}

uint16_t es5505_device::read_filter_state(es5505_voice& v, uint32_t reg) {
    if (reg == 0) return uint16_t(v.control | es5505_read_as_ones);
    if (reg == 6 && (v.control & es5505_stop_mask)) {
        // A stopped voice lets the CPU read the sample under its position.
        const uint16_t word = uint16_t(fetch_word(v));
        v.o1n1 = int32_t(word);
        current_voice = v.number;
        return word;
    }
    if (reg >= 1 && reg <= 6) return uint16_t(uint32_t(v.*filter_state[reg - 1]));
    return 0;
}

void es5505_device::write(uint32_t reg, uint16_t data, uint16_t lane_mask) {
    if (sync_hook) sync_hook(hook_user);
    const bool low = (lane_mask & 0x00FF) != 0;
    switch (reg) {
    case 13:
        if (low) set_active_voices(data);
        return;
    case 15:
        if (low) page = uint8_t(data & 0x7f);
        return;
    default: break;
    }
    if (reg > 12) return;
    if (page < 32) {
        write_voice(voices[page & 0x1f], reg, data, lane_mask);
    } else if (page < 64) {
        write_filter_state(voices[page & 0x1f], reg, data, lane_mask);
    } else if (reg == 8) {
        const uint32_t m = lane_bits(lane_mask) & 0xF807;
        mode = uint16_t((mode & ~m) | (data & m) | 0x07F8);
    }
}

namespace {

void write_control(es5505_voice& v, uint16_t data, uint32_t lanes) {
    const uint32_t m = lanes & 0x0FFF;
    v.control = (v.control & ~m) | (data & m) | es5505_read_as_ones;
}

}  // namespace

void es5505_device::write_voice(es5505_voice& v, uint32_t reg, uint16_t data, uint16_t lane_mask) {
    const uint32_t lanes = lane_bits(lane_mask);
    switch (reg) {
    case 0: write_control(v, data, lanes); break;
    case 1: {
        const uint32_t m = lanes & 0xFFFE;
        uint32_t r = uint32_t(shift_down(v.frequency, address_shift - 1)) & 0xFFFE;
        r = (r & ~m) | (data & m);
        v.frequency = shift_up(r, address_shift - 1);
        break;
    }
    case 2:
    case 4:
    case 10: {
        // Address bits 16-28 from data bits 0-12.
        const uint64_t m = uint64_t(lanes & 0x1FFF) << 16;
        uint64_t& p = position_of(v, reg);
        p = (p & ~shift_up(m, address_shift)) | shift_up((uint64_t(data) << 16) & m, address_shift);
        break;
    }
    case 3:
    case 5:
    case 11: {
        // Address bits 0-15; start and end cannot set bits 0-4.
        const uint64_t m = lanes & (reg == 11 ? 0xFFFFu : 0xFFE0u);
        uint64_t& p = position_of(v, reg);
        p = (p & ~shift_up(m, address_shift)) | shift_up(data & m, address_shift);
        break;
    }
    case 6:
    case 7: {
        const uint32_t m = lanes & 0xFFF0;
        uint32_t& k = reg == 6 ? v.k2 : v.k1;
        k = (k & ~m) | (data & m);
        break;
    }
    case 8:
        if (lane_mask >= 0x0100) v.left_volume = uint32_t(data >> 8);
        break;
    case 9:
        if (lane_mask >= 0x0100) v.right_volume = uint32_t(data >> 8);
        break;
    default: break;
    }
}

void es5505_device::write_filter_state(es5505_voice& v, uint32_t reg, uint16_t data, uint16_t lane_mask) {
    if (reg == 0) {
        write_control(v, data, lane_bits(lane_mask));
        return;
    }
    if (reg < 1 || reg > 6) return;
    uint32_t s = uint32_t(v.*filter_state[reg - 1]);
    if (lane_mask & 0x00FF) s = (s & ~0xFFu) | (data & 0xFFu);
    if (lane_mask >= 0x0100) s = (s & 0xFFu) | (data & 0xFF00u) | ((data & 0x8000u) ? 0xFFFF0000u : 0u);
    v.*filter_state[reg - 1] = int32_t(s);
}

// ---- sound generation -------------------------------------------------------------

int16_t es5505_device::fetch_word(const es5505_voice& v) const {
    if (!sample_rom || !sample_rom_size) return silent_word;
    const uint64_t acc = v.accumulator & address_mask;
    const uint32_t base = bank_bases[v.number & 0x1f];
    return sample_rom[(base + uint32_t(acc >> 11)) & (sample_rom_size - 1)];
}

void es5505_device::step_voice(es5505_voice& v, int32_t* pair) {
    const uint64_t mask = address_mask;
    const uint64_t acc = v.accumulator & mask;
    uint32_t control = v.control;
    if (control & es5505_stop_mask) {
        v.accumulator = acc;
        return;
    }
    current_voice = v.number;

    // Linear interpolation between the word under the position and the next one.
    const int16_t* rom = sample_rom;
    uint32_t words = sample_rom_size - 1;
    if (!rom || !sample_rom_size) {
        rom = &silent_word;
        words = 0;
    }
    const uint32_t base = bank_bases[v.number & 0x1f];
    const uint32_t w0 = (base + uint32_t(acc >> 11)) & words;
    const uint32_t w1 = (base + uint32_t(((acc + 2048) & mask) >> 11)) & words;
    const int32_t f = int32_t(acc & 0x7ff);
    const int32_t s = (int32_t(rom[w0]) * (2048 - f) + int32_t(rom[w1]) * f) >> 11;

    const bool reverse = (control & es5505_reverse) != 0;
    const uint64_t step = uint32_t(v.frequency);
    uint64_t pos = (reverse ? acc - step : acc + step) & mask;

    // Two low-pass stages, then two more whose kinds the filter mode picks.
    const int32_t k1 = int32_t(v.k1 >> 4);
    const int32_t k2 = int32_t(v.k2 >> 4);
    const int32_t o1 = es5505_low_pass(v.o1n1, s, k1);
    const int32_t o2 = es5505_low_pass(v.o2n1, o1, k1);
    const int32_t o2_prev = v.o2n1;
    const int32_t o3_prev = v.o3n1;
    int32_t o3, o4;
    switch ((control >> es5505_filter_shift) & 3) {
    case 0:
        o3 = es5505_high_pass(o3_prev, o2, o2_prev, k2);
        o4 = es5505_high_pass(v.o4n1, o3, o3_prev, k2);
        break;
    case 1:
        o3 = es5505_low_pass(o3_prev, o2, k1);
        o4 = es5505_high_pass(v.o4n1, o3, o3_prev, k2);
        break;
    case 2:
        o3 = es5505_low_pass(o3_prev, o2, k2);
        o4 = es5505_low_pass(v.o4n1, o3, k2);
        break;
    default:
        o3 = es5505_low_pass(o3_prev, o2, k1);
        o4 = es5505_low_pass(v.o4n1, o3, k2);
        break;
    }
    v.o1n1 = o1;
    v.o2n2 = o2_prev;
    v.o2n1 = o2;
    v.o3n2 = o3_prev;
    v.o3n1 = o3;
    v.o4n1 = o4;

    const uint32_t left = volume_table[uint32_t(shift_down(v.left_volume, volume_shift)) & 0xFF];
    const uint32_t right = volume_table[uint32_t(shift_down(v.right_volume, volume_shift)) & 0xFF];
    accumulate(pair[0], shift_down_signed(int64_t(o4) * left, output_shift));
    accumulate(pair[1], shift_down_signed(int64_t(o4) * right, output_shift));

    // Past the boundary of the travel direction the loop mode decides.
    if (reverse ? pos < v.start : pos > v.end) {
        if (control & es5505_irq_enable) control |= es5505_irq_pending;
        switch ((control & es5505_loop_mask) >> es5505_loop_shift) {
        case es5505_loop_wrap:
            pos += reverse ? v.end - v.start : v.start - v.end;
            break;
        case es5505_loop_bounce:
            control ^= es5505_reverse;
            pos = reverse ? 2 * v.start - pos : 2 * v.end - pos;
            break;
        default:
            control |= es5505_stop0;
            break;
        }
        pos &= mask;
        v.control = control;
    }
    v.accumulator = pos;
}

void es5505_device::generate_frame(es5505_frame& frame) {
    // The pair of each control setting: (bits 8-9) modulo the chip's outputs.
    const uint32_t pairs = (outputs >= 1 && outputs <= 4) ? outputs : 1;
    const uint8_t pair_of[4] = {0, uint8_t(1 % pairs), uint8_t(2 % pairs), uint8_t(3 % pairs)};
    const uint32_t last = active_voices < voice_count ? active_voices : uint32_t(voice_count - 1);
    const uint64_t mask = address_mask;
    for (uint32_t i = 0; i <= last; i++) {
        es5505_voice& v = voices[i];
        // A stopped voice only keeps its position within the address mask.
        if (v.control & es5505_stop_mask) v.accumulator &= mask;
        else step_voice(v, frame.pair[pair_of[(v.control >> es5505_pair_shift) & 3]]);
        // One voice at a time is reported; a later one waits until the register is free.
        if ((v.control & es5505_irq_pending) && (irq_voice & 0x80)) {
            irq_voice = uint8_t(i);
            v.control &= ~uint32_t(es5505_irq_pending);
        }
    }
}

// ---- machine state ------------------------------------------------------------------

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
    uint8_t reserved[12];
    for (es5505_voice& v : voices) {
        r.read_into(v.control);
        r.read_bytes(reserved, 4);
        r.read_into(v.frequency);
        r.read_into(v.start);
        r.read_into(v.left_volume);
        r.read_bytes(reserved, 4);
        r.read_into(v.end);
        r.read_bytes(reserved, 8);
        r.read_into(v.accumulator);
        r.read_into(v.right_volume);
        r.read_bytes(reserved, 8);
        r.read_into(v.k2);
        r.read_bytes(reserved, 4);
        r.read_into(v.k1);
        r.read_bytes(reserved, 4);
        for (int32_t* o : {&v.o4n1, &v.o3n1, &v.o3n2, &v.o2n1, &v.o2n2, &v.o1n1}) r.read_into(*o);
        r.read_bytes(reserved, 12);
        r.read_into(v.number);
        r.read_bytes(reserved, 7);
    }
    for (uint16_t& b : bank_registers) r.read_into(b);
    for (uint32_t& b : bank_bases) r.read_into(b);
}

bool es5505_device::check_loaded_state(char* error, size_t error_size) const {
    // The active-voice count and the voice numbers index the 32 voices and their bank
    // bases, the volumes the volume table; the page, IRQ voice and current voice only
    // ever hold what their registers can.
    const char* why = nullptr;
    if (active_voices > 31) why = "ES5505 active-voice count out of range";
    else if (page > 127) why = "ES5505 page out of range";
    else if (irq_voice != 0x80 && irq_voice > 31) why = "ES5505 interrupt voice out of range";
    else if (current_voice > 31) why = "ES5505 current voice out of range";
    for (size_t i = 0; !why && i < voice_count; i++) {
        if (voices[i].number > 31) why = "ES5505 voice number out of range";
        else if (voices[i].left_volume > 255 || voices[i].right_volume > 255) why = "ES5505 voice volume out of range";
    }
    if (!why) return true;
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}
