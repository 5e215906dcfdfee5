// The ES5510's 2,099,433-byte machine-state block and the checks of a loaded one.
// The delay memory is most of the block: it is written and read as one array.
#include <cstdio>

#include "sound/es5510.h"
#include "sound/es5510_registers.h"

namespace {

void write_pad(mv::state_writer& w, int n) {
    for (int i = 0; i < n; i++) w.write<uint8_t>(0);
}

// Reads n reserved bytes and drops them, the counterpart of write_pad. n must not exceed 8, the
// size of pad; the longest gap in the block is 7 bytes.
void skip(mv::state_reader& r, size_t n) {
    uint8_t pad[8];
    r.read_bytes(pad, n);
}

// A loaded source, destination or access kind beyond what the records can hold is
// kept as 0xFF, which the checks refuse.
uint8_t narrowed(uint32_t v, uint32_t max) { return v <= max ? uint8_t(v) : 0xFF; }

}  // namespace

// ALU stage, 32 bytes: A and B register numbers, 2 reserved, source and destination
// (u32), operation, 3 reserved, A value, B value, result, update-CCR, execute, 2 reserved.
void es5510_device::write_alu_stage(mv::state_writer& w) const {
    w.write(latched.a);
    w.write(latched.b);
    write_pad(w, 2);
    // Both routing fields are widened to 32 bits in the block, so the reader has to bring them
    // back to a byte through narrowed.
    w.write(uint32_t(latched.alu_source));
    w.write(uint32_t(latched.alu_destination));
    w.write(latched.operation);
    write_pad(w, 3);
    w.write(alu_a_value);
    w.write(alu_b_value);
    w.write(alu_result);
    w.write(latched.update_ccr);
    w.write(alu_execute);
    write_pad(w, 2);
}

// Fields are matched by position alone, so the order and widths here must stay those of
// write_alu_stage; a change on one side only would shift everything read after it.
void es5510_device::read_alu_stage(mv::state_reader& r) {
    r.read_into(latched.a);
    r.read_into(latched.b);
    skip(r, 2);
    // The limit is applied before the value is cut to a byte. A stored 256 cast directly would
    // become 0 and pass check_loaded_state; narrowed turns it into 0xFF, which is above 2 and is
    // refused.
    latched.alu_source = narrowed(r.read<uint32_t>(), 2);
    latched.alu_destination = narrowed(r.read<uint32_t>(), 3);
    r.read_into(latched.operation);
    skip(r, 3);
    r.read_into(alu_a_value);
    r.read_into(alu_b_value);
    r.read_into(alu_result);
    r.read_into(latched.update_ccr);
    r.read_into(alu_execute);
    skip(r, 2);
}

// MAC stage, 48 bytes: C and D register numbers, 2 reserved, source and destination
// (u32), accumulate, 3 reserved, C value, D value, product, result, execute, 7 reserved.
void es5510_device::write_mac_stage(mv::state_writer& w) const {
    w.write(latched.c);
    w.write(latched.d);
    write_pad(w, 2);
    w.write(uint32_t(latched.mac_source));
    w.write(uint32_t(latched.mac_destination));
    w.write(latched.accumulate);
    write_pad(w, 3);
    w.write(mac_c_value);
    w.write(mac_d_value);
    w.write(mac_product);
    w.write(mac_result);
    w.write(mac_execute);
    write_pad(w, 7);
}

// Mirrors write_mac_stage field by field. The destination limit is 3 because its two bits can both
// be set: 1 for the register plus 2 for the DOL queue.
void es5510_device::read_mac_stage(mv::state_reader& r) {
    r.read_into(latched.c);
    r.read_into(latched.d);
    skip(r, 2);
    latched.mac_source = narrowed(r.read<uint32_t>(), 2);
    latched.mac_destination = narrowed(r.read<uint32_t>(), 3);
    r.read_into(latched.accumulate);
    skip(r, 3);
    r.read_into(mac_c_value);
    r.read_into(mac_d_value);
    r.read_into(mac_product);
    r.read_into(mac_result);
    r.read_into(mac_execute);
    skip(r, 7);
}

// The order of these writes is the block's layout, and load_state repeats it step by step.
// Registers with an accessor are saved through it, while load_state puts them straight into regs.
void es5510_device::save_state(mv::state_writer& w) const {
    w.write(countdown);
    w.write(stop_at_end);
    w.write(pc);
    w.write(pass_state);
    for (uint32_t n = 0; n < register_count; n++) w.write(gpr(n));
    for (uint32_t k = 0; k < 8; k++) w.write(serial_register(k));
    w.write(mac_accumulator);
    w.write(mac_overflow);
    w.write(dil());
    w.write(memory_low_mask);
    w.write(memory_high_mask);
    w.write(memory_step);
    w.write(memory_shift);
    // The first five values go back into regs[245] to regs[249] in this order, and mac_shift
    // follows them as a separate member.
    for (int32_t v : {ring_length(), table_a_base(), table_b_base(), delay_base(), register_249(), mac_shift}) w.write(v);
    w.write(ccr());
    w.write(cmr());
    w.write(dol[0]);
    w.write(dol[1]);
    w.write(dol_count);
    w.write_span(instructions, instruction_count);
    w.write_marked_span(delay_memory.data(), delay_words, delay_written.block, delay_written.block_words);
    w.write(host_dol);
    w.write(host_dil);
    w.write(host_dram_address);
    w.write(host_register_latch);
    w.write(host_instruction_latch);
    w.write(dram_direction);
    w.write(host_control);
    w.write(host_register_24);
    write_alu_stage(w);
    write_mac_stage(w);
    for (const es5510_memory_stage& m : memory_stages) {
        w.write(m.address);
        w.write(m.io);
        write_pad(w, 3);
        w.write(uint32_t(m.kind));
    }
}

// Fills the members without judging them, so check_loaded_state has to run afterwards, before the
// state is used.
void es5510_device::load_state(mv::state_reader& r) {
    r.read_into(countdown);
    r.read_into(stop_at_end);
    r.read_into(pc);
    r.read_into(pass_state);
    for (uint32_t n = 0; n < register_count; n++) regs[n] = int32_t(r.read<uint32_t>());
    // The block keeps a serial register as 16 bits; es5510_serial_word turns each into the word
    // held in registers 234 to 241.
    for (uint32_t k = 0; k < 8; k++) regs[234 + k] = es5510_serial_word(r.read<int16_t>());
    r.read_into(mac_accumulator);
    r.read_into(mac_overflow);
    regs[244] = r.read<int32_t>();
    r.read_into(memory_low_mask);
    r.read_into(memory_high_mask);
    r.read_into(memory_step);
    r.read_into(memory_shift);
    for (uint32_t n = 245; n <= 249; n++) regs[n] = r.read<int32_t>();
    r.read_into(mac_shift);
    // CCR and CMR are single bytes in the block but are held sign-extended in regs: a stored 0x80
    // becomes -128, not 128.
    regs[250] = int32_t(int8_t(r.read<uint8_t>()));
    regs[251] = int32_t(int8_t(r.read<uint8_t>()));
    set_fixed_registers();
    r.read_into(dol[0]);
    r.read_into(dol[1]);
    r.read_into(dol_count);
    r.read_span(instructions, instruction_count);
    // The array must have its full length before read_span writes delay_words elements through the
    // raw pointer.
    delay_memory.resize(delay_words);
    r.read_span(delay_memory.data(), delay_words);
    // The load replaces the whole array, so the marks kept for the previous contents no longer
    // fit. Marking every block makes the next save treat all of the loaded memory as written.
    delay_written.mark_all();
    r.read_into(host_dol);
    r.read_into(host_dil);
    r.read_into(host_dram_address);
    r.read_into(host_register_latch);
    r.read_into(host_instruction_latch);
    r.read_into(dram_direction);
    r.read_into(host_control);
    r.read_into(host_register_24);
    read_alu_stage(r);
    read_mac_stage(r);
    for (es5510_memory_stage& m : memory_stages) {
        r.read_into(m.address);
        r.read_into(m.io);
        skip(r, 3);
        // 2 is the highest access kind, the read that also pops the DOL queue; a larger stored
        // value becomes 0xFF and fails the check.
        m.kind = narrowed(r.read<uint32_t>(), 2);
    }
    // Only the raw instruction words are in the block, so decoding has to wait until they have
    // been read.
    decode_all();
}

// Returns true and leaves error alone when every value is acceptable; otherwise returns false with
// a reason in error. It only reads the members, so a refused state stays loaded and the caller
// must deal with it.
bool es5510_device::check_loaded_state(char* error, size_t error_size) const {
    // Every value that indexes, divides, shifts or bounds the pass must be one the
    // processor itself can reach: registers hold 24 bits, the memory size n is 0-24
    // with its masks and step derived from it, the ring is positive.
    auto in_24_bits = [](int32_t v) { return v >= 0 && v <= 0xFFFFFF; };
    const uint32_t n = memory_shift;
    // The expected low mask for size n: n = 4 gives 0x00000F, a high mask of 0xFFFFF0 and a step
    // of 16. The n <= 24 test keeps the shift below 32, where it would be undefined.
    const uint32_t low = n <= 24 ? (1u << n) - 1 : 0;
    // Added in 64 bits because neither term has been checked yet, and two large 32-bit values
    // could overflow.
    const int64_t ring = int64_t(memory_step) + ring_length();
    const char* why = nullptr;
    // The first failing test in this chain supplies the reason. Order matters inside the
    // memory-size test: n > 24 comes first, so 1u << n is evaluated only for a valid n.
    if (pc >= instruction_count) why = "ES5510 program counter out of range";
    else if (countdown < 0 || countdown > 1) why = "ES5510 step countdown out of range";
    else if (pass_state < 0 || pass_state > 1) why = "ES5510 pass state out of range";
    else if (dol_count < 0 || dol_count > 2) why = "ES5510 output queue count out of range";
    else if (n > 24 || memory_low_mask != low || memory_high_mask != (0xFFFFFF & ~low) ||
             memory_step != int32_t(1u << n))
        why = "ES5510 memory size out of range";
    else if (!in_24_bits(ring_length()) || ring <= 0)
        why = "ES5510 ring length out of range";
    else if (!in_24_bits(table_a_base()) || !in_24_bits(table_b_base()) || !in_24_bits(delay_base()) ||
             !in_24_bits(register_249()))
        why = "ES5510 base register out of range";
    else if (mac_shift < 0 || mac_shift > 31) why = "ES5510 multiplier shift out of range";
    else if (stop_at_end > 1 || mac_overflow > 1 || latched.update_ccr > 1 || alu_execute > 1 ||
             latched.accumulate > 1 || mac_execute > 1)
        why = "ES5510 flag out of range";
    else if (latched.operation > 15 || latched.alu_source > 2 || latched.alu_destination > 3 ||
             latched.mac_source > 2 || latched.mac_destination > 3)
        why = "ES5510 pipeline stage out of range";
    // The array scans run only when the scalar values passed. They don't stop at a failure, so
    // with several faults the last one found is reported.
    if (!why) {
        for (uint32_t k = 0; k < register_count; k++)
            if (gpr(k) > 0xFFFFFF) why = "ES5510 general register out of range";
        for (uint64_t v : instructions)
            if (v > instruction_mask) why = "ES5510 instruction word out of range";
        // The host's latch holds a full instruction word, so it has the same limit as the stored
        // program.
        if (host_instruction_latch > instruction_mask) why = "ES5510 instruction word out of range";
        for (const es5510_memory_stage& m : memory_stages)
            if (m.io > 1 || m.kind > 2) why = "ES5510 memory stage out of range";
    }
    if (!why) return true;
    // A null or zero-length buffer is allowed and loses only the text; a short one gets a
    // truncated, terminated string.
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}
