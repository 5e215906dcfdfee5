// NOT in every size and addressing mode, and TAS.
#include "cpu/m68ec020/m68ec020_logic.h"

namespace {

using namespace logic_detail;

// NOT <ea>: the complement, read-modify-write at one address.
template <unsigned Size, ea_mode M>
struct not_op {
    static void run(m68ec020_cpu& c) {
        const auto d = ea<M, Size>::locate(c);
        const alu_result r = alu_logic<Size>(~d.read(c));
        apply_nzvc(c, r);
        d.write(c, r.value);
    }
};

// TAS <ea>: flags from the byte as it was, then the byte with bit 7 set. On
// memory this is an ordinary read and an ordinary write (this bus has no
// indivisible cycle), and the write happens even when bit 7 was already set.
template <ea_mode M>
struct tas_op {
    static void run(m68ec020_cpu& c) {
        const auto d = ea<M, 1>::locate(c);
        const u32 v = d.read(c);
        apply_nzvc(c, alu_logic<1>(v));
        d.write(c, v | 0x80);
    }
};

template <unsigned Size>
struct not_of {
    template <ea_mode M>
    using at = not_op<Size, M>;
};

constexpr ea_cost tas_modes[] = {
    {ea_mode::d, 4},     {ea_mode::ind, 16},  {ea_mode::inc, 16},  {ea_mode::inc7, 16}, {ea_mode::dec, 17},
    {ea_mode::dec7, 17}, {ea_mode::disp, 17}, {ea_mode::idx, 19},  {ea_mode::absw, 16}, {ea_mode::absl, 16},
};

}  // namespace

void m68ec020_rows_logic_misc(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::logical);
    add_ea_rows<not_of<1>::at, data_alterable_b>(rows, 0x4600, "op_not_b_%");
    add_ea_rows<not_of<2>::at, data_alterable_wl>(rows, 0x4640, "op_not_w_%");
    add_ea_rows<not_of<4>::at, data_alterable_wl>(rows, 0x4680, "op_not_l_%");
    add_ea_rows<tas_op, tas_modes>(rows, 0x4AC0, "op_tas_b_%");
}
