/*
 * Turns a 68EC020 object into a fixed little-endian byte image and back, and judges whether an
 * object holds values the core can run with. One field table drives both directions, so a save and
 * a load cannot disagree on where a field lives. The save clears the image and then lays the
 * fields into it; the load copies them out without judging them. The check therefore works on the
 * object, after a load, and reports the first rule that fails.
 */
#include "board/maincpu_image.h"

#include <cstdio>
#include <type_traits>

namespace {

// Every stored field of the image with its offset; the kept pointer ranges
// (0x000-0x03F and 0x170-0x187) are not listed. Padding and reserved ranges are
// flagged: a save writes zeros there, a load stores what the blob holds.
template <typename Cpu, typename F>
void for_each_field(Cpu& c, F&& f) {
    // Cpu is deduced, so the same list serves a const object on save and a mutable one on load.
    // Only the start of a field is written here; its length comes from its type, so changing a
    // type also changes which bytes it covers.
    f(0x040, c.lines_are_levels, false);
    f(0x041, c.pad_041, true);
    f(0x042, c.has_fpu, false);
    f(0x043, c.pad_043, true);
    f(0x044, c.cpu_type, false);
    f(0x048, c.regs, false);
    f(0x088, c.insn_start, false);
    f(0x08C, c.pc, false);
    f(0x090, c.sp_bank, false);
    f(0x0AC, c.vbr, false);
    f(0x0B0, c.sfc, false);
    f(0x0B4, c.dfc, false);
    f(0x0B8, c.cacr, false);
    f(0x0BC, c.caar, false);
    f(0x0C0, c.ir, false);
    f(0x0C4, c.reserved_0c4, true);
    f(0x0D0, c.flag_t1, false);
    f(0x0D4, c.flag_t0, false);
    f(0x0D8, c.flag_s, false);
    f(0x0DC, c.flag_m, false);
    f(0x0E0, c.flag_x, false);
    f(0x0E4, c.flag_n, false);
    f(0x0E8, c.flag_nz, false);
    f(0x0EC, c.flag_v, false);
    f(0x0F0, c.flag_c, false);
    f(0x0F4, c.int_mask, false);
    f(0x0F8, c.irq_level, false);
    f(0x0FC, c.stop_state, false);
    f(0x100, c.prefetch_addr, false);
    f(0x104, c.prefetch_data, false);
    f(0x108, c.sr_mask, false);
    f(0x10C, c.instr_mode, false);
    f(0x110, c.run_mode, false);
    f(0x114, c.has_pmmu, false);
    // Byte fields leave the next offset unaligned here (0x115 to 0x11F), which is harmless because
    // put and get work a byte at a time.
    f(0x115, c.reserved_115, true);
    f(0x11D, c.save_regs_for_restart, false);
    f(0x11E, c.reserved_11e, true);
    f(0x11F, c.restart_pending, false);
    f(0x120, c.extra_bcc_b_not_taken, false);
    f(0x124, c.extra_bcc_w_not_taken, false);
    f(0x128, c.extra_dbcc_taken, false);
    f(0x12C, c.extra_dbcc_expired, false);
    f(0x130, c.extra_scc_true, false);
    f(0x134, c.extra_movem_w, false);
    f(0x138, c.extra_movem_l, false);
    f(0x13C, c.extra_shift, false);
    f(0x140, c.reset_insn_cycles, false);
    f(0x144, c.initial_cycles, false);
    f(0x148, c.cycles, false);
    f(0x14C, c.reset_cycles, false);
    f(0x150, c.trace_pending, false);
    f(0x154, c.address_error_pending, false);
    f(0x158, c.fault_address, false);
    f(0x15C, c.fault_access, false);
    f(0x160, c.fault_fc, false);
    f(0x164, c.input_lines, false);
    f(0x168, c.nmi_pending, false);
    f(0x16C, c.pad_16c, true);
    f(0x188, c.reserved_188, true);
    f(0x296, c.access_fc, false);
    f(0x298, c.access_read, false);
    f(0x29A, c.access_size, false);
    f(0x29B, c.pad_29b, true);
    f(0x29C, c.bus_error_address, false);
    f(0x2A0, c.bus_error, false);
    f(0x2A2, c.bus_error_fc, false);
    f(0x2A4, c.bus_error_read, false);
    f(0x2A6, c.bus_error_size, false);
    f(0x2A8, c.pad_2a8, true);
    f(0x2B0, c.icache_tag, false);
    f(0x4B0, c.icache_data, false);
    // This last field must end by 0x730, which is 1840, the image size: that leaves it 0x80 bytes.
    f(0x6B0, c.icache_valid, false);
}

// Writes the lowest byte first by shifting, so the image is the same on any host: a 32-bit
// 0x12345678 becomes 78 56 34 12.
template <typename T>
void put(uint8_t* p, const T& v) {
    if constexpr (std::is_array_v<T>) {
        // Elements are packed at their own size, and an array of arrays recurses until it reaches
        // integers.
        for (size_t i = 0; i < std::extent_v<T>; i++) put(p + i * sizeof(v[0]), v[i]);
    } else {
        using U = std::make_unsigned_t<T>;
        // The conversion keeps the bit pattern, so an int32_t of -1 is stored as FF FF FF FF.
        // make_unsigned_t rejects bool and floating types, so a field of such a type would not
        // compile.
        const U u = U(v);
        for (size_t i = 0; i < sizeof(T); i++) p[i] = uint8_t(uint64_t(u) >> (8 * i));
    }
}

// The mirror of put; it must use the same element stride and byte order.
template <typename T>
void get(const uint8_t* p, T& v) {
    if constexpr (std::is_array_v<T>) {
        for (size_t i = 0; i < std::extent_v<T>; i++) get(p + i * sizeof(v[0]), v[i]);
    } else {
        using U = std::make_unsigned_t<T>;
        uint64_t u = 0;
        // Each byte is widened before the shift, because a plain int could not hold the upper
        // bytes of a 64-bit field.
        for (size_t i = 0; i < sizeof(T); i++) u |= uint64_t(p[i]) << (8 * i);
        // Narrowing to the unsigned type first and then to T brings the sign back: FF FF FF FF in
        // an int32_t reads as -1.
        v = T(U(u));
    }
}

// Always returns false, so a failed test can report and leave in one statement. A null or
// zero-sized buffer drops the message; a short one gets it cut but still terminated.
bool refuse(char* error, size_t error_size, const char* why) {
    if (error && error_size) std::snprintf(error, error_size, "main CPU: %s", why);
    return false;
}

// Levels are kept in place at bits 8-10, as in the status register: 0x300 is level 3 and passes,
// while a plain 3 or 0x800 does not.
bool is_level(uint32_t v) { return (v & ~0x700u) == 0; }

}  // namespace

void maincpu_image_save(const m68ec020_cpu& cpu, uint8_t (&image)[maincpu_image_size]) {
    // Clearing first also covers the pointer ranges, which the field list never visits.
    for (uint8_t& b : image) b = 0;
    // Padding and reserved bytes are written as zero whatever the object holds.
    for_each_field(cpu, [&](size_t offset, const auto& field, bool padding) {
        if (!padding) put(image + offset, field);
    });
}

// Overwrites the object as it goes and cannot refuse, so a caller that may need the old state has
// to keep a copy.
void maincpu_image_load(m68ec020_cpu& cpu, const uint8_t (&image)[maincpu_image_size]) {
    for_each_field(cpu, [&](size_t offset, auto& field, bool) { get(image + offset, field); });
}

bool maincpu_state_check(const m68ec020_cpu& c, char* error, size_t error_size) {
    if (c.cpu_type != m68ec020_cpu::cpu_type_ec020) return refuse(error, error_size, "processor model is not the 68EC020");
    if (c.lines_are_levels != 1 || c.has_fpu != 0 || c.has_pmmu != 0)
        return refuse(error, error_size, "model flags out of range");
    if (c.sr_mask != m68ec020_cpu::ec020_sr_mask) return refuse(error, error_size, "status register mask out of range");
    // The flags are stored as weights, not as 0 or 1: S is 0 or 4 and M is 0 or 2, so a value of 1
    // is refused.
    if (c.flag_s != 0 && c.flag_s != 4) return refuse(error, error_size, "supervisor flag out of range");
    if (c.flag_m != 0 && c.flag_m != 2) return refuse(error, error_size, "master flag out of range");
    if (c.flag_t1 != 0 && c.flag_t1 != 0x8000) return refuse(error, error_size, "trace flag T1 out of range");
    if (c.flag_t0 != 0 && c.flag_t0 != 0x4000) return refuse(error, error_size, "trace flag T0 out of range");
    if (!is_level(c.int_mask) || !is_level(c.irq_level)) return refuse(error, error_size, "interrupt level out of range");
    if (c.stop_state > 1) return refuse(error, error_size, "stop state out of range");
    if (c.run_mode > 2) return refuse(error, error_size, "run mode out of range");
    if (c.sfc > 7 || c.dfc > 7) return refuse(error, error_size, "function code register out of range");
    if (c.save_regs_for_restart > 1 || c.restart_pending > 1 || c.nmi_pending > 1 || c.address_error_pending > 1)
        return refuse(error, error_size, "flag out of range");
    // Only the T1 and T0 bits (0x8000 and 0x4000) may be set, in any combination.
    if (c.trace_pending & ~0xC000u) return refuse(error, error_size, "pending trace out of range");
    if (c.access_size > 2 || c.access_read > 1) return refuse(error, error_size, "access latch out of range");
    for (uint8_t v : c.icache_valid)
        if (v > 1) return refuse(error, error_size, "instruction cache valid flag out of range");
    // The cycle constants are the model's, not state: the execute loop ends a slice
    // only because every instruction costs at least what they make it cost.
    const int32_t extras[] = {c.extra_bcc_b_not_taken, c.extra_bcc_w_not_taken, c.extra_dbcc_taken,
                              c.extra_dbcc_expired,    c.extra_scc_true,        c.extra_movem_w,
                              c.extra_movem_l,         c.extra_shift};
    // Values are compared by position, so the list above must keep the order of
    // ec020_cycle_adjustments, and the 8 must follow its length.
    for (size_t i = 0; i < 8; i++)
        if (extras[i] != m68ec020_cpu::ec020_cycle_adjustments[i])
            return refuse(error, error_size, "cycle adjustment is not the 68EC020's");
    if (c.reset_insn_cycles != m68ec020_cpu::ec020_reset_insn_cycles)
        return refuse(error, error_size, "RESET instruction cycles are not the 68EC020's");
    // This one is a range rather than a fixed value: 0 and 255 pass, -1 and 256 do not.
    if (c.reset_cycles < 0 || c.reset_cycles > 255) return refuse(error, error_size, "reset cycles out of range");
    return true;
}
