// MULU.W, MULS.W and the long multiplies MULU.L/MULS.L (32- or 64-bit product).
// Every product is formed in one 64-bit operation on unsigned operands (the
// signed forms multiply sign-extended values, whose low bits are the same), so
// no operand values can overflow a host type. X never changes.
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// MULU.W / MULS.W <ea>,Dn: low word of Dn times the source word, 32-bit
// product into the whole of Dn.
template <bool Signed, ea_mode M>
struct mul_w {
    static void run(m68ec020_cpu& c) {
        const u32 src = ea<M, 2>::locate(c).read(c);
        u32& dn = c.regs[(c.ir >> 9) & 7];
        const u32 a = Signed ? sign_extend<2>(dn) : (dn & 0xFFFF);
        const u32 b = Signed ? sign_extend<2>(src) : src;
        const u32 product = a * b;  // unsigned: the low 32 bits of either product
        dn = product;
        c.flag_n = (product >> 24) & 0x80;
        c.flag_nz = product;
        c.flag_v = 0;
        c.flag_c = 0;
    }
};

// The 64-bit product of two longs, as unsigned or two's-complement numbers.
inline u64 product_64(u32 a, u32 b, bool is_signed) {
    if (!is_signed) return u64{a} * b;
    // Sign-extended to 64 bits, the wrapped unsigned product is the signed one.
    const u64 sa = static_cast<u64>(static_cast<std::int64_t>(static_cast<std::int32_t>(a)));
    const u64 sb = static_cast<u64>(static_cast<std::int64_t>(static_cast<std::int32_t>(b)));
    return sa * sb;
}

// MULU.L / MULS.L <ea>,Dl or <ea>,Dh:Dl: the extension word comes before any
// extension word of the source.
template <ea_mode M>
struct mul_l {
    static void run(m68ec020_cpu& c) {
        const u32 ext = c.fetch_imm_16();
        const u32 src = ea<M, 4>::locate(c).read(c);
        const unsigned dl = (ext >> 12) & 7;
        const unsigned dh = ext & 7;
        const bool is_signed = ext & 0x0800;
        const u64 p = product_64(src, c.regs[dl], is_signed);
        const u32 lo = static_cast<u32>(p);
        const u32 hi = static_cast<u32>(p >> 32);
        c.flag_c = 0;
        if (ext & 0x0400) {
            // Dh first: with Dh == Dl the register keeps the low long.
            c.regs[dh] = hi;
            c.regs[dl] = lo;
            c.flag_n = (hi >> 24) & 0x80;
            c.flag_nz = hi | lo;
            c.flag_v = 0;
        } else {
            c.regs[dl] = lo;
            c.flag_n = (lo >> 24) & 0x80;
            c.flag_nz = lo;
            const bool fits = is_signed ? hi == sign_extend_high(lo) : hi == 0;
            c.flag_v = fits ? 0 : 0x80;
        }
    }
    // The high long that a sign-extended low long would have.
    static u32 sign_extend_high(u32 lo) { return (lo & 0x80000000u) ? 0xFFFFFFFFu : 0; }
};

template <bool Signed>
struct mul_w_of {
    template <ea_mode M>
    using handler = mul_w<Signed, M>;
};

constexpr ea_cost mul_w_modes[] = {
    {ea_mode::d, 27},    {ea_mode::ind, 31},  {ea_mode::inc, 31},    {ea_mode::dec, 32},
    {ea_mode::disp, 32}, {ea_mode::idx, 34},  {ea_mode::absw, 31},   {ea_mode::absl, 31},
    {ea_mode::pcdisp, 32}, {ea_mode::pcidx, 34}, {ea_mode::imm, 29},
};
constexpr ea_cost mul_l_modes[] = {
    {ea_mode::d, 43},    {ea_mode::ind, 47},  {ea_mode::inc, 47},    {ea_mode::dec, 48},
    {ea_mode::disp, 48}, {ea_mode::idx, 50},  {ea_mode::absw, 47},   {ea_mode::absl, 47},
    {ea_mode::pcdisp, 48}, {ea_mode::pcidx, 50}, {ea_mode::imm, 47},
};

}  // namespace

void m68ec020_rows_muldiv_mul(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::muldiv);
    add_ea_rows<mul_w_of<false>::handler, mul_w_modes>(rows, 0xC0C0, "op_mulu_w_%", 0xF1C0);
    add_ea_rows<mul_w_of<true>::handler, mul_w_modes>(rows, 0xC1C0, "op_muls_w_%", 0xF1C0);
    add_ea_rows<mul_l, mul_l_modes>(rows, 0x4C00, "op_mull_l_%");
}
