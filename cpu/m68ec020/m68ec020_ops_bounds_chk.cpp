// CHK (register against an upper bound) and CHK2/CMP2 (register against a
// pair of bounds in memory). CHK and CHK2 take the CHK exception when the
// value is out of range; CMP2 only sets the flags. X never changes.
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

using u32 = std::uint32_t;
using i32 = std::int32_t;

constexpr u32 vector_chk = 6;

inline i32 as_signed(u32 v) { return static_cast<i32>(v); }

// CHK.W / CHK.L <ea>,Dn: Z, V and C are set whatever the outcome; N only
// when the exception is taken (1: below zero, 0: above the bound).
template <unsigned Size, ea_mode M>
struct chk {
    static void run(m68ec020_cpu& c) {
        const u32 bound = sign_extend<Size>(ea<M, Size>::locate(c).read(c));
        const u32 value = sign_extend<Size>(c.regs[(c.ir >> 9) & 7]);
        c.flag_nz = value;
        c.flag_v = 0;
        c.flag_c = 0;
        if (as_signed(value) < 0) {
            c.flag_n = 0x80;
            c.trap_exception(vector_chk);
        } else if (as_signed(value) > as_signed(bound)) {
            c.flag_n = 0;
            c.trap_exception(vector_chk);
        }
    }
};

// CHK2 / CMP2 <ea>,Rn: the lower bound at the address, the upper bound right
// after it. Byte and word bounds are signed when the lower bound's top bit is
// set (a data register's value is then sign-extended too); long bounds are
// compared signed when the lower bound is negative, unsigned otherwise.
template <unsigned Size, ea_mode M>
struct chk2 {
    static u32 read_bound(m68ec020_cpu& c, u32 address) {
        if constexpr (ea_is_program(M)) return read_program<Size>(c, address);
        else return read_data<Size>(c, address);
    }

    static void run(m68ec020_cpu& c) {
        const u32 ext = c.fetch_imm_16();
        const unsigned rn = (ext >> 12) & 15;
        const bool is_address = rn >= 8;
        u32 value = is_address ? c.regs[rn] : (c.regs[rn] & op_size<Size>::mask);
        const u32 address = ea<M, Size>::address(c);
        u32 lower = read_bound(c, address);
        u32 upper = read_bound(c, address + Size);
        bool below, above;
        if constexpr (Size == 4) {
            if (lower & 0x80000000u) {
                below = as_signed(value) < as_signed(lower);
                above = as_signed(value) > as_signed(upper);
            } else {
                below = value < lower;
                above = value > upper;
            }
        } else {
            if (lower & (op_size<Size>::mask ^ (op_size<Size>::mask >> 1))) {
                lower = sign_extend<Size>(lower);
                upper = sign_extend<Size>(upper);
                if (!is_address) value = sign_extend<Size>(value);
            }
            below = as_signed(value) < as_signed(lower);
            above = as_signed(value) > as_signed(upper);
        }
        const bool out = below || above;
        c.flag_c = out ? 0x100 : 0;
        c.flag_nz = (value == lower || value == upper) ? 0 : 1;
        if (out && (ext & 0x0800)) c.trap_exception(vector_chk);
    }
};

template <unsigned Size>
struct chk_of {
    template <ea_mode M>
    using handler = chk<Size, M>;
};
template <unsigned Size>
struct chk2_of {
    template <ea_mode M>
    using handler = chk2<Size, M>;
};

constexpr ea_cost chk_w_modes[] = {
    {ea_mode::d, 8},     {ea_mode::ind, 12},  {ea_mode::inc, 12},    {ea_mode::dec, 13},
    {ea_mode::disp, 13}, {ea_mode::idx, 15},  {ea_mode::absw, 12},   {ea_mode::absl, 12},
    {ea_mode::pcdisp, 13}, {ea_mode::pcidx, 15}, {ea_mode::imm, 10},
};
constexpr ea_cost chk_l_modes[] = {
    {ea_mode::d, 8},     {ea_mode::ind, 12},  {ea_mode::inc, 12},    {ea_mode::dec, 13},
    {ea_mode::disp, 13}, {ea_mode::idx, 15},  {ea_mode::absw, 12},   {ea_mode::absl, 12},
    {ea_mode::pcdisp, 13}, {ea_mode::pcidx, 15}, {ea_mode::imm, 12},
};
constexpr ea_cost chk2_modes[] = {
    {ea_mode::ind, 22},    {ea_mode::disp, 23},  {ea_mode::idx, 25},   {ea_mode::absw, 22},
    {ea_mode::absl, 22},   {ea_mode::pcdisp, 23}, {ea_mode::pcidx, 23},
};

}  // namespace

void m68ec020_rows_bounds_chk(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::bounds);
    add_ea_rows<chk_of<2>::handler, chk_w_modes>(rows, 0x4180, "op_chk_w_%", 0xF1C0);
    add_ea_rows<chk_of<4>::handler, chk_l_modes>(rows, 0x4100, "op_chk_l_%", 0xF1C0);
    add_ea_rows<chk2_of<1>::handler, chk2_modes>(rows, 0x00C0, "op_chk2_b_%");
    add_ea_rows<chk2_of<2>::handler, chk2_modes>(rows, 0x02C0, "op_chk2_w_%");
    add_ea_rows<chk2_of<4>::handler, chk2_modes>(rows, 0x04C0, "op_chk2_l_%");
}
