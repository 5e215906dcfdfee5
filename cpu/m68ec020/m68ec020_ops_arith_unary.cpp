// NEG, NEGX, EXT and EXTB.
#include "cpu/m68ec020/m68ec020_arith.h"

namespace {

using namespace arith_detail;

// NEG <ea>: 0 - operand, read-modify-write at one address.
template <unsigned Size, ea_mode M>
struct neg {
    static void run(m68ec020_cpu& c) {
        const auto d = ea<M, Size>::locate(c);
        const alu_result r = alu_sub<Size>(d.read(c), 0);
        d.write(c, r.value);
        apply_xnzvc(c, r);
    }
};

// NEGX <ea>: 0 - operand - X; Z only ever cleared, so a chain of NEGX over a
// multi-precision value leaves Z set only when every part is zero.
template <unsigned Size, ea_mode M>
struct negx {
    static void run(m68ec020_cpu& c) {
        const auto d = ea<M, Size>::locate(c);
        const alu_result r = alu_sub<Size>(d.read(c), 0, x_bit(c));
        d.write(c, r.value);
        apply_xnzvc_extended(c, r);
    }
};

// EXT.w, EXT.l, EXTB.l: the sign of the From-byte value spread over To bytes;
// EXT.w leaves bits 31-16 alone.
template <unsigned From, unsigned To>
struct ext {
    static void run(m68ec020_cpu& c) {
        const unsigned n = c.ir & 7;
        const u32 r = sign_extend<From>(c.regs[n]) & op_size<To>::mask;
        write_dreg<To>(c, n, r);
        apply_nzvc(c, alu_logic<To>(r));
    }
};

template <template <unsigned, ea_mode> class H, unsigned Size>
struct sized {
    template <ea_mode M>
    using at = H<Size, M>;
};

template <unsigned Size>
void add_rows_of_size(m68ec020_row_sink& rows) {
    const u16 sz = size_bits<Size>;
    if constexpr (Size == 1) {
        add_ea_rows<sized<neg, Size>::template at, data_alterable_b>(rows, static_cast<u16>(0x4400 | sz),
                                                                     op_name<Size>("neg", "%"));
        add_ea_rows<sized<negx, Size>::template at, data_alterable_b>(rows, static_cast<u16>(0x4000 | sz),
                                                                      op_name<Size>("negx", "%"));
    } else {
        add_ea_rows<sized<neg, Size>::template at, data_alterable_wl>(rows, static_cast<u16>(0x4400 | sz),
                                                                      op_name<Size>("neg", "%"));
        add_ea_rows<sized<negx, Size>::template at, data_alterable_wl>(rows, static_cast<u16>(0x4000 | sz),
                                                                       op_name<Size>("negx", "%"));
    }
}

}  // namespace

void m68ec020_rows_arith_unary(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::arith);
    add_rows_of_size<1>(rows);
    add_rows_of_size<2>(rows);
    add_rows_of_size<4>(rows);
    rows.add(0x4880, 0xFFF8, 4, handler_of<&ext<1, 2>::run>(), "op_ext_w");
    rows.add(0x48C0, 0xFFF8, 4, handler_of<&ext<2, 4>::run>(), "op_ext_l");
    rows.add(0x49C0, 0xFFF8, 4, handler_of<&ext<1, 4>::run>(), "op_extb_l");
}
