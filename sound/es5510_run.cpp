// The ES5510's program: the ALU, the instruction steps with their pipeline, and the
// pass the board runs once per output sample.
//
// Pipeline: an instruction's MAC and ALU work is decoded in its own step and carried
// out in the next one (MAC first, then ALU), and a delay-memory read reaches DIL two
// instructions after the one that issued it. Everything is 32-bit unsigned arithmetic
// on words whose low 24 bits carry the value.
//
// The pass is the sound board's hottest loop (160 steps, 29,761 times an emulated
// second). It runs from the decoded records, which name the register-file slots each
// step reads and writes, on a working copy of the state taken when it starts and
// stored back when it ends, with the values each step needs in registers. The few
// paths for rare work (results to specials, reads of the accumulator's halves, END)
// sit behind one tested bit each. tests/sound/es5510_reference_test.cpp holds the pass
// to a straightforward model of it.
#include "sound/es5510.h"

#include <array>
#include <cstring>

#include "sound/es5510_registers.h"
#include "sound/es5510_tables.h"

// The pass is the sound board's hottest loop: its helpers are forced inline.
#define ES5510_HOT [[gnu::always_inline]] inline

namespace {

constexpr uint32_t mask24 = 0xFFFFFF;

// Bit 23, the sign of a 24-bit value, as 0 or 1.
ES5510_HOT uint32_t sign_of(uint32_t v) { return (v >> 23) & 1; }

ES5510_HOT int64_t sign_extend_24(int32_t v) { return int32_t(uint32_t(v) << 8) >> 8; }

// The flag's bit when `set` is true, else 0.
ES5510_HOT uint8_t flag_if(uint32_t set, uint8_t flag) { return uint8_t(-int32_t(set & 1) & flag); }

// The CCR with the flags of `changed` replaced by those of `bits`.
ES5510_HOT uint8_t with_flags(uint8_t cc, uint8_t changed, uint8_t bits) { return uint8_t((cc & ~changed) | bits); }

// The adder of ADD, SUB, ADDU, SUBU, CMP and DIFF: s = a + b', b' being b or the
// 24-bit two's complement of b; the carry is bit 24 of s, the overflow (a and b' of
// one sign, s of the other) is kept at bit 23.
struct sum {
    uint32_t s;
    uint32_t overflow;  // 0x800000 or 0
};

ES5510_HOT sum add(uint32_t a, uint32_t b, bool subtract) {
    const uint32_t bb = subtract ? (0u - (b & mask24)) & mask24 : b;
    const uint32_t s = a + bb;
    return {s, ~(a ^ bb) & (a ^ s) & 0x800000};
}

// The adder's condition codes: carry, overflow, negative and less-than by the sign of
// s (index bit 0), its carry (bit 1) and the overflow (bit 2), and zero by the
// result; CCR bits 0-2 are kept. For ADDU, SUBU, CMP and DIFF negative is the sign
// of s and less-than is negative xor overflow; for ADD and SUB, which saturate on
// overflow, both are the sign of the saturated result, which is that xor too.
constexpr std::array<uint8_t, 8> adder_flags(bool saturating) {
    std::array<uint8_t, 8> t{};
    for (uint32_t i = 0; i < 8; i++) {
        const bool sign = i & 1, carry = i & 2, overflow = i & 4;
        const bool negative = saturating ? sign != overflow : sign;
        t[i] = uint8_t((carry ? es5510_cc_carry : 0) | (overflow ? es5510_cc_overflow : 0) |
                       (negative ? es5510_cc_negative : 0) | (sign != overflow ? es5510_cc_less_than : 0));
    }
    return t;
}
constexpr std::array<uint8_t, 8> unsigned_adder_flags = adder_flags(false);
constexpr std::array<uint8_t, 8> saturating_adder_flags = adder_flags(true);

ES5510_HOT uint32_t zero_bit(uint32_t v) { return (v & mask24) == 0 ? es5510_cc_zero : 0; }
ES5510_HOT uint8_t kept_low_bits(uint8_t cc) { return cc & 0x07; }

ES5510_HOT uint8_t adder_cc(uint8_t cc, const sum& r, uint32_t result, const std::array<uint8_t, 8>& flags) {
    return uint8_t(kept_low_bits(cc) | flags[((r.s >> 23) & 3) | (r.overflow >> 21)] | zero_bit(result));
}

// ASL2 and ASL8: a shift that saturates when bit 23 changes.
ES5510_HOT uint32_t shift_left(uint32_t x, unsigned by, uint8_t& cc) {
    const uint32_t r = x << by;
    if (sign_of(r) == sign_of(x)) {
        cc = with_flags(cc, es5510_cc_overflow | es5510_cc_zero, flag_if((r & mask24) == 0, es5510_cc_zero));
        return r;
    }
    cc = with_flags(cc, es5510_cc_overflow | es5510_cc_zero | es5510_cc_negative,
                    es5510_cc_overflow | flag_if(sign_of(x), es5510_cc_negative));
    return sign_of(x) ? 0x800000 : 0x7FFFFF;
}

ES5510_HOT int32_t alu_compute(uint8_t operation, int32_t a_word, int32_t b_word, uint8_t& cc) {
    const uint32_t a = uint32_t(a_word), b = uint32_t(b_word);
    // One-operand operations take their operand in B's place.
    const uint32_t x = b;
    switch (operation) {
    case es5510_add:
    case es5510_sub: {
        const sum r = add(a, b, operation == es5510_sub);
        uint32_t result = r.s & mask24;
        if (r.overflow) result = sign_of(r.s) ? 0x7FFFFF : 0x800000;
        cc = adder_cc(cc, r, result, saturating_adder_flags);
        return int32_t(result);
    }
    case es5510_addu:
    case es5510_subu: {
        const sum r = add(a, b, operation == es5510_subu);
        cc = adder_cc(cc, r, r.s, unsigned_adder_flags);
        return int32_t(r.s & mask24);
    }
    case es5510_cmp: {
        const sum r = add(a, b, true);
        cc = adder_cc(cc, r, r.s, unsigned_adder_flags);
        return a_word;
    }
    case es5510_and:
    case es5510_or: {
        const uint32_t r = operation == es5510_and ? a & b : a | b;
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_zero,
                        flag_if(sign_of(r), es5510_cc_negative) | flag_if(r == 0, es5510_cc_zero));
        return int32_t(r);
    }
    case es5510_xor:
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_zero,
                        flag_if(sign_of(a ^ b), es5510_cc_negative) | flag_if(a == b, es5510_cc_zero));
        return int32_t(a ^ b);
    case es5510_abs:
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_carry, flag_if(sign_of(x), es5510_cc_carry));
        return int32_t(sign_of(x) ? x ^ mask24 : x);
    case es5510_mov: return int32_t(x);
    case es5510_asl2: return int32_t(shift_left(x, 2, cc));
    case es5510_asl8: return int32_t(shift_left(x, 8, cc));
    case es5510_ls15:
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_carry, flag_if(sign_of(x), es5510_cc_carry));
        return int32_t((x & 0xFF) << 15);
    case es5510_diff: {
        const sum r = add(0x7FFFFF, x, true);
        cc = adder_cc(cc, r, r.s, unsigned_adder_flags);
        return int32_t(r.s & mask24);
    }
    case es5510_asr:
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_carry,
                        flag_if(sign_of(x), es5510_cc_negative) | flag_if(x, es5510_cc_carry));
        return int32_t((x & 0x800000) | uint32_t(int32_t(x) >> 1));
    default: return 0;  // END
    }
}

}  // namespace

int32_t es5510_device::alu_op(uint8_t operation, int32_t a, int32_t b, uint8_t& cc) {
    return alu_compute(operation, a, b, cc);
}

void es5510_device::end_pass() {
    host_control &= uint8_t(~4);
    pass_state = 1;
}

// What a pass keeps in memory: the register file (general registers, specials as the
// program reads them, DIL), the memory stages by step, the DOL queue, the values a
// step only writes, and what only the rare work changes. The access of the step n
// steps into the pass is stage n + 3, so that step completes the read of stage n + 1
// and the write of stage n + 2; stages 0-2 are those before the pass. The operand
// latches, the accumulator and the instruction pointers are the loop's locals and stay
// in registers.
struct es5510_pass_memory {
    // An access of the memory stages: its address and es5510_memory_access.
    struct stage {
        uint32_t address, access;
    };
    int32_t r[256];
    stage stages[es5510_device::instruction_count + 3];
    es5510_memory_size size;
    // The address of an access is ((address register + base) & mask) >> shift with the
    // mask and shift of its memory space, the delay line's sum reduced by the ring
    // first. A ring of 0 or less (no register write makes one) gives address 0, as a
    // ring of 1 does.
    uint32_t space_mask[4], space_shift[4];
    uint32_t ring;
    int64_t product, result;
    uint32_t overflow;
    int32_t alu_result;
    int32_t dol_0, dol_1, dol_count;
};

namespace {

using pass_memory = es5510_pass_memory;

void set_memory_size(pass_memory& m, const es5510_memory_size& size, int32_t ring_length) {
    m.size = size;
    const int32_t ring = int32_t(uint32_t(size.step) + uint32_t(ring_length));
    m.ring = ring > 0 ? uint32_t(ring) : 1;
    m.space_mask[es5510_space_delay] = m.space_mask[es5510_space_table_a] = m.space_mask[es5510_space_table_b] =
        size.high_mask;
    m.space_mask[es5510_space_io] = 0xFFFFF0;
    m.space_shift[es5510_space_delay] = m.space_shift[es5510_space_table_a] = m.space_shift[es5510_space_table_b] =
        size.shift;
    m.space_shift[es5510_space_io] = 0;
}

ES5510_HOT void show_accumulator(pass_memory& m, int64_t accumulator) {
    m.r[242] = es5510_mac_low(accumulator, m.overflow);
    m.r[243] = es5510_mac_high(accumulator, m.overflow);
}

ES5510_HOT void push(pass_memory& m, int32_t v) {
    if (m.dol_count < 2) {
        if (m.dol_count == 0) m.dol_0 = v;
        else m.dol_1 = v;
        m.dol_count++;
    } else {
        m.dol_0 = m.dol_1;
        m.dol_1 = v;
    }
}

// A result written to special 242-251, out of the loop; returns the accumulator.
[[gnu::noinline]] int64_t write_special_in_pass(pass_memory& m, uint32_t number, int32_t value, int64_t accumulator) {
    const uint32_t v = uint32_t(value) & mask24;
    switch (number) {
    case 242:
        accumulator = es5510_with_mac_low(accumulator, v);
        show_accumulator(m, accumulator);
        break;
    case 243:
        accumulator = es5510_with_mac_high(accumulator, v);
        m.overflow = 0;
        show_accumulator(m, accumulator);
        break;
    case 244: set_memory_size(m, es5510_memory_size_of(v), m.r[245]); break;
    case 245:
        m.r[245] = int32_t(v);
        set_memory_size(m, m.size, m.r[245]);
        break;
    case 250:
    case 251: m.r[number] = int32_t(int8_t(uint8_t(v))); break;
    default: m.r[number] = int32_t(v); break;  // 246-249
    }
    return accumulator;
}

// A result written to a serial register: its bits 8-23, read back shifted and signed.
ES5510_HOT void write_serial(pass_memory& m, uint32_t number, int32_t value) {
    m.r[number] = es5510_serial_word(es5510_serial_of(uint32_t(value)));
}

// A delay-line sum of two rings or more (or one a loaded state made negative): its
// signed remainder.
[[gnu::noinline]] uint32_t ring_remainder(uint32_t sum, uint32_t ring) {
    return uint32_t(int32_t(sum) % int32_t(ring));
}

}  // namespace

// The pass's state from the device's fields.
void es5510_device::begin_pass(pass_memory& m) const {
    int32_t* const r = m.r;
    std::memcpy(r, gpr, sizeof gpr);
    for (size_t k = register_count; k < 234; k++) r[k] = 0;
    for (size_t k = 0; k < 8; k++) r[234 + k] = es5510_serial_word(serial_registers[k]);
    m.overflow = mac_overflow;
    show_accumulator(m, mac_accumulator);
    r[es5510_dil_slot] = dil;
    r[245] = ring_length;
    r[246] = table_a_base;
    r[247] = table_b_base;
    r[248] = delay_base;
    r[249] = register_249;
    r[250] = int32_t(int8_t(ccr));
    r[251] = int32_t(int8_t(cmr));
    r[252] = 0xFFFFFF;
    r[253] = 0x800000;
    r[254] = 0x7FFFFF;
    r[es5510_no_register_slot] = 0;
    set_memory_size(m, {memory_shift, memory_low_mask, memory_high_mask, memory_step}, ring_length);
    for (size_t k = 0; k < 3; k++)
        m.stages[2 - k] = {memory_stages[k].address, es5510_memory_access(memory_stages[k].kind, memory_stages[k].io)};
    m.product = mac_product;
    m.result = mac_result;
    m.alu_result = alu_result;
    m.dol_0 = dol[0];
    m.dol_1 = dol[1];
    m.dol_count = dol_count;
}

// The device's fields from the pass's state, after `steps` steps.
void es5510_device::finish_pass(const pass_memory& m, uint32_t steps) {
    const int32_t* const r = m.r;
    std::memcpy(gpr, r, sizeof gpr);
    for (size_t k = 0; k < 8; k++) serial_registers[k] = es5510_serial_of(uint32_t(r[234 + k]));
    mac_overflow = uint8_t(m.overflow);
    dil = r[es5510_dil_slot];
    ring_length = r[245];
    table_a_base = r[246];
    table_b_base = r[247];
    delay_base = r[248];
    register_249 = r[249];
    ccr = uint8_t(r[250]);
    cmr = uint8_t(r[251]);
    memory_shift = uint8_t(m.size.shift);
    memory_low_mask = m.size.low_mask;
    memory_high_mask = m.size.high_mask;
    memory_step = m.size.step;
    for (size_t k = 0; k < 3; k++)
        memory_stages[k] = es5510_stage_of(m.stages[steps + 2 - k].address, m.stages[steps + 2 - k].access);
    mac_product = m.product;
    mac_result = m.result;
    alu_result = m.alu_result;
    dol[0] = m.dol_0;
    dol[1] = m.dol_1;
    dol_count = m.dol_count;
}

// Steps 2-11 of up to `limit` steps in a row. ShiftOne when the multiplier shift is 1
// (it always is, but after loading a state that says otherwise), so that the product
// needs no variable shift.
template <bool ShiftOne>
void es5510_device::run_loop(uint32_t limit, bool first_free_running, bool end_at_limit) {
    pass_memory m;
    begin_pass(m);
    int32_t* const r = m.r;
    int16_t* const memory = delay_memory.data();
    const uint32_t product_shift = uint32_t(mac_shift) & 63;
    int64_t accumulator = mac_accumulator;
    int32_t a = alu_a_value, b = alu_b_value, c = mac_c_value, d = mac_d_value;
    constexpr uint32_t run_alu = 1, run_mac = 2;
    uint32_t run = (alu_execute ? run_alu : 0) | (mac_execute ? run_mac : 0);
    // The stage of the instruction before the first: what the last step latched.
    es5510_decoded before = latched;
    es5510_prepare(before);
    const es5510_decoded* last = &before;
    const es5510_decoded* ins = &program[pc];
    pass_memory::stage* st = m.stages;  // stage n at step n
    uint32_t remaining = limit;
    bool ended = false;
    for (;;) {
        const uint32_t index = ins->index;

        // 2-3. The memory stages move on; the read of two steps back completes.
        const uint32_t access_2 = st[1].access;
        if (access_2 & es5510_completes_read)
            r[es5510_dil_slot] = (access_2 & es5510_loads) ? int32_t(memory[st[1].address & 0xFFFFF]) * 256 : 0;

        // 4. This instruction's access, from the general register of its own index.
        //    Registers keep a delay-line sum below two rings.
        const uint32_t space = ins->memory_space;
        uint32_t sum = uint32_t(r[index]) + uint32_t(r[ins->base_slot]);
        if (space == es5510_space_delay && sum >= m.ring) {
            sum -= m.ring;
            if (sum >= m.ring) sum = ring_remainder(sum + m.ring, m.ring);
        }
        st[3] = {(sum & m.space_mask[space]) >> m.space_shift[space], ins->memory_access};

        // 5. The condition of a conditional instruction.
        bool condition = true;
        if (ins->conditional) {
            const bool any = (r[250] & r[251] & 0xF8) != 0;
            condition = (r[251] & 4) ? any : !any;
        }

        // 6. The last instruction's multiply.
        if (run & run_mac) {
            int64_t product;
            if constexpr (ShiftOne) {
                // (C x 2^8) x (D x 2^8) / 2^15: the operands signed by their bit 23.
                product = (int64_t(int32_t(uint32_t(c) << 8)) * int64_t(int32_t(uint32_t(d) << 8))) >> 15;
            } else {
                product = int64_t(uint64_t(sign_extend_24(c) * sign_extend_24(d)) << product_shift);
            }
            accumulator = last->accumulate ? int64_t(uint64_t(product) + uint64_t(accumulator)) : product;
            m.product = product;
            m.result = accumulator;
            // Outside -2^47 .. 2^47 - 1 (bits 24-47 outside -2^23 .. 2^23 - 1) the 48-bit
            // result has overflowed and the output saturates.
            const int64_t high = accumulator >> 24;
            int32_t out = int32_t(uint32_t(high) & mask24);
            uint32_t overflow = 0;
            if (uint64_t(high + 0x800000) > 0xFFFFFF) [[unlikely]] {
                out = int32_t(0x7FFFFF + uint32_t(uint64_t(accumulator) >> 63));
                overflow = 1;
            }
            m.overflow = overflow;
            r[last->mac_slot] = out;
            if (last->rare & (es5510_rare_mac_serial | es5510_rare_mac_special)) [[unlikely]] {
                if (last->rare & es5510_rare_mac_serial) write_serial(m, last->c, out);
                else accumulator = write_special_in_pass(m, last->c, out, accumulator);
            }
            if (last->mac_destination & es5510_to_dol) push(m, out);
        }

        // 7. This instruction's multiply operands: they see the last MAC result.
        if (ins->rare & es5510_rare_reads_mac) [[unlikely]]
            show_accumulator(m, accumulator);
        c = r[ins->c_slot];
        d = r[ins->d_slot];

        // 8. The last instruction's ALU operation: a case for each operation with and
        //    without its condition codes.
        if (run & run_alu) {
            uint8_t cc = uint8_t(r[250]), unused = cc;
            int32_t out;
            switch (last->alu_case & 31) {  // all 32 cases: no range check
#define ES5510_ALU_CASES(op)                                   \
    case 2 * (op): out = alu_compute(op, a, b, unused); break; \
    case 2 * (op) + 1: out = alu_compute(op, a, b, cc); break;
                ES5510_ALU_CASES(0)
                ES5510_ALU_CASES(1)
                ES5510_ALU_CASES(2)
                ES5510_ALU_CASES(3)
                ES5510_ALU_CASES(4)
                ES5510_ALU_CASES(5)
                ES5510_ALU_CASES(6)
                ES5510_ALU_CASES(7)
                ES5510_ALU_CASES(8)
                ES5510_ALU_CASES(9)
                ES5510_ALU_CASES(10)
                ES5510_ALU_CASES(11)
                ES5510_ALU_CASES(12)
                ES5510_ALU_CASES(13)
                ES5510_ALU_CASES(14)
                ES5510_ALU_CASES(15)  // END: 0, the condition codes unchanged
#undef ES5510_ALU_CASES
            }
            m.alu_result = out;
            r[last->alu_slot] = int32_t(uint32_t(out) & mask24);
            r[250] = int32_t(int8_t(cc));
            if (last->rare & (es5510_rare_alu_serial | es5510_rare_alu_special)) [[unlikely]] {
                if (last->rare & es5510_rare_alu_serial) {
                    write_serial(m, last->a, out);
                } else {
                    // The register is written first: updated condition codes win over a
                    // write of the CCR itself.
                    accumulator = write_special_in_pass(m, last->a, out, accumulator);
                    if (last->alu_case & 1) r[250] = int32_t(int8_t(cc));
                }
            }
            if (last->alu_destination & es5510_to_dol) push(m, out);
        }

        // 9. This instruction's ALU operands: they see both last results. END moves the
        //    delay line on by one memory step, wrapping to the ring length, and ends the
        //    pass, or, with stop-at-END clear, starts the program over at instruction 0.
        run = uint32_t(condition) * (run_alu | run_mac);
        const es5510_decoded* next = index + 1 == instruction_count ? program : ins + 1;
        if (ins->rare & es5510_rare_end) [[unlikely]] {
            int32_t base = int32_t(uint32_t(r[248]) - uint32_t(m.size.step));
            if (base < 0) base = r[245];
            r[248] = base;
            if (st == m.stages && first_free_running) next = program;
            else ended = true, remaining = 1;
        } else {
            b = r[ins->b_slot];
            if (ins->operands == 2) a = r[ins->a_slot];
        }

        // 10. Write completion of the last instruction's access.
        const uint32_t access_1 = st[2].access;
        if (access_1 & es5510_pops) {
            if (access_1 & es5510_stores) memory[st[2].address & 0xFFFFF] = int16_t(uint16_t(uint32_t(m.dol_0) >> 8));
            m.dol_0 = m.dol_1;
            if (m.dol_count > 0) m.dol_count--;
        }

        // 11. The next instruction; past instruction 159 the program wraps to 0.
        last = ins;
        ins = next;
        st++;
        if (--remaining == 0) break;
    }

    finish_pass(m, uint32_t(st - m.stages));
    mac_accumulator = accumulator;
    alu_a_value = a;
    alu_b_value = b;
    mac_c_value = c;
    mac_d_value = d;
    alu_execute = uint8_t((run & run_alu) != 0);
    mac_execute = uint8_t((run & run_mac) != 0);
    latched = *last;
    pc = uint8_t(ins - program);
    if (ended || end_at_limit) end_pass();
}

void es5510_device::run_instructions(uint32_t limit, bool first_free_running, bool end_at_limit) {
    if (mac_shift == 1) run_loop<true>(limit, first_free_running, end_at_limit);
    else run_loop<false>(limit, first_free_running, end_at_limit);
}

void es5510_device::step() {
    // 1. Between passes: stay stopped, or start over at instruction 0.
    if (pass_state == 0) {
        run_instructions(1, stop_at_end == 0, false);
    } else if (stop_at_end) {
        host_control &= uint8_t(~4);
    } else {
        pass_state = 0;
        host_control |= 4;
        pc = 0;
    }
}

void es5510_device::execute() {
    while (countdown > 0) {
        step();
        countdown--;
    }
}

void es5510_device::run_sample() {
    // The first step with stop-at-END clear: it starts the program at instruction 0, or
    // runs the instruction of a pass under way (whose END would start the program
    // over). Then single steps until END; a pass that finds none ends after 160
    // instructions.
    const bool was_running = pass_state == 0;
    if (!was_running) {
        pass_state = 0;
        host_control |= 4;
        pc = 0;
    }
    stop_at_end = 1;
    countdown = 0;
    run_instructions(instruction_count, was_running, true);
}
