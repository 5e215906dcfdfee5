// DIVU.W, DIVS.W and the long divides DIVU.L/DIVS.L (32- or 64-bit dividend).
//
// The host never divides a signed number: a signed divide works on the
// magnitudes as unsigned 64-bit values and puts the signs back afterwards, so
// 0x80000000 / -1 and -2^63 / -1 (which trap or are undefined on the host)
// come out as ordinary quotients that the range check then calls an overflow.
// A zero divisor is refused before anything is divided.
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr u32 vector_zero_divide = 5;

struct quotient {
    bool overflow;
    u32 q;  // the quotient, cut to 32 bits (valid without overflow)
    u32 r;  // the remainder, with the sign of the dividend
};

// Unsigned: dividend / divisor (divisor not 0); the quotient must not exceed max.
inline quotient divide_unsigned(u64 dividend, u64 divisor, u64 max) {
    const u64 q = dividend / divisor;
    if (q > max) return {true, 0, 0};
    return {false, static_cast<u32>(q), static_cast<u32>(dividend % divisor)};
}

// Signed, truncating toward zero: dividend and divisor are two's-complement
// 64-bit patterns (divisor not 0); the quotient must lie in -2^(bits-1) ..
// 2^(bits-1) - 1.
inline quotient divide_signed(u64 dividend, u64 divisor, unsigned bits) {
    const bool dividend_negative = dividend >> 63;
    const bool divisor_negative = divisor >> 63;
    const u64 n = dividend_negative ? 0 - dividend : dividend;  // 2^63 stays representable
    const u64 d = divisor_negative ? 0 - divisor : divisor;
    const u64 q = n / d;
    const u64 r = n % d;
    const bool negative = dividend_negative != divisor_negative;
    const u64 limit = u64{1} << (bits - 1);  // bits is 16 or 32
    if (negative ? q > limit : q >= limit) return {true, 0, 0};
    const u64 sq = negative ? 0 - q : q;
    const u64 sr = dividend_negative ? 0 - r : r;
    return {false, static_cast<u32>(sq), static_cast<u32>(sr)};
}

inline u64 widen_signed(u32 v) {
    return static_cast<u64>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
}

// DIVU.W / DIVS.W <ea>,Dn: 32-bit Dn by the source word; remainder in the upper
// word, quotient in the lower.
template <bool Signed, ea_mode M>
struct div_w {
    static void run(m68ec020_cpu& c) {
        const u32 src = ea<M, 2>::locate(c).read(c);
        if (src == 0) {
            c.trap_exception(vector_zero_divide);
            return;
        }
        u32& dn = c.regs[(c.ir >> 9) & 7];
        c.flag_c = 0;
        const quotient r = Signed ? divide_signed(widen_signed(dn), widen_signed(sign_extend<2>(src)), 16)
                                  : divide_unsigned(dn, src, 0xFFFF);
        if (r.overflow) {
            c.flag_v = 0x80;
            return;
        }
        dn = (r.r << 16) | (r.q & 0xFFFF);
        c.flag_n = (r.q >> 8) & 0x80;
        c.flag_nz = r.q & 0xFFFF;
        c.flag_v = 0;
    }
};

// DIVU.L / DIVS.L <ea>,Dq, <ea>,Dr:Dq (64-bit dividend) and DIVUL/DIVSL
// <ea>,Dr:Dq (32-bit dividend with remainder): one extension word, fetched
// before any extension word of the divisor.
template <ea_mode M>
struct div_l {
    static void run(m68ec020_cpu& c) {
        const u32 ext = c.fetch_imm_16();
        const u32 divisor = ea<M, 4>::locate(c).read(c);
        if (divisor == 0) {
            c.trap_exception(vector_zero_divide);
            return;
        }
        const unsigned dq = (ext >> 12) & 7;
        const unsigned dr = ext & 7;
        const bool is_signed = ext & 0x0800;
        const bool wide = ext & 0x0400;
        quotient r;
        if (is_signed) {
            const u64 dividend = wide ? (u64{c.regs[dr]} << 32) | c.regs[dq] : widen_signed(c.regs[dq]);
            r = divide_signed(dividend, widen_signed(divisor), 32);
        } else {
            const u64 dividend = wide ? (u64{c.regs[dr]} << 32) | c.regs[dq] : u64{c.regs[dq]};
            r = divide_unsigned(dividend, divisor, 0xFFFFFFFFu);
        }
        c.flag_c = 0;
        if (r.overflow) {
            c.flag_v = 0x80;
            return;
        }
        // Remainder first: with Dr == Dq the register keeps the quotient.
        c.regs[dr] = r.r;
        c.regs[dq] = r.q;
        c.flag_n = (r.q >> 24) & 0x80;
        c.flag_nz = r.q;
        c.flag_v = 0;
    }
};

template <bool Signed>
struct div_w_of {
    template <ea_mode M>
    using handler = div_w<Signed, M>;
};

constexpr ea_cost divu_w_modes[] = {
    {ea_mode::d, 44},    {ea_mode::ind, 48},  {ea_mode::inc, 48},    {ea_mode::dec, 49},
    {ea_mode::disp, 49}, {ea_mode::idx, 51},  {ea_mode::absw, 48},   {ea_mode::absl, 48},
    {ea_mode::pcdisp, 49}, {ea_mode::pcidx, 51}, {ea_mode::imm, 46},
};
constexpr ea_cost divs_w_modes[] = {
    {ea_mode::d, 56},    {ea_mode::ind, 60},  {ea_mode::inc, 60},    {ea_mode::dec, 61},
    {ea_mode::disp, 61}, {ea_mode::idx, 63},  {ea_mode::absw, 60},   {ea_mode::absl, 60},
    {ea_mode::pcdisp, 61}, {ea_mode::pcidx, 63}, {ea_mode::imm, 58},
};
constexpr ea_cost div_l_modes[] = {
    {ea_mode::d, 84},    {ea_mode::ind, 88},  {ea_mode::inc, 88},    {ea_mode::dec, 89},
    {ea_mode::disp, 89}, {ea_mode::idx, 91},  {ea_mode::absw, 88},   {ea_mode::absl, 88},
    {ea_mode::pcdisp, 89}, {ea_mode::pcidx, 91}, {ea_mode::imm, 88},
};

}  // namespace

void m68ec020_rows_muldiv_div(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::muldiv);
    add_ea_rows<div_w_of<false>::handler, divu_w_modes>(rows, 0x80C0, "op_divu_w_%", 0xF1C0);
    add_ea_rows<div_w_of<true>::handler, divs_w_modes>(rows, 0x81C0, "op_divs_w_%", 0xF1C0);
    add_ea_rows<div_l, div_l_modes>(rows, 0x4C40, "op_divl_l_%");
}
