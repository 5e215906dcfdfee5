// DIVU.W and DIVS.W <ea>,Dx: a 32-bit dividend in Dx divided by a 16-bit source, the
// quotient into the low word of Dx and the remainder into its high word.
//
// The divide is a restoring shift-and-subtract on the 16-bit ALU steps, run between
// the last operand access and the ending's prefetch with no access of its own: 16
// quotient steps counted down in prefetch_addr from opcode_constant + 1, whose cycles
// depend on the bits they form. A quotient that does not fit in 16 bits is an
// overflow (Dx kept, N and V set); the unsigned divide tests for it before the
// quotient steps, the signed one both before (on the dividend's magnitude) and after
// (on the quotient's sign). A zero divisor takes the divide-by-zero trap (vector 5)
// inside the state. The divide never divides on the host, so no operand can fault it.
#include "cpu/m68000/m68000_word_steps.h"
#include "cpu/m68000/m68000_arith_forms.h"
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_exception_steps.h"

namespace {

using namespace m68k_arith;

enum class divide_outcome { zero_divisor, overflow, quotient };

// test(w): alu_result := w, alu_flags := X with Z or N of w.
inline void test(m68000_device& c, uint16_t w) { c.alu_and_word(w, w); }
// The condition codes N, Z, V and C of sr take those of alu_flags.
inline void take_flags(m68000_device& c) { c.sr = uint16_t((c.sr & 0xFFF0) | (c.alu_flags & 0x0F)); }
// The counter of the quotient steps runs out when its low 6 bits are 0.
inline bool counter_out(const m68000_device& c) { return (c.prefetch_addr & 0x3F) == 0; }

// The quotient steps from the first shift on, as a closed form of their outcome when
// they run all 16 times (the counter at 15 after the first shift, as every ending's
// opcode constant leaves it): the quotient and remainder of the dividend x by d from
// host arithmetic (d is not 0, and x's high word is below d, so the quotient fits 16
// bits). The last step met the 17-bit partial remainder t:R = remainder + bit 0 of Q
// times d; the step forming bit j (15 down to 1) met (x >> j) - 2d (Q >> (j + 1)),
// and cost 4 when that reached 0x10000 (t = 1, only possible for d above 0x8000), 6
// for a 1 bit and 8 for a 0 bit.
struct quotient_run {
    uint16_t quotient;
    uint16_t last_r;
    bool last_t;
    int32_t cycles;
};
inline quotient_run quotient_steps(uint32_t x, uint16_t d) {
    const uint32_t q = x / d, rem = x % d;
    const uint32_t last = rem + (q & 1) * d;
    int32_t cycles = int32_t(90 + 2 * (15 - m68k_alu::bit_count16(q >> 1)));
    if (d > 0x8000) {
        for (int j = 15; j >= 1; j--)
            if ((x >> j) - 2u * d * (q >> (j + 1)) >= 0x10000) cycles -= 2;
    }
    return {uint16_t(q), uint16_t(last), last >= 0x10000, cycles};
}
// The members as the loop below leaves them when its counter runs out: the last
// step's R in addr_temp and its subtraction in the ALU and sr, bits 15 to 1 of the
// quotient in alu_temp, the counter at 0.
inline void leave_quotient_steps(m68000_device& c, const quotient_run& q, uint16_t d) {
    store_whole(c.addr_temp, (c.addr_temp & 0xFFFF0000u) | q.last_r);
    c.alu_sub_word(d, q.last_r);
    take_flags(c);
    c.alu_temp = uint16_t(q.quotient >> 1);
    c.prefetch_addr = 0;
    c.cycles -= q.cycles;
}

// The ending's first transfers on a zero divisor: pc and prefetch_addr back at the
// next instruction, whose address the trap stacks.
inline divide_outcome zero_divisor(m68000_device& c) {
    c.prefetch_addr -= 2;
    c.pc = c.prefetch_addr;
    return divide_outcome::zero_divisor;
}
// The overflow ending up to its prefetch: Dx is not written; N and V set.
inline divide_outcome overflow(m68000_device& c) {
    c.bus_addr = c.pc;
    c.ir = c.irc;
    c.prefetch_addr = c.pc + 2;
    latch_decode(c);
    c.alu_flags = 0x0A;
    c.alu_result = 0;
    c.sr = uint16_t((c.sr & 0xFFF0) | 0x0A);
    return divide_outcome::overflow;
}

// DIVU: x (Dx) by the unsigned word d. h >= d overflows at once; otherwise 16
// quotient steps, where t is the bit that left the pair at the last shift (a 17-bit
// partial remainder t:R always exceeds d).
inline divide_outcome divide_unsigned(m68000_device& c, uint16_t d) {
    uint32_t& x = data_register::get(c);
    const uint16_t h = uint16_t(x >> 16), l = uint16_t(x);
    c.alu_source = d;
    c.alu_temp = l;
    c.pc = c.prefetch_addr;
    store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(d) << 16));
    test(c, d);
    c.micro_cond = d == 0 ? 4 : 0;
    c.alu_sub_word(d, h);
    take_flags(c);
    c.cycles -= 4;
    if (c.micro_cond) return zero_divisor(c);

    c.micro_cond = c.alu_flags & flag_c;
    store_whole(c.addr_temp, (c.addr_temp & 0xFFFF0000u) | h);
    c.prefetch_addr = c.opcode_constant + 1u;
    test(c, h);
    take_flags(c);
    c.cycles -= 2;
    if (!c.micro_cond) return overflow(c);

    c.prefetch_addr -= 1;
    c.alu_shift_pair_in0(h);
    uint16_t r = c.alu_result;
    bool t = h & 0x8000;
    c.cycles -= 2;
    bool closed = false;
    if (c.prefetch_addr == 15 && !m68000_step_by_step) {
        closed = true;
        const quotient_run q = quotient_steps(x, d);
        leave_quotient_steps(c, q, d);
        r = q.last_r;
        t = q.last_t;
    }
    // The counter's low 6 bits bound the loop whatever a loaded opcode_constant holds.
    for (int step = 0; step < 64 && !closed; step++) {
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF0000u) | r);
        c.alu_sub_word(d, r);
        take_flags(c);
        if (counter_out(c)) break;
        c.prefetch_addr -= 1;
        const uint16_t diff = c.alu_result;
        if (t) {
            c.alu_shift_pair_in1(diff);
            t = diff & 0x8000;
            c.cycles -= 4;
        } else if (!(c.alu_flags & flag_c)) {
            c.alu_shift_pair_in1(diff);
            t = diff & 0x8000;
            c.cycles -= 6;
        } else {
            test(c, r);
            take_flags(c);
            c.alu_shift_pair_in0(r);
            t = r & 0x8000;
            c.cycles -= 8;
        }
        r = c.alu_result;
    }
    // The last quotient bit and the remainder.
    const bool borrow = c.alu_flags & flag_c;
    const bool one = t || !borrow;
    c.micro_cond = (t || borrow) ? 1 : 0;
    store_whole(x, (x & 0xFFFF) | (uint32_t(one ? c.alu_result : r) << 16));
    c.alu_result = 0;
    c.cycles -= 4;
    // The normal ending up to its prefetch.
    c.bus_addr = c.pc;
    c.ir = c.irc;
    c.alu_source = c.alu_result;
    c.prefetch_addr = c.pc + 2;
    if (one) c.alu_shift_pair_in1(0);
    else c.alu_shift_pair_in0(0);
    latch_decode(c);
    store_whole(x, (x & 0xFFFF0000u) | c.alu_temp);
    c.alu_sub_word(c.alu_source, c.alu_temp);
    take_flags(c);
    return divide_outcome::quotient;
}

// DIVS: x (Dx) by the signed word s, on the magnitudes m = |x| and d = |s|; the
// high word of m at d or above overflows early. After the 16 quotient steps the
// signs are given to quotient and remainder and the quotient's range is tested.
inline divide_outcome divide_signed(m68000_device& c, uint16_t s) {
    uint32_t& x = data_register::get(c);
    const uint16_t h = uint16_t(x >> 16), l = uint16_t(x);
    c.alu_source = s;
    c.alu_temp = l;
    c.pc = c.prefetch_addr;
    store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(s) << 16));
    test(c, s);
    c.micro_cond = s == 0 ? 2 : (s & 0x8000) ? 1 : 0;
    c.alu_sub_word(s, 0);
    take_flags(c);
    c.cycles -= 4;
    if (c.micro_cond == 2) return zero_divisor(c);
    if (c.micro_cond == 1) c.alu_source = c.alu_result;
    const uint16_t d = c.alu_source;

    store_whole(c.addr_temp, (c.addr_temp & 0xFFFF0000u) | h);
    c.prefetch_addr = c.opcode_constant + 1u;
    test(c, h);
    take_flags(c);
    c.micro_cond = (h & 0x8000) ? 8 : 0;
    c.cycles -= 2;
    const bool dividend_negative = h & 0x8000;

    c.alu_sub_word(l, 0);
    c.cycles -= 2;
    if (dividend_negative) {
        // m = 0 - x: the low word negated, the high word with the low word's borrow.
        c.alu_temp = c.alu_result;
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF0000u) | uint16_t(0u - h - (c.alu_flags & flag_c)));
        c.cycles -= 2;
    }

    const uint16_t mh = uint16_t(c.addr_temp);
    c.alu_sub_word(d, mh);
    take_flags(c);
    c.micro_cond = c.alu_flags & flag_c;
    c.cycles -= 2;
    test(c, mh);
    take_flags(c);
    c.cycles -= 2;
    if (!c.micro_cond) return overflow(c);

    const uint32_t m = (uint32_t(mh) << 16) | c.alu_temp;
    c.prefetch_addr -= 1;
    c.alu_shift_pair_in0(mh);
    uint16_t r = c.alu_result;
    c.cycles -= 2;
    bool closed = false;
    if (c.prefetch_addr == 15 && !m68000_step_by_step) {
        closed = true;
        const quotient_run q = quotient_steps(m, d);
        leave_quotient_steps(c, q, d);
        // The loop's last borrow test is the one that formed bit 1.
        c.micro_cond = (q.quotient & 2) ? 0 : 1;
        r = q.last_r;
    }
    for (int step = 0; step < 64 && !closed; step++) {
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF0000u) | r);
        c.alu_sub_word(d, r);
        take_flags(c);
        if (counter_out(c)) break;
        c.micro_cond = c.alu_flags & flag_c;
        c.prefetch_addr -= 1;
        if (!c.micro_cond) {
            c.alu_shift_pair_in1(c.alu_result);
            c.cycles -= 6;
        } else {
            test(c, r);
            take_flags(c);
            c.alu_shift_pair_in0(r);
            c.cycles -= 8;
        }
        r = c.alu_result;
    }
    // The last quotient bit: alu_temp = Q, the low half of addr_temp = r.
    const bool borrow = c.alu_flags & flag_c;
    c.micro_cond = borrow ? 1 : 0;
    store_whole(c.addr_temp, (c.addr_temp & 0xFFFF0000u) | (borrow ? r : c.alu_result));
    c.alu_temp = uint16_t((uint32_t(c.alu_temp) << 1) | (borrow ? 0u : 1u));
    c.cycles -= 6;
    const uint16_t q = c.alu_temp, rem = uint16_t(c.addr_temp);

    test(c, uint16_t(c.addr_temp >> 16));
    const bool divisor_negative = c.alu_flags & flag_n;
    c.alu_source = q;
    test(c, h);
    take_flags(c);
    c.cycles -= 4;

    c.addr_temp = (uint32_t(rem) << 16) | rem;
    test(c, q);
    take_flags(c);
    c.cycles -= 2;
    const bool q15 = c.alu_flags & flag_n;

    bool fits;
    if (!divisor_negative && !dividend_negative) {
        c.micro_cond = q15 ? 1 : 0;
        c.addr_temp = (uint32_t(rem) << 16) | q;
        test(c, q);
        take_flags(c);
        fits = !c.micro_cond;
    } else if (!dividend_negative) {
        c.alu_sub_word(q, 0);
        c.micro_cond = (c.alu_flags & (flag_n | flag_z)) ? 1 : 0;
        const uint16_t nq = c.alu_result;
        c.addr_temp = (uint32_t(rem) << 16) | nq;
        test(c, nq);
        take_flags(c);
        c.cycles -= 2;
        fits = c.micro_cond;
    } else if (divisor_negative) {
        c.micro_cond = q15 ? 1 : 0;
        c.addr_temp = (uint32_t(rem) << 16) | q;
        c.alu_sub_word(rem, 0);
        c.cycles -= 2;
        fits = !c.micro_cond;
        if (fits) {
            store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(c.alu_result) << 16));
            test(c, c.alu_source);
            take_flags(c);
        }
    } else {
        c.alu_sub_word(q, 0);
        take_flags(c);
        c.micro_cond = (c.alu_flags & (flag_n | flag_z)) ? 1 : 0;
        c.alu_source = c.alu_result;
        c.addr_temp = (uint32_t(rem) << 16) | c.alu_source;
        c.alu_sub_word(rem, 0);
        c.cycles -= 4;
        fits = c.micro_cond;
        if (fits) {
            store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(c.alu_result) << 16));
            test(c, c.alu_source);
            take_flags(c);
        }
    }
    if (!fits) return overflow(c);
    // The normal ending up to its prefetch.
    c.bus_addr = c.pc;
    c.ir = c.irc;
    latch_decode(c);
    x = c.addr_temp;
    c.prefetch_addr = c.pc + 2;
    return divide_outcome::quotient;
}

// The divide and the ending's prefetch, behind F operand accesses (L = 2F): the
// overflow ending's prefetch stores L + 2, the quotient's L + 4. On a zero divisor
// the phase goes on into the trap.
template <bool Signed, mode M, int L>
struct divide_steps {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        {
            const uint16_t divisor = low_source<M>::get(c);
            const divide_outcome o = Signed ? divide_signed(c, divisor) : divide_unsigned(c, divisor);
            if (o == divide_outcome::zero_divisor) return true;
            if (o == divide_outcome::overflow) goto overflow_prefetch;
        }
        M68K_PROGRAM_READ(L + 4)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        return false;
    overflow_prefetch:
        M68K_PROGRAM_READ(L + 2)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        return false;
        M68K_END
    }
};

// The trap's second and third frame writes: the status word at SSP - 6 (label B),
// the high word of the stacked pc at SSP - 4 (B + 2). As the core's short frame,
// with the frame address below the one written parked in prefetch_addr.
template <int B>
struct divide_frame_writes {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.regs[16] - 6;
        c.data_out = c.alu_result;
        c.regs[16] -= 6;
        c.opcode_constant = 0x14;
        c.prefetch_addr = c.regs[16] + 2;
        c.pass_word(uint16_t(c.pc >> 16));
        M68K_WRITE_WORD(0x01, B)
        c.bus_addr = c.regs[16] + 2;
        c.data_out = c.alu_result;
        c.addr_temp = 0x14;
        c.prefetch_addr = c.regs[16] - 2;
        c.pass_word(c.alu_source);
        M68K_WRITE_WORD(0x01, B + 2)
        M68K_END
    }
};

// A whole divide state: the source steps (word), the divide with its two endings, and
// the divide-by-zero trap (seven accesses from label 2F + 6).
template <bool Signed, mode M>
struct divide_state {
    static constexpr int operand_accesses = source_accesses(M, 2);
    static constexpr int L = 2 * operand_accesses;
    // The long-index refill takes the even number above the trap's last label.
    static constexpr int long_index_label = L + 20;
    static constexpr uint8_t highest = uint8_t(is_indexed(M) ? long_index_label : L + 18);
    template <bool Resume>
    static bool run(m68000_device& c) {
        return phase_chain<source_steps<M, 2, long_index_label>, divide_steps<Signed, M, L>, trap_first_write<L + 4>,
                           divide_frame_writes<L + 8>, vector_fetch<L + 12, 0x11, 0x12, 0x12>>::template run<Resume>(c);
    }
};

template <mode M>
using divu_state = divide_state<false, M>;
template <mode M>
using divs_state = divide_state<true, M>;

}  // namespace

void m68000_handlers_divide(m68000_handler_sink& s) {
    static_assert(state_divu_w_imm_dn == state_divu_w_dn_dn + 10 && state_divs_w_imm_dn == state_divs_w_dn_dn + 10);
    add_mode_states<divu_state>(s, state_divu_w_dn_dn, mode_lists::data{});
    add_mode_states<divs_state>(s, state_divs_w_dn_dn, mode_lists::data{});
}
