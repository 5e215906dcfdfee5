#pragma once
// MOVE and MOVEA: one handler per size, source mode and destination mode, and
// the rows for them, generated from the cost tables below. The three sizes are
// instantiated in separate files (m68ec020_ops_move_b/_w/_l.cpp) to keep each
// translation unit small.
#include "cpu/m68ec020/m68ec020_ops.h"

#include <string>

namespace move_detail {

using u32 = std::uint32_t;

// A PC-relative source comes from program space; the access latch keeps the
// extension-word fetch that preceded it.
template <ea_mode M, unsigned Size>
inline u32 read_source(m68ec020_cpu& c, const ea<M, Size>& src) {
    if constexpr (ea_is_program(M)) {
        if constexpr (Size == 1) return c.read_program_8(src.where);
        else if constexpr (Size == 2) return c.read_program_16_any(src.where);
        else return c.read_program_32(src.where);
    } else {
        return src.read(c);
    }
}

// Everything of the source (extension words, register step, read) happens
// before anything of the destination, so a register source is read before a
// destination step on the same register, and a destination step on the same
// register starts from the value the source step left.
template <unsigned Size, ea_mode S, ea_mode D>
struct move_op {
    static void run(m68ec020_cpu& c) {
        const auto src = ea<S, Size>::locate(c);
        const u32 v = read_source(c, src);
        if constexpr (Size == 4 && D == ea_mode::dec) {
            // A long pushed through -(An) goes out as two words, low word first.
            const u32 a = ea<D, 4, 9>::address(c);
            write_data<2>(c, a + 2, v & 0xFFFF);
            write_data<2>(c, a, v >> 16);
        } else {
            ea<D, Size, 9>::locate(c).write(c, v);
        }
        apply_nzvc(c, alu_logic<Size>(v));
    }
};

// MOVEA: word sources are sign-extended to the whole register; no flag changes.
template <unsigned Size, ea_mode S>
struct movea_op {
    static void run(m68ec020_cpu& c) {
        const auto src = ea<S, Size>::locate(c);
        const u32 v = read_source(c, src);
        c.areg(c.ir >> 9) = sign_extend<Size>(v);
    }
};

// Base cycles: a source part plus a destination part; only the immediate
// source costs more for a long.
struct move_side {
    ea_mode mode;
    std::uint8_t cycles;
};

constexpr move_side sources_wl[] = {
    {ea_mode::d, 2},    {ea_mode::a, 2},    {ea_mode::ind, 6},    {ea_mode::inc, 6},
    {ea_mode::dec, 7},  {ea_mode::disp, 7}, {ea_mode::idx, 9},    {ea_mode::absw, 6},
    {ea_mode::absl, 6}, {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9}, {ea_mode::imm, 4},
};
constexpr move_side sources_b[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 6},  {ea_mode::inc, 6},    {ea_mode::dec, 7},
    {ea_mode::inc7, 6}, {ea_mode::dec7, 7}, {ea_mode::disp, 7},   {ea_mode::idx, 9},
    {ea_mode::absw, 6}, {ea_mode::absl, 6}, {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9},
    {ea_mode::imm, 4},
};
constexpr move_side destinations_wl[] = {
    {ea_mode::d, 0},    {ea_mode::ind, 2},  {ea_mode::inc, 2},  {ea_mode::dec, 3},
    {ea_mode::disp, 3}, {ea_mode::idx, 5},  {ea_mode::absw, 2}, {ea_mode::absl, 4},
};
constexpr move_side destinations_b[] = {
    {ea_mode::d, 0},    {ea_mode::ind, 2},  {ea_mode::inc, 2},  {ea_mode::dec, 3},
    {ea_mode::inc7, 2}, {ea_mode::dec7, 3}, {ea_mode::disp, 3}, {ea_mode::idx, 5},
    {ea_mode::absw, 2}, {ea_mode::absl, 4},
};

// Opcode bits 13-12 by size.
template <unsigned Size>
constexpr std::uint16_t size_bits = Size == 1 ? 0x1000 : (Size == 2 ? 0x3000 : 0x2000);

template <unsigned Size>
constexpr std::uint8_t source_cycles(const move_side& s) {
    return static_cast<std::uint8_t>(s.mode == ea_mode::imm && Size == 4 ? 6 : s.cycles);
}

// One row per (source, destination) pair of the two tables.
template <unsigned Size, const auto& Sources, const auto& Destinations>
void add_move_rows(m68ec020_row_sink& rows) {
    constexpr std::size_t ns = std::size(Sources);
    constexpr std::size_t nd = std::size(Destinations);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                constexpr move_side s = Sources[I / nd];
                constexpr move_side d = Destinations[I % nd];
                const ea_field_bits sf = ea_field(s.mode);
                const ea_field_bits df = ea_field_dest(d.mode);
                rows.add(static_cast<std::uint16_t>(size_bits<Size> | sf.match | df.match),
                         static_cast<std::uint16_t>(0xF000 | sf.mask | df.mask),
                         static_cast<std::uint8_t>(source_cycles<Size>(s) + d.cycles),
                         handler_of<&move_op<Size, s.mode, d.mode>::run>(),
                         std::string("op_move_") + op_size<Size>::token + "_" + ea_token(s.mode) + "_" +
                             ea_token(d.mode));
            }(),
            ...);
    }(std::make_index_sequence<ns * nd>{});
}

template <unsigned Size>
void add_movea_rows(m68ec020_row_sink& rows) {
    static_assert(Size != 1, "there is no byte MOVEA");
    constexpr std::size_t ns = std::size(sources_wl);
    const ea_field_bits df = ea_field_dest(ea_mode::a);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((rows.add(static_cast<std::uint16_t>(size_bits<Size> | ea_field(sources_wl[I].mode).match | df.match),
                   static_cast<std::uint16_t>(0xF000 | ea_field(sources_wl[I].mode).mask | df.mask),
                   source_cycles<Size>(sources_wl[I]), handler_of<&movea_op<Size, sources_wl[I].mode>::run>(),
                   std::string("op_movea_") + op_size<Size>::token + "_" + ea_token(sources_wl[I].mode) + "_a")),
         ...);
    }(std::make_index_sequence<ns>{});
}

}  // namespace move_detail
