#pragma once
// Addressing modes as compile-time parameters: each handler is instantiated for
// one mode per operand, so no mode is decoded at run time.
//
//   auto src = ea<M, 2>::locate(cpu);     // address arithmetic, (An)+/-(An) steps,
//   u32 v = src.read(cpu);                // extension words fetched in stream order
//   auto dst = ea<ea_mode::d, 2, 9>::locate(cpu);   // register field in bits 11-9
//   dst.write(cpu, v);                    // Dn byte/word writes keep the upper bits
//
// Sizes are in bytes (1, 2, 4). The register field is at bit Shift of ir (0 for
// the usual bits 2-0, 9 for bits 11-9). Memory operands go through the data
// accessors with the data function code in the access latch; PC-relative
// sources come from program space; #imm is fetched by locate.

#include "cpu/m68ec020/m68ec020.h"

#include <cstdint>

enum class ea_mode : std::uint8_t {
    d, a, ind, inc, dec, inc7, dec7, disp, idx, absw, absl, pcdisp, pcidx, imm
};

// Assembler-order name token of each mode (handler names).
constexpr const char* ea_token(ea_mode m) {
    switch (m) {
    case ea_mode::d: return "d";
    case ea_mode::a: return "a";
    case ea_mode::ind: return "ind";
    case ea_mode::inc: return "inc";
    case ea_mode::dec: return "dec";
    case ea_mode::inc7: return "inc7";
    case ea_mode::dec7: return "dec7";
    case ea_mode::disp: return "disp";
    case ea_mode::idx: return "idx";
    case ea_mode::absw: return "absw";
    case ea_mode::absl: return "absl";
    case ea_mode::pcdisp: return "pcdisp";
    case ea_mode::pcidx: return "pcidx";
    case ea_mode::imm: return "imm";
    }
    return "?";
}

// The 6-bit field (mode bits 5-3, register bits 2-0) and the field bits a row
// tests: register modes leave bits 2-0 open, the others name one field value.
struct ea_field_bits {
    std::uint16_t match;
    std::uint16_t mask;
};
constexpr ea_field_bits ea_field(ea_mode m) {
    switch (m) {
    case ea_mode::d: return {0x00, 0x38};
    case ea_mode::a: return {0x08, 0x38};
    case ea_mode::ind: return {0x10, 0x38};
    case ea_mode::inc: return {0x18, 0x38};
    case ea_mode::dec: return {0x20, 0x38};
    case ea_mode::inc7: return {0x1F, 0x3F};
    case ea_mode::dec7: return {0x27, 0x3F};
    case ea_mode::disp: return {0x28, 0x38};
    case ea_mode::idx: return {0x30, 0x38};
    case ea_mode::absw: return {0x38, 0x3F};
    case ea_mode::absl: return {0x39, 0x3F};
    case ea_mode::pcdisp: return {0x3A, 0x3F};
    case ea_mode::pcidx: return {0x3B, 0x3F};
    case ea_mode::imm: return {0x3C, 0x3F};
    }
    return {0, 0};
}
// The same field in the destination position of MOVE (register bits 11-9, mode bits 8-6).
constexpr ea_field_bits ea_field_dest(ea_mode m) {
    const ea_field_bits f = ea_field(m);
    const auto swap = [](unsigned v) { return static_cast<std::uint16_t>(((v & 7) << 9) | (((v >> 3) & 7) << 6)); };
    return {swap(f.match), swap(f.mask)};
}

constexpr bool ea_is_register(ea_mode m) { return m == ea_mode::d || m == ea_mode::a; }
constexpr bool ea_is_memory(ea_mode m) { return !ea_is_register(m) && m != ea_mode::imm; }
constexpr bool ea_is_program(ea_mode m) { return m == ea_mode::pcdisp || m == ea_mode::pcidx; }

// Size traits: the value mask and the shift that brings the sign to bit 7 (the
// flag encoding of the N and V words, and the carry to bit 8 of C and X).
template <unsigned Size>
struct op_size {
    static_assert(Size == 1 || Size == 2 || Size == 4);
    static constexpr std::uint32_t mask = Size == 1 ? 0xFFu : (Size == 2 ? 0xFFFFu : 0xFFFFFFFFu);
    static constexpr unsigned flag_shift = Size == 1 ? 0 : (Size == 2 ? 8 : 24);
    static constexpr std::uint32_t latch_size = Size == 1 ? 1 : (Size == 2 ? 2 : 0);
    static constexpr const char* token = Size == 1 ? "b" : (Size == 2 ? "w" : "l");
};

template <unsigned Size>
inline std::uint32_t sign_extend(std::uint32_t v) {
    if constexpr (Size == 1) return static_cast<std::uint32_t>(static_cast<std::int8_t>(v & 0xFF));
    else if constexpr (Size == 2) return static_cast<std::uint32_t>(static_cast<std::int16_t>(v & 0xFFFF));
    else return v;
}

// Data-space operand access with the latch set (function code S | 1).
template <unsigned Size>
M68EC020_INLINE std::uint32_t read_data(m68ec020_cpu& c, std::uint32_t address) {
    c.latch(c.data_fc(), 1, op_size<Size>::latch_size);
    if constexpr (Size == 1) return c.read_8(address);
    else if constexpr (Size == 2) return c.read_16(address);
    else return c.read_32(address);
}
template <unsigned Size>
M68EC020_INLINE void write_data(m68ec020_cpu& c, std::uint32_t address, std::uint32_t value) {
    c.latch(c.data_fc(), 0, op_size<Size>::latch_size);
    if constexpr (Size == 1) c.write_8(address, value);
    else if constexpr (Size == 2) c.write_16(address, value);
    else c.write_32(address, value);
}
// Program-space operand read (PC-relative sources).
template <unsigned Size>
M68EC020_INLINE std::uint32_t read_program(m68ec020_cpu& c, std::uint32_t address) {
    c.latch(c.program_fc(), 1, op_size<Size>::latch_size);
    if constexpr (Size == 1) return c.read_program_8(address);
    else if constexpr (Size == 2) return c.read_program_16_any(address);
    else return c.read_program_32(address);
}

// Writes the low Size bytes of value into a data register, keeping the rest.
template <unsigned Size>
inline void write_dreg(m68ec020_cpu& c, unsigned n, std::uint32_t value) {
    constexpr std::uint32_t m = op_size<Size>::mask;
    std::uint32_t& r = c.regs[n & 7];
    r = (r & ~m) | (value & m);
}

template <ea_mode M, unsigned Size, unsigned Shift = 0>
struct ea {
    static_assert(Size == 1 || Size == 2 || Size == 4);
    static_assert(!((M == ea_mode::inc7 || M == ea_mode::dec7) && Size != 1), "inc7/dec7 are byte forms");
    using u32 = std::uint32_t;
    static constexpr ea_mode mode = M;
    static constexpr unsigned size = Size;

    // Register number (modes d and a: 0-15 into regs), address, or the immediate value.
    u32 where;

    static unsigned reg_field(const m68ec020_cpu& c) { return (c.ir >> Shift) & 7; }

    // The effective address of a memory mode, with the mode's side effects.
    M68EC020_INLINE static u32 address(m68ec020_cpu& c) {
        static_assert(ea_is_memory(M), "no address for register or immediate operands");
        if constexpr (M == ea_mode::ind) return c.regs[8 + reg_field(c)];
        else if constexpr (M == ea_mode::inc) {
            u32& an = c.regs[8 + reg_field(c)];
            const u32 a = an;
            an += Size;
            return a;
        } else if constexpr (M == ea_mode::inc7) {
            const u32 a = c.regs[15];
            c.regs[15] += 2;
            return a;
        } else if constexpr (M == ea_mode::dec) {
            u32& an = c.regs[8 + reg_field(c)];
            an -= Size;
            return an;
        } else if constexpr (M == ea_mode::dec7) {
            c.regs[15] -= 2;
            return c.regs[15];
        } else if constexpr (M == ea_mode::disp) {
            const u32 base = c.regs[8 + reg_field(c)];
            return base + sign_extend<2>(c.fetch_imm_16());
        } else if constexpr (M == ea_mode::idx) {
            return c.ea_index(c.regs[8 + reg_field(c)]);
        } else if constexpr (M == ea_mode::absw) {
            return sign_extend<2>(c.fetch_imm_16());
        } else if constexpr (M == ea_mode::absl) {
            return c.fetch_imm_32();
        } else if constexpr (M == ea_mode::pcdisp) {
            const u32 base = c.pc;
            return base + sign_extend<2>(c.fetch_imm_16());
        } else {
            const u32 base = c.pc;
            return c.ea_index(base);
        }
    }

    M68EC020_INLINE static ea locate(m68ec020_cpu& c) {
        if constexpr (M == ea_mode::d) return {reg_field(c)};
        else if constexpr (M == ea_mode::a) return {8 + reg_field(c)};
        else if constexpr (M == ea_mode::imm) {
            if constexpr (Size == 4) return {c.fetch_imm_32()};
            else return {c.fetch_imm_16() & op_size<Size>::mask};
        } else return {address(c)};
    }

    // The operand, zero-extended from Size bytes.
    M68EC020_INLINE u32 read(m68ec020_cpu& c) const {
        if constexpr (M == ea_mode::d || M == ea_mode::a) return c.regs[where] & op_size<Size>::mask;
        else if constexpr (M == ea_mode::imm) return where;
        else if constexpr (ea_is_program(M)) return read_program<Size>(c, where);
        else return read_data<Size>(c, where);
    }

    // Dn: only the low Size bytes change. An: the whole register takes value
    // (sign-extend word sources first where the instruction says so).
    M68EC020_INLINE void write(m68ec020_cpu& c, u32 value) const {
        static_assert(M != ea_mode::imm && !ea_is_program(M), "not a writable operand");
        if constexpr (M == ea_mode::d) write_dreg<Size>(c, where, value);
        else if constexpr (M == ea_mode::a) c.regs[where] = value;
        else write_data<Size>(c, where, value);
    }
};
