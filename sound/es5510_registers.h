// How the ES5510's special registers read and write, shared by the host's register
// access and the pass (which keeps the specials in a register file of its own).
#pragma once
#include <bit>
#include <cstdint>

// The accumulator's halves as specials 242 (low) and 243 (high) read them: on overflow
// the reads saturate.
inline int32_t es5510_mac_low(int64_t accumulator, uint32_t overflow) {
    if (overflow) return accumulator < 0 ? 0 : 0xFFFFFF;
    return int32_t(uint64_t(accumulator) & 0xFFFFFF);
}

inline int32_t es5510_mac_high(int64_t accumulator, uint32_t overflow) {
    if (overflow) return accumulator < 0 ? 0x800000 : 0x7FFFFF;
    return int32_t((uint64_t(accumulator) >> 24) & 0xFFFFFF);
}

inline int64_t es5510_sign_extend_48(uint64_t v) {
    const uint64_t bit47 = uint64_t(1) << 47;
    return int64_t((v & 0xFFFFFFFFFFFF) ^ bit47) - int64_t(bit47);
}

// A write of 242 or 243 replaces that half and re-sign-extends the 48-bit value.
inline int64_t es5510_with_mac_low(int64_t accumulator, uint32_t v) {
    return es5510_sign_extend_48((uint64_t(accumulator) & ~uint64_t(0xFFFFFF)) | (v & 0xFFFFFF));
}

inline int64_t es5510_with_mac_high(int64_t accumulator, uint32_t v) {
    return es5510_sign_extend_48((uint64_t(accumulator) & 0xFFFFFF) | (uint64_t(v & 0xFFFFFF) << 24));
}

// A serial register (16 bits) as the program reads it: shifted into bits 8-23, signed.
inline int32_t es5510_serial_word(int16_t serial) { return int32_t(serial) * 256; }
// The serial register a written 24-bit value leaves: its bits 8-23.
inline int16_t es5510_serial_of(uint32_t value) { return int16_t(uint16_t(value >> 8)); }

// What a write of special 244 sets: the memory size n counts the one bits from bit 0
// (a value below 2^24 has at most 24).
struct es5510_memory_size {
    uint32_t shift, low_mask, high_mask;
    int32_t step;
};

inline es5510_memory_size es5510_memory_size_of(uint32_t value) {
    const uint32_t n = uint32_t(std::countr_one(value & 0xFFFFFF));
    const uint32_t low = (1u << n) - 1;
    return {n, low, 0xFFFFFF & ~low, int32_t(1u << n)};
}
