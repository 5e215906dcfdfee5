// The ES5510's program compiled: instruction words decoded, each step's record made
// from the instructions it involves, and the marks a pass from instruction 0 lets the
// records carry (work whose result nothing reads, accumulator writes, the last step
// whose work surely runs), set again whenever an instruction changes.
#include <algorithm>

#include "sound/es5510.h"
#include "sound/es5510_tables.h"

es5510_decoded es5510_decode(uint64_t word) {
    es5510_decoded d;
    d.d = uint8_t(word >> 40);
    d.c = uint8_t(word >> 32);
    d.b = uint8_t(word >> 24);
    d.a = uint8_t(word >> 16);
    d.operation = uint8_t((word >> 12) & 15);
    d.operands = es5510_alu_ops[d.operation].operands;
    const es5510_mux_row& row = es5510_mux_table[(word >> 8) & 15];
    d.alu_source = row.alu_source;
    d.alu_destination = row.alu_destination;
    d.mac_source = row.mac_source;
    d.mac_destination = row.mac_destination;
    d.conditional = uint8_t((word >> 7) & 1);
    d.accumulate = uint8_t((word >> 6) & 1);
    const es5510_mem_op& mem = es5510_mem_ops[(word >> 3) & 7];
    d.memory_kind = mem.kind;
    d.memory_space = mem.space;
    d.memory_io = uint8_t(mem.space == es5510_space_io);
    d.update_ccr = uint8_t(!d.conditional || d.operation == es5510_cmp);
    es5510_prepare(d);
    return d;
}

void es5510_prepare(es5510_decoded& d) {
    // Registers 192-233 and 255 read 0 as 192 does. Slot 255 takes the results that go
    // to no register or to one that ignores writes, and those to specials 242-251,
    // which the step then writes on a path of its own (a rare bit); a serial register
    // is written in place, its bits 8-23 kept.
    auto read_slot = [](uint8_t n) {
        return (n >= es5510_device::register_count && n <= 233) || n == 255 ? es5510_zero_slot : n;
    };
    auto serial = [](uint8_t n, uint8_t destination) { return (destination & es5510_to_register) && n >= 234 && n <= 241; };
    auto write_slot = [&serial](uint8_t n, uint8_t destination) {
        return ((destination & es5510_to_register) && n < es5510_device::register_count) || serial(n, destination)
                   ? n
                   : es5510_no_register_slot;
    };
    auto special = [](uint8_t n, uint8_t destination) { return (destination & es5510_to_register) && n >= 242 && n <= 251; };
    // A loaded stage's operation beyond 15 yields what END yields.
    const uint8_t operation = d.operation < 16 ? d.operation : uint8_t(es5510_end);
    const uint8_t operands = es5510_alu_ops[operation].operands;
    d.c_slot = d.mac_source == es5510_from_dil ? es5510_dil_slot : read_slot(d.c);
    d.d_slot = read_slot(d.d);
    const uint8_t first = d.alu_source == es5510_from_dil ? es5510_dil_slot : read_slot(operands == 2 ? d.a : d.b);
    d.a_slot = operands == 2 ? first : read_slot(d.a);  // a one-operand operation keeps A's value
    d.b_slot = operands == 2 ? read_slot(d.b) : first;
    d.mac_slot = write_slot(d.c, d.mac_destination);
    d.alu_slot = write_slot(d.a, d.alu_destination);
    d.mac_serial = uint8_t(serial(d.c, d.mac_destination));
    d.alu_serial = uint8_t(serial(d.a, d.alu_destination));
    auto reads = [&](uint8_t lo, uint8_t hi) {
        auto in = [lo, hi](uint8_t slot) { return slot >= lo && slot <= hi; };
        return in(d.c_slot) || in(d.d_slot) || (operands >= 1 && in(d.b_slot)) || (operands == 2 && in(d.a_slot));
    };
    d.rare = uint8_t((special(d.c, d.mac_destination) ? es5510_rare_mac_special : 0) |
                     (special(d.a, d.alu_destination) ? es5510_rare_alu_special : 0) |
                     (reads(242, 243) ? es5510_rare_reads_mac : 0) | (reads(250, 250) ? es5510_rare_reads_ccr : 0) |
                     (operands == 0 ? es5510_rare_end : 0));
    // The delay line and the tables add their base to the address register, I/O adds 0.
    d.base_slot = d.memory_space == es5510_space_delay     ? 248
                  : d.memory_space == es5510_space_table_a ? 246
                  : d.memory_space == es5510_space_table_b ? 247
                                                           : es5510_zero_slot;
    d.memory_access = es5510_memory_access(d.memory_kind, d.memory_io);
}

uint8_t es5510_completion_of(const es5510_decoded& d) {
    switch (d.memory_kind) {
    case es5510_access_write: return d.memory_io ? es5510_completes_pop : es5510_completes_store;
    case es5510_access_read_dump: return d.memory_io ? es5510_completes_pop : es5510_completes_load_pop;
    default: return d.memory_io ? es5510_completes_zero : es5510_completes_load;
    }
}

es5510_step es5510_compile_step(const es5510_decoded& before, const es5510_decoded& prev, const es5510_decoded& ins,
                                uint32_t index) {
    es5510_step s{};
    s.c_slot = ins.c_slot;
    s.d_slot = ins.d_slot;
    s.a_slot = ins.operands == 2 ? ins.a_slot : es5510_no_register_slot;
    s.b_slot = ins.b_slot;
    s.prev_mac_slot = prev.mac_slot;
    s.prev_alu_slot = prev.alu_slot;
    s.prev_accumulate = prev.accumulate ? ~uint64_t(0) : 0;
    s.prev_mac_keep = prev.mac_serial ? 0xFFFFFF00u : 0x00FFFFFFu;
    s.prev_alu_keep = prev.alu_serial ? 0xFFFFFF00u : 0x00FFFFFFu;

    s.index = uint8_t(index);
    s.base_slot = ins.base_slot;
    s.space = ins.memory_space & 3;
    s.access = ins.memory_access;
    s.addressing = s.space == es5510_space_delay ? es5510_addressed_delay
                   : s.space == es5510_space_io    ? es5510_addressed_io
                                                   : es5510_addressed_table;
    s.completion = es5510_completion_of(before);
    s.memory_handler = es5510_memory_handler_of(s.completion, s.addressing);
    s.back_2 = before.index;

    s.next = uint8_t(index + 1 < es5510_device::instruction_count ? index + 1 : 0);
    s.conditional = ins.conditional;
    s.rare = ins.rare;
    s.prev_operation = prev.operation < 16 ? prev.operation : uint8_t(es5510_end);
    s.prev_conditional = uint8_t(prev.conditional != 0);
    s.prev_update_ccr = prev.update_ccr;
    s.prev_pushes = uint8_t(((prev.mac_destination & es5510_to_dol) ? 1 : 0) | ((prev.alu_destination & es5510_to_dol) ? 2 : 0));
    s.prev_rare = uint8_t(prev.rare & (es5510_rare_mac_special | es5510_rare_alu_special));
    s.prev_c = prev.c;
    s.prev_a = prev.a;
    s.handler = es5510_handler_of(s);
    es5510_set_code(s);
    return s;
}

uint16_t es5510_handler_of(const es5510_step& s) {
    // The specialised handlers take the CCR update from the condition (a conditional
    // instruction updates it only as a CMP), as every decoded instruction has it.
    // An END before (only a pass that starts behind it runs into one) is rare too.
    const bool regular = s.prev_update_ccr == uint8_t(!s.prev_conditional || s.prev_operation == es5510_cmp) &&
                         s.prev_operation != es5510_end;
    if (s.prev_rare || s.rare || !regular || s.after_accumulator_write || s.last_sure_work)
        return es5510_general_handler;
    const uint32_t mode = s.prev_conditional  ? es5510_prev_conditional
                          : s.prev_ccr_unused ? es5510_prev_ccr_unused
                                              : es5510_prev_updates_ccr;
    return es5510_handler_of(s.prev_operation, mode, s.prev_pushes, s.conditional);
}

namespace {

// The CCR flags an unconditional ALU operation sets for certain, and may set (ASL2 and
// ASL8 set the negative flag only when they saturate).
struct ccr_effect {
    uint8_t surely, maybe;
};

ccr_effect ccr_effect_of(uint32_t operation) {
    constexpr uint8_t all = es5510_cc_negative | es5510_cc_carry | es5510_cc_overflow | es5510_cc_less_than |
                            es5510_cc_zero;
    switch (operation) {
    case es5510_add:
    case es5510_sub:
    case es5510_addu:
    case es5510_subu:
    case es5510_cmp:
    case es5510_diff: return {all, all};
    case es5510_and:
    case es5510_or:
    case es5510_xor: return {es5510_cc_negative | es5510_cc_zero, es5510_cc_negative | es5510_cc_zero};
    case es5510_abs:
    case es5510_ls15:
    case es5510_asr: return {es5510_cc_negative | es5510_cc_carry, es5510_cc_negative | es5510_cc_carry};
    case es5510_asl2:
    case es5510_asl8:
        return {es5510_cc_overflow | es5510_cc_zero, es5510_cc_overflow | es5510_cc_zero | es5510_cc_negative};
    default: return {0, 0};  // MOV, END
    }
}

void mark_accumulator_writes(const es5510_decoded* program, es5510_step* steps) {
    auto writes_accumulator = [](const es5510_decoded& d) {
        auto half = [](uint8_t n) { return n == 242 || n == 243; };
        return ((d.mac_destination & es5510_to_register) && half(d.c)) ||
               ((d.alu_destination & es5510_to_register) && half(d.a));
    };
    // Step i carries out the multiply of instruction i - 1, then its register writes.
    bool written = false;
    for (uint32_t i = 1; i < es5510_device::instruction_count; i++) {
        es5510_step& s = steps[i];
        const es5510_decoded& prev = program[i - 1];
        const uint8_t after = uint8_t(written);
        if (!prev.conditional) written = false;
        if (writes_accumulator(prev)) written = true;
        if (s.after_accumulator_write != after) {
            s.after_accumulator_write = after;
            s.handler = es5510_handler_of(s);
            es5510_set_code(s);
        }
    }
}

// The last instruction of a pass from instruction 0: its first END, or 159.
uint32_t last_of_pass(const es5510_decoded* program) {
    for (uint32_t i = 0; i < es5510_device::instruction_count; i++)
        if (program[i].operation == es5510_end) return i;
    return es5510_device::instruction_count - 1;
}

void mark_last_sure_work(const es5510_decoded* program, es5510_step* steps) {
    const uint32_t last = last_of_pass(program);
    uint32_t sure = 0;
    for (uint32_t m = 1; m <= last; m++)
        if (!program[m - 1].conditional) sure = m;
    for (uint32_t m = 0; m < es5510_device::instruction_count; m++) {
        es5510_step& s = steps[m];
        const uint8_t marked = uint8_t(m == sure && m != 0);
        if (s.last_sure_work != marked) {
            s.last_sure_work = marked;
            s.handler = es5510_handler_of(s);
            es5510_set_code(s);
        }
    }
}

void mark_unused_memory_work(const es5510_decoded* program, es5510_step* steps) {
    constexpr uint32_t n = es5510_device::instruction_count;
    const uint32_t last = last_of_pass(program);
    auto completes_read = [](uint8_t c) {
        return c == es5510_completes_load || c == es5510_completes_zero || c == es5510_completes_load_pop;
    };
    // Step m first completes the access of instruction m - 2, then loads its operands,
    // DIL among them; a general step may read it anywhere, and the state keeps the DIL
    // of the pass's end.
    bool unused_read[n + 2] = {};
    bool live = true;
    for (uint32_t m = last; m >= 1; m--) {
        const es5510_step& s = steps[m];
        const bool reads = es5510_handler_of(s) == es5510_general_handler || s.c_slot == es5510_dil_slot ||
                           s.d_slot == es5510_dil_slot || s.a_slot == es5510_dil_slot || s.b_slot == es5510_dil_slot;
        const bool read_later = reads || live;
        const bool writes = completes_read(s.completion);
        unused_read[m] = writes && !read_later;
        live = writes ? false : read_later;
    }
    for (uint32_t m = 0; m < n; m++) {
        es5510_step& s = steps[m];
        uint8_t completion = s.completion, addressing = s.addressing;
        if (m >= 1 && m <= last) {
            if (unused_read[m])
                completion = completion == es5510_completes_load_pop ? es5510_completes_pop : es5510_completes_nothing;
            // The address serves a store, a load two steps on, or the state.
            const es5510_decoded& ins = program[m];
            const bool stores = (ins.memory_access & es5510_stores) != 0;
            const bool loads = (ins.memory_access & es5510_loads) != 0;
            const bool kept = m + 2 > last || !unused_read[m + 2];
            if (!stores && !(loads && kept) && m + 2 < last) addressing = es5510_addressed_nothing;
        }
        const uint8_t handler = es5510_memory_handler_of(completion, addressing);
        if (s.memory_handler != handler) {
            s.memory_handler = handler;
            es5510_set_code(s);
        }
    }
}

void mark_unused_ccr(const es5510_decoded* program, es5510_step* steps) {
    constexpr uint32_t n = es5510_device::instruction_count;
    const uint32_t last = last_of_pass(program);
    // Backwards from the end of the pass, where the whole CCR is read: the flags some
    // later step reads before they are set again.
    uint8_t live = 0xFF;
    for (uint32_t i = n; i-- > 0;) {
        es5510_step& s = steps[i];
        const bool in_pass = i >= 1 && i <= last;
        bool unused = false;
        if (in_pass) {
            // Step i: the condition of instruction i reads the CCR, then the ALU work of
            // instruction i - 1 sets its flags. A general step may read it anywhere.
            const bool general = es5510_handler_of(s) == es5510_general_handler;
            const es5510_decoded& prev = program[i - 1];
            const ccr_effect e = ccr_effect_of(prev.operation);
            unused = !general && !prev.conditional && (e.maybe & live) == 0;
            if (!prev.conditional) live = uint8_t(live & ~e.surely);
            if (general || program[i].conditional) live = 0xFF;
        }
        if (s.prev_ccr_unused != uint8_t(unused)) {
            s.prev_ccr_unused = uint8_t(unused);
            s.handler = es5510_handler_of(s);
            es5510_set_code(s);
        }
    }
}

}  // namespace

void es5510_mark_pass(const es5510_decoded* program, es5510_step* steps) {
    // The CCR marks need the general steps the first two make; the memory marks too.
    mark_accumulator_writes(program, steps);
    mark_last_sure_work(program, steps);
    mark_unused_ccr(program, steps);
    mark_unused_memory_work(program, steps);
}

void es5510_device::decode_all() {
    program_version++;
    for (uint32_t i = 0; i < instruction_count; i++) {
        program[i] = es5510_decode(instructions[i]);
        program[i].index = uint8_t(i);
    }
    for (uint32_t i = 0; i < instruction_count; i++) compile(i);
    steps[instruction_count] = es5510_step{};
    steps[instruction_count].memory_handler = es5510_wrap_handler;
    es5510_set_code(steps[instruction_count]);
}

void es5510_device::compile(uint32_t index) {
    // Past instruction 159 the program goes on at 0.
    const uint32_t prev = index ? index - 1 : instruction_count - 1;
    const uint32_t before = prev ? prev - 1 : instruction_count - 1;
    steps[index] = es5510_compile_step(program[before], program[prev], program[index], index);
}

void es5510_device::decode(uint32_t index) {
    program_version++;
    program[index] = es5510_decode(instructions[index]);
    program[index].index = uint8_t(index);
    for (uint32_t k = 0; k < 3; k++) compile((index + k) % instruction_count);
}
