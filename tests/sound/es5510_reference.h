// A straightforward model of the signal processor's pass, kept to check the fast pass
// against: the instruction word decoded at every step, every register read and write
// through the register rules, the pipeline stages in the device's fields. It works on
// an es5510_device's public state (the registers through its file), so a model device
// and a real one can start from the same state and be compared by their state blocks.
#pragma once
#include <bit>
#include <cstdint>

#include "sound/es5510.h"
#include "sound/es5510_tables.h"

namespace es5510_reference {

// Register values travel as 32-bit integers but only bits 0-23 count. Some sources hand back
// sign-extended values and some shifts leave bits above 23, so results are cut with this mask when
// they are stored.
constexpr uint32_t mask24 = 0xFFFFFF;

// One instruction word's fields as the pipeline stages keep them.
struct fields {
    uint8_t a, b, c, d, operation, operands;
    uint8_t alu_source, alu_destination, mac_source, mac_destination;
    uint8_t conditional, accumulate, memory_kind, memory_io, memory_space, update_ccr;
};

inline fields decode(uint64_t word) {
    fields f{};
    f.d = uint8_t(word >> 40);
    f.c = uint8_t(word >> 32);
    f.b = uint8_t(word >> 24);
    f.a = uint8_t(word >> 16);
    f.operation = uint8_t((word >> 12) & 15);
    f.operands = es5510_alu_ops[f.operation].operands;
    const es5510_mux_row& row = es5510_mux_table[(word >> 8) & 15];
    f.alu_source = row.alu_source;
    f.alu_destination = row.alu_destination;
    f.mac_source = row.mac_source;
    f.mac_destination = row.mac_destination;
    f.conditional = uint8_t((word >> 7) & 1);
    f.accumulate = uint8_t((word >> 6) & 1);
    const es5510_mem_op& mem = es5510_mem_ops[(word >> 3) & 7];
    f.memory_kind = mem.kind;
    f.memory_space = mem.space;
    f.memory_io = uint8_t(mem.space == es5510_space_io);
    // A conditional instruction leaves the condition codes alone unless it is a CMP. The flag only
    // permits the update: a CMP whose condition fails is not executed at all, so it changes
    // nothing either.
    f.update_ccr = uint8_t(!f.conditional || f.operation == es5510_cmp);
    return f;
}

inline uint32_t sign_of(uint32_t v) { return (v >> 23) & 1; }
inline int64_t sign_extend_24(int32_t v) { return int32_t(uint32_t(v) << 8) >> 8; }
inline int64_t sign_extend_48(uint64_t v) {
    const uint64_t bit47 = uint64_t(1) << 47;
    // Flipping bit 47 and then subtracting its weight extends the sign without shifting:
    // 0x800000000000 becomes 0 and then -2^47, while a value with bit 47 clear comes back
    // unchanged.
    return int64_t((v & 0xFFFFFFFFFFFF) ^ bit47) - int64_t(bit47);
}

// The ALU, condition codes worked out flag by flag.
inline int32_t alu(uint8_t operation, int32_t a_word, int32_t b_word, uint8_t& cc) {
    const uint32_t a = uint32_t(a_word), b = uint32_t(b_word), x = b;
    auto set = [&cc](uint8_t flag, bool on) { cc = on ? uint8_t(cc | flag) : uint8_t(cc & ~flag); };
    auto adder = [&](uint32_t p, uint32_t q, bool subtract, bool saturate) {
        // Subtraction adds the 24-bit negation, so carry means that no borrow took place: 5 - 7 is
        // 5 + 0xFFFFF9 = 0xFFFFFE with carry clear, 7 - 5 is 7 + 0xFFFFFB = 0x1000002 with carry
        // set.
        const uint32_t qq = subtract ? (0u - (q & mask24)) & mask24 : q;
        const uint32_t s = p + qq;
        const bool overflow = sign_of(p) == sign_of(qq) && sign_of(s) != sign_of(p);
        uint32_t result = s & mask24;
        // After an overflow the sum has the wrong sign, so the limit is the opposite one: 0x7FFFFF
        // + 1 = 0x800000 looks negative and gives 0x7FFFFF.
        if (saturate && overflow) result = sign_of(s) ? 0x7FFFFF : 0x800000;
        set(es5510_cc_carry, (s >> 24) & 1);
        set(es5510_cc_overflow, overflow);
        // A saturated result already has the true sign, so negative and less-than agree. A wrapped
        // one needs the overflow to correct it: comparing 0x800000 with 1 leaves 0x7FFFFF, sign
        // clear but overflow set, hence less-than.
        if (saturate) {
            set(es5510_cc_negative, sign_of(result));
            set(es5510_cc_less_than, sign_of(result));
        } else {
            set(es5510_cc_negative, sign_of(s));
            set(es5510_cc_less_than, sign_of(s) != uint32_t(overflow));
        }
        set(es5510_cc_zero, (saturate ? result : s & mask24) == 0);
        return result;
    };
    switch (operation) {
    case es5510_add: return int32_t(adder(a, b, false, true));
    case es5510_sub: return int32_t(adder(a, b, true, true));
    case es5510_addu: return int32_t(adder(a, b, false, false));
    case es5510_subu: return int32_t(adder(a, b, true, false));
    // Only the flags matter here. Returning the A operand as it was read means that a write to the
    // destination puts the same value back.
    case es5510_cmp: adder(a, b, true, false); return a_word;
    case es5510_and:
    case es5510_or: {
        const uint32_t r = operation == es5510_and ? a & b : a | b;
        set(es5510_cc_negative, sign_of(r));
        set(es5510_cc_zero, r == 0);
        return int32_t(r);
    }
    case es5510_xor:
        set(es5510_cc_negative, sign_of(a ^ b));
        set(es5510_cc_zero, a == b);
        return int32_t(a ^ b);
    case es5510_abs:
        set(es5510_cc_negative, false);
        set(es5510_cc_carry, sign_of(x));
        // Negative values are complemented bit by bit, so 0xFFFFFF gives 0 and 0x800000 gives
        // 0x7FFFFF. The zero and overflow flags keep their earlier state.
        return int32_t(sign_of(x) ? x ^ mask24 : x);
    case es5510_mov: return int32_t(x);
    case es5510_asl2:
    case es5510_asl8: {
        const uint32_t r = x << (operation == es5510_asl2 ? 2 : 8);
        if (sign_of(r) == sign_of(x)) {
            set(es5510_cc_overflow, false);
            set(es5510_cc_zero, (r & mask24) == 0);
            // The shifted value may still hold bits above 23. A register write masks them off, and
            // a delay-memory write takes only bits 8-23 of what was pushed.
            return int32_t(r);
        }
        set(es5510_cc_overflow, true);
        set(es5510_cc_zero, false);
        set(es5510_cc_negative, sign_of(x));
        // The limit follows the operand's sign, not the shifted one: 0x200000 << 2 is 0x800000,
        // whose sign has flipped, so the result is 0x7FFFFF.
        return sign_of(x) ? 0x800000 : 0x7FFFFF;
    }
    case es5510_ls15:
        set(es5510_cc_negative, false);
        set(es5510_cc_carry, sign_of(x));
        return int32_t((x & 0xFF) << 15);
    case es5510_diff: return int32_t(adder(0x7FFFFF, x, true, false));
    case es5510_asr:
        set(es5510_cc_negative, sign_of(x));
        set(es5510_cc_carry, x & 1);
        // The sign sits in bit 23, where a 32-bit shift does not repeat it, so it is put back by
        // hand: 0x800000 becomes 0x400000 and then 0xC00000.
        return int32_t((x & 0x800000) | uint32_t(int32_t(x) >> 1));
    default: return 0;  // END
    }
}

inline int32_t read_register(const es5510_device& d, uint32_t n) {
    if (n < 192) return int32_t(d.gpr(n));
    if (n >= 234 && n <= 241) return int32_t(d.serial_register(n - 234)) * 256;
    switch (n) {
    case 242:
        // The accumulator keeps the full sum after an overflow, so its sign still tells which
        // limit to show. The two halves together read 0x7FFFFFFFFFFF or 0x800000000000.
        if (d.mac_overflow) return d.mac_accumulator < 0 ? 0 : 0xFFFFFF;
        return int32_t(uint64_t(d.mac_accumulator) & mask24);
    case 243:
        if (d.mac_overflow) return d.mac_accumulator < 0 ? 0x800000 : 0x7FFFFF;
        return int32_t((uint64_t(d.mac_accumulator) >> 24) & mask24);
    // Number 244 has two meanings: a read gives the delay input latch, while a write sets the
    // memory size and leaves that latch alone.
    case 244: return d.dil();
    case 245: return d.ring_length();
    case 246: return d.table_a_base();
    case 247: return d.table_b_base();
    case 248: return d.delay_base();
    case 249: return d.register_249();
    case 250: return int32_t(int8_t(d.ccr()));
    case 251: return int32_t(int8_t(d.cmr()));
    case 252: return 0xFFFFFF;
    case 253: return 0x800000;
    case 254: return 0x7FFFFF;
    default: return 0;
    }
}

inline void write_register(es5510_device& d, uint32_t n, int32_t value) {
    const uint32_t v = uint32_t(value) & mask24;
    if (n < 192) {
        d.regs[n] = int32_t(v);
        return;
    }
    if (n >= 234 && n <= 241) {
        d.regs[n] = int32_t(int16_t(uint16_t(v >> 8))) * 256;
        return;
    }
    switch (n) {
    // Writing the low half keeps the overflow flag, so both halves go on reading as the limit
    // until the high half is written.
    case 242: d.mac_accumulator = sign_extend_48((uint64_t(d.mac_accumulator) & ~uint64_t(mask24)) | v); break;
    case 243:
        d.mac_accumulator = sign_extend_48((uint64_t(d.mac_accumulator) & mask24) | (uint64_t(v) << 24));
        d.mac_overflow = 0;
        break;
    case 244: {
        const unsigned bits = unsigned(std::countr_one(v));
        // Only the unbroken run of ones from bit 0 counts: 0x0000FD has a zero in bit 1, so the
        // size is 1, the low mask 1 and the step 2. With at most 24 ones the shifts below stay in
        // range.
        d.memory_shift = uint8_t(bits);
        d.memory_low_mask = (1u << bits) - 1;
        d.memory_high_mask = mask24 & ~d.memory_low_mask;
        d.memory_step = int32_t(1u << bits);
        break;
    }
    case 245:
    case 246:
    case 247:
    case 248:
    case 249: d.regs[n] = int32_t(v); break;
    case 250:
    case 251: d.regs[n] = int32_t(int8_t(uint8_t(v))); break;
    default: break;
    }
}

inline void push_dol(es5510_device& d, int32_t value) {
    if (d.dol_count < 2) {
        d.dol[d.dol_count++] = value;
    } else {
        // A full queue drops its oldest entry: after pushes of 1, 2 and 3 it holds 2 and 3.
        d.dol[0] = d.dol[1];
        d.dol[1] = value;
    }
}

inline void end_pass(es5510_device& d) {
    // The program counter is left to the caller, which stores the index that follows the last
    // instruction run.
    d.host_control &= uint8_t(~4);
    d.pass_state = 1;
}

// Steps 2-11 of a step at instruction `index`; returns the next instruction.
inline uint32_t instruction_step(es5510_device& d, uint32_t index) {
    const fields ins = decode(d.instructions[index]);
    // Both accesses are copied before the stages move up, because the copies are needed later in
    // this step: the older one completes a read at the start, the newer one a write at the end.
    const es5510_memory_stage old = d.memory_stages[1];
    const es5510_memory_stage prev = d.memory_stages[0];
    d.memory_stages[2] = old;
    d.memory_stages[1] = prev;

    // Read completion of the access two instructions back.
    if (old.kind != es5510_access_write) d.regs[244] = old.io ? 0 : int32_t(d.delay_memory[old.address & 0xFFFFF]) * 256;

    // This instruction's access, addressed by the general register of its own index.
    const uint32_t x = d.gpr(index);
    // The offset was read before the previous instruction's results land below, so an instruction
    // cannot supply the offset of the one right after it.
    uint32_t address = 0;
    switch (ins.memory_space) {
    case es5510_space_delay: {
        // A ring of zero or less (no register write makes one) gives address 0.
        const int32_t n = int32_t(x + uint32_t(d.delay_base()));
        const int32_t ring = int32_t(uint32_t(d.memory_step) + uint32_t(d.ring_length()));
        // With a step of 0x10 and a ring length of 0x4F0 the ring is 0x500: a sum of 0x520 leaves
        // 0x20, and the shift by 4 makes that word 2.
        address = ring > 0 ? (uint32_t(n % ring) & d.memory_high_mask) >> d.memory_shift : 0;
        break;
    }
    case es5510_space_table_a: address = ((x + uint32_t(d.table_a_base())) & d.memory_high_mask) >> d.memory_shift; break;
    case es5510_space_table_b: address = ((x + uint32_t(d.table_b_base())) & d.memory_high_mask) >> d.memory_shift; break;
    default: address = x & 0xFFFFF0; break;
    }
    d.memory_stages[0] = es5510_memory_stage{address, ins.memory_io, ins.memory_kind, 0};

    // This must be decided before the previous instruction's ALU work, whose flags arrive further
    // down: a condition directly after a CMP still sees the codes from before it. With CCR 0x0F, a
    // CMR of 0x08 fails and 0x0C, which inverts the test, holds. A failed condition stops the
    // multiply and the ALU operation, but not the memory access or the work of END.
    bool condition = true;
    if (ins.conditional) {
        const bool any = (d.ccr() & d.cmr() & 0xF8) != 0;
        condition = (d.cmr() & 4) ? any : !any;
    }

    // The previous instruction's multiply.
    if (d.mac_execute) {
        const int64_t product =
            int64_t(uint64_t(sign_extend_24(d.mac_c_value) * sign_extend_24(d.mac_d_value)) << (d.mac_shift & 63));
        // The sum is formed in unsigned arithmetic, where wrapping is defined, and is not cut to
        // 48 bits, so the range check can see how far it went.
        const int64_t result =
            d.latched.accumulate ? int64_t(uint64_t(product) + uint64_t(d.mac_accumulator)) : product;
        d.mac_product = product;
        d.mac_result = result;
        d.mac_accumulator = result;
        // The top limit is one short of 2^47, so 0x800000 times itself with a shift of 1, which is
        // exactly 2^47, counts as an overflow and gives 0x7FFFFF.
        const bool overflow = result < -(int64_t(1) << 47) || result > (int64_t(1) << 47) - 1;
        d.mac_overflow = overflow;
        const int32_t out =
            overflow ? (result < 0 ? 0x800000 : 0x7FFFFF) : int32_t((uint64_t(result) >> 24) & mask24);
        if (d.latched.mac_destination & es5510_to_register) write_register(d, d.latched.c, out);
        if (d.latched.mac_destination & es5510_to_dol) push_dol(d, out);
    }

    // This instruction's multiply operands.
    d.mac_execute = condition;
    // The operands are read after the previous multiply has been written but before the previous
    // ALU result is. A multiply result therefore reaches the next multiply, while an ALU result
    // arrives one instruction later.
    d.mac_c_value = ins.mac_source == es5510_from_dil ? d.dil() : read_register(d, ins.c);
    d.mac_d_value = read_register(d, ins.d);

    // The previous instruction's ALU operation.
    if (d.alu_execute) {
        uint8_t cc = d.ccr();
        const int32_t result = alu(d.latched.operation, d.alu_a_value, d.alu_b_value, cc);
        d.alu_result = result;
        if (d.latched.alu_destination & es5510_to_register) write_register(d, d.latched.a, result);
        if (d.latched.alu_destination & es5510_to_dol) push_dol(d, result);
        // The flags go in after the result, so an ALU operation that names the CCR as its
        // destination has its value replaced by the flags whenever it updates them.
        if (d.latched.update_ccr) d.regs[250] = int32_t(int8_t(cc));
    }

    // This instruction's ALU operands; END moves the delay line on.
    d.latched.a = ins.a;
    d.latched.b = ins.b;
    d.latched.c = ins.c;
    d.latched.d = ins.d;
    d.latched.operation = ins.operation;
    d.latched.operands = ins.operands;
    d.latched.alu_source = ins.alu_source;
    d.latched.alu_destination = ins.alu_destination;
    d.latched.mac_source = ins.mac_source;
    d.latched.mac_destination = ins.mac_destination;
    d.latched.conditional = ins.conditional;
    d.latched.accumulate = ins.accumulate;
    d.latched.memory_kind = ins.memory_kind;
    d.latched.memory_io = ins.memory_io;
    d.latched.memory_space = ins.memory_space;
    d.latched.update_ccr = ins.update_ccr;
    d.alu_execute = condition;
    uint32_t next = index + 1;
    if (ins.operands == 2) {
        d.alu_a_value = ins.alu_source == es5510_from_dil ? d.dil() : read_register(d, ins.a);
        d.alu_b_value = read_register(d, ins.b);
    } else if (ins.operands == 1) {
        d.alu_b_value = ins.alu_source == es5510_from_dil ? d.dil() : read_register(d, ins.b);
    } else {
        // The base moves down one step for each END, even when its condition fails. From 0 with a
        // step of 1 and a ring length of 1000 it would be -1, so it becomes 1000.
        d.regs[248] = d.delay_base() - d.memory_step;
        if (d.delay_base() < 0) d.regs[248] = d.ring_length();
        if (d.stop_at_end) end_pass(d);
        else next = 0;
    }

    // Write completion of the previous instruction's access.
    if (prev.kind != es5510_access_read) {
        // The previous instruction's results were pushed earlier in this step, so with an empty
        // queue an instruction can store its own result. Accesses to I/O space, and those that are
        // neither read nor write, still take an entry off but store nothing.
        if (prev.kind == es5510_access_write && !prev.io)
            d.delay_memory[prev.address & 0xFFFFF] = int16_t(uint16_t(uint32_t(d.dol[0]) >> 8));
        // Taking an entry off an empty queue still copies the second slot down; only the count
        // stops at 0.
        d.dol[0] = d.dol[1];
        if (d.dol_count > 0) d.dol_count--;
    }
    return next == es5510_device::instruction_count ? 0 : next;
}

inline void step(es5510_device& d) {
    if (d.pass_state == 0) {
        d.pc = uint8_t(instruction_step(d, d.pc));
    } else if (d.stop_at_end) {
        d.host_control &= uint8_t(~4);
    } else {
        // Starting a pass uses up the whole step; instruction 0 runs in the next one.
        d.pass_state = 0;
        d.host_control |= 4;
        d.pc = 0;
    }
}

inline void execute(es5510_device& d) {
    while (d.countdown > 0) {
        step(d);
        d.countdown--;
    }
}

inline void run_sample(es5510_device& d) {
    // The first step runs with stop-at-END clear so that it can start a new pass. If a pass was
    // still under way, it runs one instruction instead, and an END there goes back to instruction
    // 0 without ending the pass.
    d.stop_at_end = 0;
    d.countdown = 1;
    // This has to be noted before the first step changes the state: an instruction run there
    // counts towards the limit of 160, while merely starting a pass does not.
    const bool was_running = d.pass_state == 0;
    execute(d);
    if (d.pass_state == 1) return;
    d.stop_at_end = 1;
    uint32_t index = d.pc;
    for (uint32_t executed = was_running ? 1 : 0; d.pass_state == 0; executed++) {
        if (executed == es5510_device::instruction_count) {
            // Reaching the limit ends the pass without the work of END, so the delay base stays
            // where it is.
            end_pass(d);
            break;
        }
        index = instruction_step(d, index);
    }
    d.pc = uint8_t(index);
}

}  // namespace es5510_reference
