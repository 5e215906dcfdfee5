// MOVEM (register lists to and from memory) and MOVEP (a data register to and
// from every other byte, for 8-bit peripherals).
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

using u32 = std::uint32_t;
using i32 = std::int32_t;

template <unsigned Size>
void charge_registers(m68ec020_cpu& c, unsigned count) {
    const i32 per = Size == 2 ? c.extra_movem_w : c.extra_movem_l;
    c.cycles -= static_cast<i32>(count) * per;
}

// Registers to memory. The mask word comes first, then the mode's extension
// words. -(An) walks the mask in reverse (bit 0 is A7) at descending
// addresses, stores longs as two words (low word first) and writes An back
// only at the end, so An in the list is stored with its value from before.
template <unsigned Size, ea_mode M>
struct movem_to_memory {
    static void run(m68ec020_cpu& c) {
        const u32 list = c.fetch_imm_16();
        unsigned count = 0;
        if constexpr (M == ea_mode::dec) {
            u32& an = c.areg(c.ir);
            u32 a = an;
            for (unsigned i = 0; i < 16; ++i) {
                if (!((list >> i) & 1)) continue;
                const u32 r = c.regs[15 - i];
                a -= Size;
                if constexpr (Size == 2) {
                    write_data<2>(c, a, r & 0xFFFF);
                } else {
                    write_data<2>(c, a + 2, r & 0xFFFF);
                    write_data<2>(c, a, r >> 16);
                }
                ++count;
            }
            an = a;
        } else {
            u32 a = ea<M, Size>::address(c);
            for (unsigned i = 0; i < 16; ++i) {
                if (!((list >> i) & 1)) continue;
                write_data<Size>(c, a, c.regs[i]);
                a += Size;
                ++count;
            }
        }
        charge_registers<Size>(c, count);
    }
};

// Memory to registers, in mask order D0 ... A7; words are sign-extended into
// data registers too. (An)+ writes the final address back last, over any value
// the list loaded into An; the other modes leave the base register alone.
template <unsigned Size, ea_mode M>
struct movem_to_registers {
    static u32 load(m68ec020_cpu& c, u32 a) {
        if constexpr (ea_is_program(M)) {
            if constexpr (Size == 2) return c.read_program_16_any(a);
            else return c.read_program_32(a);
        } else {
            return read_data<Size>(c, a);
        }
    }
    static void run(m68ec020_cpu& c) {
        const u32 list = c.fetch_imm_16();
        unsigned count = 0;
        u32 a;
        if constexpr (M == ea_mode::inc) a = c.areg(c.ir);
        else a = ea<M, Size>::address(c);
        for (unsigned i = 0; i < 16; ++i) {
            if (!((list >> i) & 1)) continue;
            c.regs[i] = sign_extend<Size>(load(c, a));
            a += Size;
            ++count;
        }
        if constexpr (M == ea_mode::inc) c.areg(c.ir) = a;
        charge_registers<Size>(c, count);
    }
};

template <unsigned Size>
struct movem_of {
    template <ea_mode M>
    using to_memory = movem_to_memory<Size, M>;
    template <ea_mode M>
    using to_registers = movem_to_registers<Size, M>;
};

constexpr ea_cost to_memory_modes[] = {
    {ea_mode::ind, 8}, {ea_mode::dec, 4}, {ea_mode::disp, 9}, {ea_mode::idx, 11}, {ea_mode::absw, 8}, {ea_mode::absl, 8},
};
constexpr ea_cost to_registers_modes[] = {
    {ea_mode::ind, 12},  {ea_mode::inc, 8},  {ea_mode::disp, 13},  {ea_mode::idx, 15},
    {ea_mode::absw, 12}, {ea_mode::absl, 12}, {ea_mode::pcdisp, 9}, {ea_mode::pcidx, 11},
};

// MOVEP: one byte access per byte, ascending addresses, most significant first.
template <unsigned Size>
void movep_to_register(m68ec020_cpu& c) {
    const u32 a = c.ea_disp();
    u32 v = 0;
    for (unsigned i = 0; i < Size; ++i) v = (v << 8) | read_data<1>(c, a + 2 * i);
    write_dreg<Size>(c, c.ir >> 9, v);
}

template <unsigned Size>
void movep_to_memory(m68ec020_cpu& c) {
    const u32 a = c.ea_disp();
    const u32 v = c.dreg(c.ir >> 9);
    for (unsigned i = 0; i < Size; ++i) write_data<1>(c, a + 2 * i, v >> (8 * (Size - 1 - i)));
}

}  // namespace

void m68ec020_rows_movem(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::moves);
    add_ea_rows<movem_of<2>::to_memory, to_memory_modes>(rows, 0x4880, "op_movem_w_regs_%");
    add_ea_rows<movem_of<4>::to_memory, to_memory_modes>(rows, 0x48C0, "op_movem_l_regs_%");
    add_ea_rows<movem_of<2>::to_registers, to_registers_modes>(rows, 0x4C80, "op_movem_w_%_regs");
    add_ea_rows<movem_of<4>::to_registers, to_registers_modes>(rows, 0x4CC0, "op_movem_l_%_regs");
    rows.add(0x0108, 0xF1F8, 12, handler_of<&movep_to_register<2>>(), "op_movep_w_disp_d");
    rows.add(0x0148, 0xF1F8, 18, handler_of<&movep_to_register<4>>(), "op_movep_l_disp_d");
    rows.add(0x0188, 0xF1F8, 11, handler_of<&movep_to_memory<2>>(), "op_movep_w_d_disp");
    rows.add(0x01C8, 0xF1F8, 17, handler_of<&movep_to_memory<4>>(), "op_movep_l_d_disp");
}
