#include "sound/es5510.h"

#include <algorithm>
#include <cstdio>

void es5510_device::init() {
    gpr.assign(register_count, 0);
    instructions.assign(instruction_count, 0);
    delay_memory.assign(delay_words, 0);
}

void es5510_device::reset() {
    std::fill(gpr.begin(), gpr.end(), 0);
    std::fill(instructions.begin(), instructions.end(), 0);
    std::fill(delay_memory.begin(), delay_memory.end(), int16_t(0));
    dil = 0;
    dol[0] = dol[1] = 0;
    dol_count = 0;
    alu = es5510_alu_stage{};
    mac = es5510_mac_stage{};
    for (es5510_memory_stage& m : memory_stages) m = es5510_memory_stage{};
    pc = 0;
}

uint8_t es5510_device::host_read(uint32_t) { return 0; }

void es5510_device::host_write(uint32_t, uint8_t) {}

void es5510_device::serial_in(int port, int16_t value) {
    if (port >= 0 && port < 6) serial_registers[port] = value;
}

int16_t es5510_device::serial_out(int port) const {
    return (port >= 0 && port < 8) ? serial_registers[port] : 0;
}

void es5510_device::run_sample() {}

namespace {

template <typename T>
void write_vector(mv::state_writer& w, const std::vector<T>& v, size_t n) {
    for (size_t i = 0; i < n; i++) w.write(i < v.size() ? v[i] : T{});
}

template <typename T>
void read_vector(mv::state_reader& r, std::vector<T>& v, size_t n) {
    v.resize(n);
    for (size_t i = 0; i < n; i++) r.read_into(v[i]);
}

void write_pad(mv::state_writer& w, int n) {
    for (int i = 0; i < n; i++) w.write<uint8_t>(0);
}

void skip(mv::state_reader& r, size_t n) {
    uint8_t pad[8];
    r.read_bytes(pad, n);
}

}  // namespace

void es5510_device::save_state(mv::state_writer& w) const {
    w.write(countdown);
    w.write(stop_at_end);
    w.write(pc);
    w.write(pass_state);
    write_vector(w, gpr, register_count);
    for (int16_t s : serial_registers) w.write(s);
    w.write(mac_accumulator);
    w.write(mac_overflow);
    w.write(dil);
    w.write(memory_low_mask);
    w.write(memory_high_mask);
    w.write(memory_step);
    w.write(memory_shift);
    for (int32_t v : {ring_length, table_a_base, table_b_base, delay_base, register_249, mac_shift}) w.write(v);
    w.write(ccr);
    w.write(cmr);
    w.write(dol[0]);
    w.write(dol[1]);
    w.write(dol_count);
    write_vector(w, instructions, instruction_count);
    // The delay memory is most of the block: append it in one piece.
    const size_t at = w.data.size();
    w.data.resize(at + 2 * delay_words);
    for (size_t i = 0; i < delay_words; i++) {
        const uint16_t v = i < delay_memory.size() ? uint16_t(delay_memory[i]) : 0;
        w.data[at + 2 * i] = uint8_t(v);
        w.data[at + 2 * i + 1] = uint8_t(v >> 8);
    }
    w.write(host_dol);
    w.write(host_dil);
    w.write(host_dram_address);
    w.write(host_register_latch);
    w.write(host_instruction_latch);
    w.write(dram_direction);
    w.write(host_control);
    w.write(host_register_24);
    w.write(alu.a_reg);
    w.write(alu.b_reg);
    write_pad(w, 2);
    w.write(alu.source);
    w.write(alu.destination);
    w.write(alu.operation);
    write_pad(w, 3);
    w.write(alu.a_value);
    w.write(alu.b_value);
    w.write(alu.result);
    w.write(alu.update_ccr);
    w.write(alu.execute);
    write_pad(w, 2);
    w.write(mac.c_reg);
    w.write(mac.d_reg);
    write_pad(w, 2);
    w.write(mac.source);
    w.write(mac.destination);
    w.write(mac.accumulate);
    write_pad(w, 3);
    w.write(mac.c_value);
    w.write(mac.d_value);
    w.write(mac.product);
    w.write(mac.result);
    w.write(mac.execute);
    write_pad(w, 7);
    for (const es5510_memory_stage& m : memory_stages) {
        w.write(m.address);
        w.write(m.io);
        write_pad(w, 3);
        w.write(m.kind);
    }
}

void es5510_device::load_state(mv::state_reader& r) {
    r.read_into(countdown);
    r.read_into(stop_at_end);
    r.read_into(pc);
    r.read_into(pass_state);
    read_vector(r, gpr, register_count);
    for (int16_t& s : serial_registers) r.read_into(s);
    r.read_into(mac_accumulator);
    r.read_into(mac_overflow);
    r.read_into(dil);
    r.read_into(memory_low_mask);
    r.read_into(memory_high_mask);
    r.read_into(memory_step);
    r.read_into(memory_shift);
    for (int32_t* v : {&ring_length, &table_a_base, &table_b_base, &delay_base, &register_249, &mac_shift})
        r.read_into(*v);
    r.read_into(ccr);
    r.read_into(cmr);
    r.read_into(dol[0]);
    r.read_into(dol[1]);
    r.read_into(dol_count);
    read_vector(r, instructions, instruction_count);
    delay_memory.resize(delay_words);
    if (r.fits(2 * delay_words)) {
        const uint8_t* p = r.data + r.position;
        for (size_t i = 0; i < delay_words; i++) delay_memory[i] = int16_t(uint16_t(p[2 * i] | p[2 * i + 1] << 8));
        r.position += 2 * delay_words;
    } else {
        r.error = true;
        std::fill(delay_memory.begin(), delay_memory.end(), int16_t(0));
    }
    r.read_into(host_dol);
    r.read_into(host_dil);
    r.read_into(host_dram_address);
    r.read_into(host_register_latch);
    r.read_into(host_instruction_latch);
    r.read_into(dram_direction);
    r.read_into(host_control);
    r.read_into(host_register_24);
    r.read_into(alu.a_reg);
    r.read_into(alu.b_reg);
    skip(r, 2);
    r.read_into(alu.source);
    r.read_into(alu.destination);
    r.read_into(alu.operation);
    skip(r, 3);
    r.read_into(alu.a_value);
    r.read_into(alu.b_value);
    r.read_into(alu.result);
    r.read_into(alu.update_ccr);
    r.read_into(alu.execute);
    skip(r, 2);
    r.read_into(mac.c_reg);
    r.read_into(mac.d_reg);
    skip(r, 2);
    r.read_into(mac.source);
    r.read_into(mac.destination);
    r.read_into(mac.accumulate);
    skip(r, 3);
    r.read_into(mac.c_value);
    r.read_into(mac.d_value);
    r.read_into(mac.product);
    r.read_into(mac.result);
    r.read_into(mac.execute);
    skip(r, 7);
    for (es5510_memory_stage& m : memory_stages) {
        r.read_into(m.address);
        r.read_into(m.io);
        skip(r, 3);
        r.read_into(m.kind);
    }
}

bool es5510_device::check_loaded_state(char* error, size_t error_size) const {
    // The program counter indexes the instruction memory, the DOL count its queue and
    // the memory shift sizes a shift.
    const char* why = nullptr;
    if (pc >= instruction_count) why = "ES5510 program counter out of range";
    else if (dol_count < 0 || dol_count > 2) why = "ES5510 output queue count out of range";
    else if (memory_shift > 24) why = "ES5510 memory size out of range";
    else if (pass_state < 0 || pass_state > 1) why = "ES5510 pass state out of range";
    else if (stop_at_end > 1 || mac_overflow > 1 || alu.update_ccr > 1 || alu.execute > 1 || mac.accumulate > 1 ||
             mac.execute > 1)
        why = "ES5510 flag out of range";
    else if (mac_shift < 0 || mac_shift > 31) why = "ES5510 multiplier shift out of range";
    if (!why) return true;
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}
