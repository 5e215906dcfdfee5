// The ES5510's program: the ALU, one instruction step with its pipeline, and the pass
// the board runs once per output sample.
//
// Pipeline: an instruction's MAC and ALU work is decoded in its own step and carried
// out in the next one (MAC first, then ALU), and a delay-memory read reaches DIL two
// instructions after the one that issued it. Everything is 32-bit unsigned arithmetic
// on words whose low 24 bits carry the value.
#include "sound/es5510.h"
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

// The condition-code bits of the adder's carry and overflow, of a value's sign as
// negative (bit 23 to bit 7) and of a zero 24-bit value. CCR bits 0-2 are kept.
ES5510_HOT uint32_t carry_overflow_bits(const sum& r) { return ((r.s >> 18) & es5510_cc_carry) | (r.overflow >> 18); }
ES5510_HOT uint32_t negative_bit(uint32_t v) { return (v >> 16) & es5510_cc_negative; }
ES5510_HOT uint32_t zero_bit(uint32_t v) { return (v & mask24) == 0 ? es5510_cc_zero : 0; }
ES5510_HOT uint8_t kept_low_bits(uint8_t cc) { return cc & 0x07; }

// The condition codes of ADDU, SUBU, CMP and DIFF: less-than is negative xor overflow.
ES5510_HOT uint8_t unsigned_flags(uint8_t cc, const sum& r) {
    return uint8_t(kept_low_bits(cc) | carry_overflow_bits(r) | negative_bit(r.s) | zero_bit(r.s) |
                   (((r.s ^ r.overflow) >> 19) & es5510_cc_less_than));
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
        // Negative and less-than are both the result's sign.
        cc = uint8_t(kept_low_bits(cc) | carry_overflow_bits(r) | negative_bit(result) |
                     ((result >> 19) & es5510_cc_less_than) | zero_bit(result));
        return int32_t(result);
    }
    case es5510_addu:
    case es5510_subu: {
        const sum r = add(a, b, operation == es5510_subu);
        cc = unsigned_flags(cc, r);
        return int32_t(r.s & mask24);
    }
    case es5510_cmp:
        cc = unsigned_flags(cc, add(a, b, true));
        return a_word;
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
        cc = unsigned_flags(cc, r);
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

// Steps 2-11 of a step: one instruction of a pass under way. The fields of the
// instruction and of the latched stage are read into locals first: the many byte
// stores below could otherwise alias them and force the compiler to read them again.
ES5510_HOT uint32_t es5510_device::instruction_step(uint32_t index) {
    // 2. The memory stages move on; the program counter is 0-159 (loads refuse anything
    //    else and the advance below wraps).
    const es5510_decoded& ins = program[index];
    const uint8_t in_a = ins.a, in_b = ins.b, in_c = ins.c, in_d = ins.d;
    const uint8_t in_operands = ins.operands, in_alu_source = ins.alu_source, in_mac_source = ins.mac_source;
    const uint8_t in_conditional = ins.conditional, in_space = ins.memory_space;
    const uint8_t in_io = ins.memory_io, in_kind = ins.memory_kind;
    const uint8_t last_a = latched.a, last_c = latched.c, last_operation = latched.operation;
    const uint8_t last_alu_destination = latched.alu_destination, last_mac_destination = latched.mac_destination;
    const uint8_t last_accumulate = latched.accumulate, last_update_ccr = latched.update_ccr;
    const es5510_memory_stage old = memory_stages[1];
    const es5510_memory_stage prev = memory_stages[0];
    memory_stages[2] = old;
    memory_stages[1] = prev;

    // 3. Read completion of the access two instructions back.
    int32_t dil_now = dil;
    if (old.kind != es5510_access_write) {
        dil_now = old.io ? 0 : int32_t(delay_memory[old.address & 0xFFFFF]) * 256;
        dil = dil_now;
    }

    // 4. This instruction's access, addressed by the general register of its own index.
    const uint32_t x = gpr[index];
    uint32_t address;
    switch (in_space) {
    case es5510_space_delay: {
        // Registers and checked states keep the sum and the ring below 2^25 and the
        // ring positive: the remainder is one subtraction or none, as a rule.
        const int32_t n = int32_t(x + uint32_t(delay_base));
        const int32_t ring = int32_t(uint32_t(memory_step) + uint32_t(ring_length));
        int32_t r = 0;
        if (ring > 0) {
            if (uint32_t(n) < uint32_t(ring)) r = n;
            else if (n >= 0 && uint32_t(n) - uint32_t(ring) < uint32_t(ring)) r = n - ring;
            else r = n % ring;
        }
        address = (uint32_t(r) & memory_high_mask) >> memory_shift;
        break;
    }
    case es5510_space_table_a: address = ((x + uint32_t(table_a_base)) & memory_high_mask) >> memory_shift; break;
    case es5510_space_table_b: address = ((x + uint32_t(table_b_base)) & memory_high_mask) >> memory_shift; break;
    default: address = x & 0xFFFFF0; break;
    }
    memory_stages[0] = es5510_memory_stage{address, in_io, in_kind, 0};

    // 5. The condition of a conditional instruction.
    uint8_t condition = 1;
    if (in_conditional) {
        const bool any = (ccr & cmr & 0xF8) != 0;
        condition = uint8_t((cmr & 4) ? any : !any);
    }

    // 6. The previous instruction's multiply.
    if (mac_execute) {
        const int64_t product =
            int64_t(uint64_t(sign_extend_24(mac_c_value) * sign_extend_24(mac_d_value)) << (mac_shift & 63));
        const int64_t result = last_accumulate ? int64_t(uint64_t(product) + uint64_t(mac_accumulator)) : product;
        mac_product = product;
        mac_result = result;
        mac_accumulator = result;
        // Outside -2^47 .. 2^47 - 1 the 48-bit result has overflowed.
        const bool overflow = (uint64_t(result) + (uint64_t(1) << 47)) >> 48 != 0;
        mac_overflow = overflow;
        const int32_t out =
            overflow ? (result < 0 ? 0x800000 : 0x7FFFFF) : int32_t((uint64_t(result) >> 24) & mask24);
        if (last_mac_destination & es5510_to_register) write_register(last_c, out);
        if (last_mac_destination & es5510_to_dol) push_dol(out);
    }

    // 7. This instruction's multiply: its operands see the previous MAC result.
    mac_execute = condition;
    mac_c_value = in_mac_source == es5510_from_dil ? dil_now : read_register(in_c);
    mac_d_value = read_register(in_d);

    // 8. The previous instruction's ALU operation.
    if (alu_execute) {
        uint8_t cc = ccr;
        const int32_t result = alu_compute(last_operation, alu_a_value, alu_b_value, cc);
        alu_result = result;
        if (last_alu_destination & es5510_to_register) write_register(last_a, result);
        if (last_alu_destination & es5510_to_dol) push_dol(result);
        if (last_update_ccr) ccr = cc;
    }

    // 9. This instruction's ALU operation: its operands see both previous results.
    latched = ins;
    alu_execute = condition;
    uint32_t next = index + 1;
    if (in_operands == 2) {
        alu_a_value = in_alu_source == es5510_from_dil ? dil_now : read_register(in_a);
        alu_b_value = read_register(in_b);
    } else if (in_operands == 1) {
        alu_b_value = in_alu_source == es5510_from_dil ? dil_now : read_register(in_b);
    } else {
        // END: the delay line moves on by one memory step, wrapping to the ring length.
        delay_base = int32_t(uint32_t(delay_base) - uint32_t(memory_step));
        if (delay_base < 0) delay_base = ring_length;
        if (stop_at_end) end_pass();
        else next = 0;  // free-running, the program starts over at instruction 0
    }

    // 10. Write completion of the previous instruction's access.
    if (prev.kind != es5510_access_read) {
        if (prev.kind == es5510_access_write && !prev.io)
            delay_memory[prev.address & 0xFFFFF] = int16_t(uint16_t(uint32_t(dol[0]) >> 8));
        dol[0] = dol[1];
        if (dol_count > 0) dol_count--;
    }

    // 11. Next instruction; past instruction 159 the program wraps to 0.
    return next == instruction_count ? 0 : next;
}

void es5510_device::step() {
    // 1. Between passes: stay stopped, or start over at instruction 0.
    if (pass_state == 0) {
        pc = uint8_t(instruction_step(pc));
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
    stop_at_end = 0;
    countdown = 1;
    const bool was_running = pass_state == 0;
    execute();
    if (pass_state == 1) return;
    stop_at_end = 1;
    // Single steps (the countdown going 1 to 0 each time) until END; a pass that finds
    // none ends after 160 instructions.
    uint32_t index = pc;
    for (uint32_t executed = was_running ? 1 : 0; pass_state == 0; executed++) {
        if (executed == instruction_count) {
            end_pass();
            break;
        }
        index = instruction_step(index);
    }
    pc = uint8_t(index);
}
