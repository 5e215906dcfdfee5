// The ES5510's life, its registers and its host interface.
#include "sound/es5510.h"

#include <algorithm>

#include "sound/es5510_registers.h"
#include "sound/es5510_tables.h"

namespace {

int32_t sign_extend_8(uint8_t v) { return int32_t(int8_t(v)); }

// Byte `shift / 8` of a latch, as the host reads it.
uint8_t byte_of(uint64_t latch, unsigned shift) { return uint8_t(latch >> shift); }

// The latch with byte `shift / 8` replaced.
template <typename T>
T with_byte(T latch, unsigned shift, uint8_t byte) {
    // The casts to T come before the shifts because an instruction byte can sit 40 bits up, beyond
    // the width of a plain int.
    return T((latch & ~(T(0xFF) << shift)) | (T(byte) << shift));
}

}  // namespace

es5510_device::es5510_device() {
    set_fixed_registers();
    regs[249] = 1;
    decode_all();
}

// Slots 252-254 are -1, the most negative and the largest value in 24 bits. No register write
// reaches these slots, so setting them once at construction is enough.
void es5510_device::set_fixed_registers() {
    std::fill(regs + register_count, regs + 234, 0);
    regs[252] = 0xFFFFFF;
    regs[253] = 0x800000;
    regs[254] = 0x7FFFFF;
    regs[es5510_no_register_slot] = 0;
}

// Clears slots 0-191 only, so the serial and special registers keep their values. decode_all must
// follow the clearing, since passes run the compiled steps and not the instruction words.
void es5510_device::init() {
    std::fill(regs, regs + register_count, 0);
    std::fill(std::begin(instructions), std::end(instructions), uint64_t(0));
    delay_memory.assign(delay_words, 0);
    delay_written.mark_all();
    decode_all();
}

void es5510_device::reset() {
    pc = 0;
    std::fill(regs, regs + register_count, 0);
    std::fill(std::begin(instructions), std::end(instructions), uint64_t(0));
    delay_memory.assign(delay_words, 0);
    delay_written.mark_all();
    decode_all();
    // While this is 0, a clear of the delay memory through host register 18 is refused.
    pass_state = 0;
    host_dol = host_dil = host_dram_address = host_register_latch = 0;
    host_instruction_latch = 0;
    dram_direction = 0;
    host_control = 4;
    host_register_24 = 0;
    for (es5510_memory_stage& m : memory_stages) m = es5510_memory_stage{};
}

int32_t es5510_device::read_special(uint32_t number) const {
    switch (number) {
    // The halves are formed from the accumulator on each read, so the file's slots 242 and 243 are
    // not consulted here.
    case 242: return es5510_mac_low(mac_accumulator, mac_overflow);
    case 243: return es5510_mac_high(mac_accumulator, mac_overflow);
    // Slot 255 may hold a discarded result, so it must not be returned.
    case 255: return 0;
    default: return number < 256 ? regs[number] : 0;  // 192-233 hold 0
    }
}

void es5510_device::write_special(uint32_t number, uint32_t value) {
    if (number >= 234 && number <= 241) {
        regs[number] = es5510_serial_word(es5510_serial_of(value));
        return;
    }
    switch (number) {
    case 242: mac_accumulator = es5510_with_mac_low(mac_accumulator, value); break;
    case 243:
        mac_accumulator = es5510_with_mac_high(mac_accumulator, value);
        // Only a write of the high half drops the overflow flag; a write of the low half leaves
        // it.
        mac_overflow = 0;
        break;
    // Reads of 244 give DIL, but a write sets the memory size and leaves DIL alone, so the value
    // written does not read back.
    case 244: {
        const es5510_memory_size size = es5510_memory_size_of(value);
        memory_shift = uint8_t(size.shift);
        memory_low_mask = size.low_mask;
        memory_high_mask = size.high_mask;
        memory_step = size.step;
        break;
    }
    case 245:
    case 246:
    case 247:
    case 248:
    case 249: regs[number] = int32_t(value); break;
    case 250:
    // Only the low byte counts: 0x80 is kept as -128.
    case 251: regs[number] = sign_extend_8(uint8_t(value)); break;
    default: break;  // 192-233, constants 252-254, 255
    }
}

uint8_t es5510_device::host_read(uint32_t reg) {
    switch (reg) {
    case 0: return byte_of(host_register_latch, 16);
    case 1: return byte_of(host_register_latch, 8);
    case 2: return byte_of(host_register_latch, 0);
    case 3: return byte_of(host_instruction_latch, 40);
    case 4: return byte_of(host_instruction_latch, 32);
    case 5: return byte_of(host_instruction_latch, 24);
    case 6: return byte_of(host_instruction_latch, 16);
    case 7: return byte_of(host_instruction_latch, 8);
    case 8: return byte_of(host_instruction_latch, 0);
    case 9: return byte_of(host_dil, 16);
    case 10: return byte_of(host_dil, 8);
    case 12: return byte_of(host_dol, 16);
    case 13: return byte_of(host_dol, 8);
    // The low DOL byte can be written but does not read back.
    case 14: return 0xFF;
    case 15: return byte_of(host_dram_address, 16);
    case 16: return byte_of(host_dram_address, 8);
    case 17: return byte_of(host_dram_address, 0);
    case 22: return 0x27;
    default: return 0;
    }
}

void es5510_device::host_write(uint32_t reg, uint8_t data) {
    switch (reg) {
    // Replacing the top byte also drops bits 24-31, which a selected special register can leave
    // set: a CCR of 0x80 arrives as 0xFFFFFF80.
    case 0: host_register_latch = with_byte(host_register_latch & 0xFFFFFF, 16, data); break;
    case 1: host_register_latch = with_byte(host_register_latch, 8, data); break;
    case 2: host_register_latch = with_byte(host_register_latch, 0, data); break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    // The most significant byte comes first: register 3 is shifted by 40, register 8 by 0.
    case 8: host_instruction_latch = with_byte(host_instruction_latch, 8 * (8 - reg), data); break;
    case 12: host_dol = with_byte(host_dol & 0xFFFFFF, 16, data); break;
    case 13: host_dol = with_byte(host_dol, 8, data); break;
    case 14: host_dol = with_byte(host_dol, 0, data); break;
    // Writing the top address byte starts the transfer, so registers 16 and 17 must be set before
    // it. The word index keeps 20 bits: address 0x123456 reaches word 0x23456.
    case 15: {
        host_dram_address = with_byte(host_dram_address & 0xFFFFFF, 16, data);
        const uint32_t word = host_dram_address & 0xFFFFF;
        // The word lands in bits 8-23: -2 becomes 0xFFFFFE00, which registers 9 and 10 return as
        // 0xFF and 0xFE.
        if (dram_direction & 0x80) host_dil = uint32_t(int32_t(delay_memory[word]) * 256);
        else {
            delay_memory[word] = int16_t(uint16_t(host_dol >> 8));
            delay_written.mark(word);
        }
        break;
    }
    case 16: host_dram_address = with_byte(host_dram_address, 8, data); break;
    case 17: host_dram_address = with_byte(host_dram_address, 0, data); break;
    // Bit 2 survives the write and bits 0-1 come from the host. Bit 1 is a one-time request,
    // dropped even when refused: control 4 with data 3 gives 7, then 5. A refused clear must be
    // requested again.
    case 18:
        host_control = uint8_t((host_control & 4) | (data & 3));
        if (host_control & 2) {
            // Clearing the delay memory is refused while a pass is under way.
            if (pass_state == 1) {
                std::fill(delay_memory.begin(), delay_memory.end(), int16_t(0));
                delay_written.mark_all();
            }
            host_control &= uint8_t(~2);
        }
        break;
    case 20: dram_direction = data & 0x80; break;
    case 24: host_register_24 = data; break;
    // The data is ignored, and without stop_at_end the write does nothing.
    case 31:
        if (stop_at_end) pass_state = 1;
        break;
    // Selects what to read back: 0-159 load both latches, 160-191 and 234-255 the register latch
    // only, and 192-233 leave both as they were.
    case 128:
        if (data < instruction_count) host_instruction_latch = instructions[data];
        if (data < register_count) host_register_latch = gpr(data);
        else if (data >= 234) host_register_latch = uint32_t(read_special(data));
        break;
    case 160: write_register(data, int32_t(host_register_latch)); break;
    // The compiled steps must follow the stored word, so each store is paired with decode.
    case 192:
        if (data < instruction_count) {
            instructions[data] = host_instruction_latch & instruction_mask;
            decode(data);
        }
        break;
    // Stores both latches under one index; from 160 up only the register write remains.
    case 224:
        if (data < instruction_count) {
            instructions[data] = host_instruction_latch & instruction_mask;
            decode(data);
        }
        write_register(data, int32_t(host_register_latch));
        break;
    default: break;
    }
}
