// The ES5510's pass, the one the board runs once per output sample, and the single
// steps of the processor's own clocking.
//
// Pipeline: an instruction's MAC and ALU work is decoded in its own step and carried
// out in the next one (MAC first, then ALU), and a delay-memory read reaches DIL two
// instructions after the one that issued it.
//
// The pass is the sound board's hottest loop (160 steps, 29,761 times an emulated
// second). It runs threaded through the compiled step records (es5510.h): every step
// has a memory part and an arithmetic part, each a handler specialised by what the
// record's instructions fix, and each jumps straight to the next part's handler. The
// steps work on the device's own register file; the accumulator, the CCR, the operand
// latches and the execute flags stay in the handlers' registers. The first step of a
// pass, whose earlier instruction is the latched stage, and the steps with rare work
// run in the general handler, the same step with every choice made from the record at
// run time; so does every step of a pass that does not start at instruction 0, since
// the records leave out work that only a pass from there never reads.
// tests/sound/es5510_reference_test.cpp holds the pass to a straightforward model of it.
#include "sound/es5510.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "sound/es5510_alu.h"
#include "sound/es5510_registers.h"
#include "sound/es5510_tables.h"

using namespace es5510_alu;

// The parts a step is made of are inlined into every handler. Built with the
// sanitizers, they stay functions of their own: the same code, but a handler body the
// compiler's instrumented passes take minutes over otherwise.
#if defined(__SANITIZE_ADDRESS__)
#define ES5510_STEP_PART [[gnu::noinline]]
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ES5510_STEP_PART [[gnu::noinline]]
#endif
#endif
#ifndef ES5510_STEP_PART
#define ES5510_STEP_PART ES5510_HOT
#endif

int32_t es5510_device::alu_op(uint8_t operation, int32_t a, int32_t b, uint8_t& cc) {
    return alu_compute(operation, a, b, cc);
}

void es5510_device::end_pass() {
    host_control &= uint8_t(~4);
    pass_state = 1;
}

namespace {

void set_memory_size(es5510_spaces& t, const es5510_memory_size& size, int32_t ring_length) {
    t.size = size;
    t.ring_length = ring_length;
    t.set = 1;
    const int32_t ring = int32_t(uint32_t(size.step) + uint32_t(ring_length));
    for (uint32_t space : {es5510_space_delay, es5510_space_table_a, es5510_space_table_b}) {
        t.mask[space] = size.high_mask;
        t.shift[space] = size.shift;
        t.ring[space] = 0xFFFFFFFF;
    }
    t.ring[es5510_space_delay] = ring > 0 ? uint32_t(ring) : 1;
    const uint32_t r = t.ring[es5510_space_delay];
    t.power_of_two_ring = (r & (r - 1)) == 0;
    t.ring_mask = (r - 1) & size.high_mask;
    t.mask[es5510_space_io] = 0xFFFFF0;
    t.shift[es5510_space_io] = 0;
    t.ring[es5510_space_io] = 0xFFFFFFFF;
}

// A delay-line sum of two rings or more (or one a loaded state made negative): its
// signed remainder.
[[gnu::noinline]] uint32_t ring_remainder(uint32_t sum, uint32_t ring) {
    return uint32_t(int32_t(sum) % int32_t(ring));
}

// What a result written to special 242-251 leaves: the accumulator, its overflow
// flag and the CCR, which the pass keeps in its locals.
struct special_result {
    int64_t accumulator;
    uint32_t overflow;
    uint8_t cc;
};

ES5510_HOT void show_accumulator(int32_t* r, int64_t accumulator, uint32_t overflow) {
    r[242] = es5510_mac_low(accumulator, overflow);
    r[243] = es5510_mac_high(accumulator, overflow);
}

// A result written to special 242-251, out of the loop.
[[gnu::noinline]] special_result write_special_in_pass(int32_t* r, es5510_spaces& t, uint32_t number, int32_t value,
                                                       special_result s) {
    const uint32_t v = uint32_t(value) & mask24;
    switch (number) {
    case 242:
        s.accumulator = es5510_with_mac_low(s.accumulator, v);
        show_accumulator(r, s.accumulator, s.overflow);
        break;
    case 243:
        s.accumulator = es5510_with_mac_high(s.accumulator, v);
        s.overflow = 0;
        show_accumulator(r, s.accumulator, s.overflow);
        break;
    case 244: set_memory_size(t, es5510_memory_size_of(v), r[245]); break;
    case 245:
        r[245] = int32_t(v);
        set_memory_size(t, t.size, r[245]);
        break;
    case 250:
        r[250] = int32_t(int8_t(uint8_t(v)));
        s.cc = uint8_t(v);
        break;
    case 251: r[251] = int32_t(int8_t(uint8_t(v))); break;
    default: r[number] = int32_t(v); break;  // 246-249
    }
    return s;
}

// The earlier instruction's work as a specialised handler has it: fixed.
template <uint32_t Operation, uint32_t Mode, uint32_t Pushes>
struct fixed_prev {
    static constexpr bool general = false;
    // Unconditional work leaves the last product and ALU result: see last_sure_work.
    static constexpr bool keeps_last_results = Mode == es5510_prev_conditional;
    static constexpr uint32_t operation(const es5510_step&) { return Operation; }
    static constexpr bool conditional(const es5510_step&) { return Mode == es5510_prev_conditional; }
    static constexpr bool update_ccr(const es5510_step&) {
        return Mode == es5510_prev_updates_ccr || (Mode == es5510_prev_conditional && Operation == es5510_cmp);
    }
    static constexpr bool mac_pushes(const es5510_step&) { return Pushes & 1; }
    static constexpr bool alu_pushes(const es5510_step&) { return Pushes & 2; }
};

// ... and as the general handler reads it from the record.
struct any_prev {
    static constexpr bool general = true;
    static constexpr bool keeps_last_results = true;
    static uint32_t operation(const es5510_step& s) { return s.prev_operation; }
    static bool conditional(const es5510_step&) { return true; }  // the execute flags decide
    static bool update_ccr(const es5510_step& s) { return s.prev_update_ccr; }
    static bool mac_pushes(const es5510_step& s) { return s.prev_pushes & 1; }
    static bool alu_pushes(const es5510_step& s) { return s.prev_pushes & 2; }
};

// A part that takes its choice from the record's access, space or condition at run time.
constexpr uint32_t any_completion = 6, any_addressing = 4, any_condition = 2;

constexpr uint32_t run_alu = 1, run_mac = 2;

// A memory stage as a pass carries it: the address in the low word, the access
// (es5510_memory_access) in the high one.
ES5510_HOT uint64_t stage_word(uint32_t address, uint32_t access) { return uint64_t(address) | uint64_t(access) << 32; }
ES5510_HOT uint64_t stage_word(const es5510_memory_stage& m) {
    return stage_word(m.address, es5510_memory_access(m.kind, m.io));
}

// Whether the accumulator lies outside the 48 signed bits: the overflow flag of the
// multiply that left it.
ES5510_HOT uint8_t accumulator_overflows(int64_t accumulator) {
    return uint8_t(uint64_t((accumulator >> 24) + 0x800000) > 0xFFFFFF);
}

// What the steps keep in registers: the accumulator, the CCR, the operand latches,
// the execute flags and this step's access. The DOL queue, the overflow flag and the
// values kept only for the state stay in the device's fields, written where they
// change.
struct hot_state {
    int64_t accumulator;
    int32_t a, b, c, d;
    uint32_t run;
    uint8_t cc;
    uint64_t current;
};

// What only the general handler reads besides the device.
struct pass {
    es5510_device& d;
    uint32_t product_shift;
    bool first, first_free_running, ended;
    // The device's last MAC result and overflow flag are its own: a write of special
    // 242 or 243 has changed the accumulator since the last multiply. Otherwise they
    // are what the accumulator says (accumulator_overflows), and the specialised
    // handlers leave them unwritten.
    bool pinned;
    uint32_t index, last;
};

// ---- memory --------------------------------------------------------------------------

ES5510_HOT void pop(es5510_device& d) {
    d.dol[0] = d.dol[1];
    d.dol_count >>= 1;  // 2 becomes 1, 1 and 0 become 0
}

// Write completion of an access: a write outside I/O stores DOL[0]; a write or a
// read-and-dump then pops the queue.
template <uint32_t Completes>
ES5510_STEP_PART void complete_write(es5510_device& d, uint64_t stage) {
    const uint32_t access = uint32_t(stage >> 32);
    if (Completes == any_completion ? (access & es5510_stores) != 0 : Completes == es5510_completes_store) {
        const uint32_t word = uint32_t(stage) & 0xFFFFF;
        d.delay_memory[word] = int16_t(uint16_t(uint32_t(d.dol[0]) >> 8));
        d.delay_written.mark(word);
    }
    if (Completes == any_completion ? (access & es5510_pops) != 0
                                    : Completes == es5510_completes_store || Completes == es5510_completes_pop ||
                                          Completes == es5510_completes_load_pop)
        pop(d);
}

// Read completion: DIL takes the delay-memory word (0 from I/O) unless the access was
// a write.
template <uint32_t Completes>
ES5510_STEP_PART void complete_read(es5510_device& d, uint64_t stage) {
    int32_t& dil = d.regs[es5510_dil_slot];
    if constexpr (Completes == any_completion) {
        const uint32_t access = uint32_t(stage >> 32);
        if (access & es5510_completes_read)
            dil = (access & es5510_loads) ? int32_t(d.delay_memory[uint32_t(stage) & 0xFFFFF]) * 256 : 0;
    } else if constexpr (Completes == es5510_completes_load || Completes == es5510_completes_load_pop) {
        dil = int32_t(d.delay_memory[uint32_t(stage) & 0xFFFFF]) * 256;
    } else if constexpr (Completes == es5510_completes_zero) {
        dil = 0;
    }
}

// This instruction's access, from the general register of its own index. Registers
// keep a delay-line sum below two rings.
template <uint32_t Addressed>
ES5510_STEP_PART uint64_t address(const es5510_device& d, const es5510_step& s) {
    const int32_t* const r = d.regs;
    const es5510_spaces& t = d.spaces;
    const uint32_t x = uint32_t(r[s.index]);
    uint32_t at;
    if constexpr (Addressed == es5510_addressed_io) {
        at = x & 0xFFFFF0;
    } else if constexpr (Addressed == es5510_addressed_table) {
        at = ((x + uint32_t(r[s.base_slot])) & t.mask[es5510_space_table_a]) >> t.shift[es5510_space_table_a];
    } else if (Addressed == es5510_addressed_delay && t.power_of_two_ring) {
        at = ((x + uint32_t(r[s.base_slot])) & t.ring_mask) >> t.shift[es5510_space_delay];
    } else {
        const uint32_t space = Addressed == any_addressing ? s.space : uint32_t(es5510_space_delay);
        uint32_t sum = x + uint32_t(r[s.base_slot]);
        const uint32_t ring = t.ring[space];
        sum = sum >= ring ? sum - ring : sum;
        if (sum >= ring) [[unlikely]]
            sum = ring_remainder(sum + ring, ring);
        at = (sum & t.mask[space]) >> t.shift[space];
    }
    return stage_word(at, s.access);
}

// ---- arithmetic ------------------------------------------------------------------------

ES5510_HOT void push(es5510_device& d, int32_t v) {
    // Fewer than two entries: appended; two: the oldest is dropped.
    if (d.dol_count < 2) {
        d.dol[d.dol_count++] = v;
    } else {
        d.dol[0] = d.dol[1];
        d.dol[1] = v;
    }
}

// Steps 5-9: this instruction's condition, the earlier one's multiply, this one's
// multiply operands, the earlier one's ALU operation, this one's ALU operands. Only
// the general handler reads `p`.
template <uint32_t Condition, class Prev>
ES5510_STEP_PART void arithmetic(es5510_device& d, pass* p, hot_state& h, const es5510_step& s, Prev prev) {
    int32_t* const r = d.regs;
    if constexpr (Prev::general) {
        if (!p->pinned) {
            d.mac_result = h.accumulator;
            d.mac_overflow = accumulator_overflows(h.accumulator);
        }
    }
    // 5. The condition of a conditional instruction: t = CCR & CMR & 0xF8 is zero, or
    //    with CMR bit 2 set, is not.
    uint32_t condition = 1;
    if constexpr (Condition != 0) {
        const uint32_t cmr = uint32_t(r[251]);
        const uint32_t any = (h.cc & cmr & 0xF8) != 0;
        condition = (any == ((cmr >> 2) & 1)) | (Condition == any_condition && !s.conditional);
    }

    // 6. The earlier instruction's multiply: (C x 2^8) x (D x 2^8) / 2^15 for the shift
    //    of 1, the operands signed by their bit 23.
    if (!prev.conditional(s) || (h.run & run_mac)) {
        int64_t product;
        if constexpr (Prev::general)
            product = int64_t(uint64_t(int64_t(sign_extend_24(h.c)) * sign_extend_24(h.d)) << p->product_shift);
        else
            product = (int64_t(int32_t(uint32_t(h.c) << 8)) * int64_t(int32_t(uint32_t(h.d) << 8))) >> 15;
        h.accumulator = int64_t(uint64_t(product) + (uint64_t(h.accumulator) & s.prev_accumulate));
        if constexpr (Prev::keeps_last_results) d.mac_product = product;
        if constexpr (Prev::general) {
            d.mac_result = h.accumulator;
            p->pinned = false;
        }
        // Outside -2^47 .. 2^47 - 1 (bits 24-47 outside -2^23 .. 2^23 - 1) the 48-bit
        // result has overflowed and the output saturates.
        // The output is kept sign-extended from bit 23.
        const int64_t high = h.accumulator >> 24;
        int32_t out = int32_t(uint32_t(high) << 8) >> 8;
        uint8_t overflow = 0;
        if (uint64_t(high + 0x800000) > 0xFFFFFF) [[unlikely]] {
            out = h.accumulator < 0 ? int32_t(0xFF800000u) : 0x7FFFFF;
            overflow = 1;
        }
        if constexpr (Prev::general) d.mac_overflow = overflow;
        r[s.prev_mac_slot] = out & int32_t(s.prev_mac_keep);
        if constexpr (Prev::general) {
            if (s.prev_rare & es5510_rare_mac_special) {
                const special_result x = write_special_in_pass(r, d.spaces, s.prev_c, out, {h.accumulator, d.mac_overflow, h.cc});
                h.accumulator = x.accumulator, d.mac_overflow = uint8_t(x.overflow), h.cc = x.cc;
                p->pinned |= s.prev_c == 242 || s.prev_c == 243;
            }
        }
        if (prev.mac_pushes(s)) push(d, int32_t(uint32_t(out) & mask24));
    }

    // 7. This instruction's multiply operands: they see the last MAC result.
    if constexpr (Prev::general) {
        if (s.rare & es5510_rare_reads_mac) show_accumulator(r, h.accumulator, d.mac_overflow);
        r[250] = int32_t(int8_t(h.cc));
    }
    h.c = r[s.c_slot];
    h.d = r[s.d_slot];

    // 8. The earlier instruction's ALU operation.
    if (!prev.conditional(s) || (h.run & run_alu)) {
        uint8_t flags = h.cc;
        const int32_t out = alu_compute(prev.operation(s), h.a, h.b, flags);
        if constexpr (Prev::keeps_last_results) d.alu_result = out;
        r[s.prev_alu_slot] = sign_extend_24(out) & int32_t(s.prev_alu_keep);
        if constexpr (Prev::general) {
            if (s.prev_rare & es5510_rare_alu_special) {
                // The register is written first: updated condition codes win over a
                // write of the CCR itself.
                const special_result x = write_special_in_pass(r, d.spaces, s.prev_a, out, {h.accumulator, d.mac_overflow, h.cc});
                h.accumulator = x.accumulator, d.mac_overflow = uint8_t(x.overflow), h.cc = x.cc;
                p->pinned |= s.prev_a == 242 || s.prev_a == 243;
            }
        }
        if (prev.update_ccr(s)) h.cc = flags;
        if (prev.alu_pushes(s)) push(d, out);
    }

    // 9. This instruction's ALU operands: they see both last results. END moves the delay
    //    line on by one memory step, wrapping to the ring length, and ends the pass, or,
    //    with stop-at-END clear, starts the program over at instruction 0.
    // An unconditional instruction's flags are both set: a specialised handler leaves
    // them to whoever reads them next (run_compiled).
    if constexpr (Condition != 0) h.run = condition ? run_alu | run_mac : 0;
    if constexpr (Prev::general) {
        r[250] = int32_t(int8_t(h.cc));
        p->last = s.index;
        p->index = s.next;
        if (s.rare & es5510_rare_end) {
            int32_t base = int32_t(uint32_t(r[248]) - uint32_t(d.spaces.size.step));
            if (base < 0) base = r[245];
            r[248] = base;
            if (p->first && p->first_free_running) p->index = 0;
            else p->ended = true;
            return;
        }
    }
    // A one-operand operation keeps A: its A slot is slot 255, which takes it first.
    r[es5510_no_register_slot] = h.a;
    h.b = r[s.b_slot];
    h.a = r[s.a_slot];
}

// One step as a whole, every choice made at run time; `back_1` and `back_2` are the
// accesses one and two steps back, moved on.
[[gnu::noinline]] void whole_step(pass& p, hot_state& h, const es5510_step& s, uint64_t& back_1, uint64_t& back_2,
                                  uint64_t& back_3) {
    complete_read<any_completion>(p.d, back_2);
    h.current = address<any_addressing>(p.d, s);
    arithmetic<any_condition>(p.d, &p, h, s, any_prev{});
    complete_write<any_completion>(p.d, back_1);
    back_3 = back_2, back_2 = back_1, back_1 = h.current;
}

// The general handler as the threaded steps call it.
[[gnu::noinline]] void general_arithmetic(pass& p, hot_state& h, const es5510_step& s) {
    arithmetic<any_condition>(p.d, &p, h, s, any_prev{});
}

// The compiled steps in a row from `start`, `count` of them, threaded: every part's
// handler jumps to the next part's, the arithmetic part of a step to the memory part
// of the next. A step's memory part completes the access of two steps back, whose
// write completion the step before left to it; the whole step before the run did that
// one, and the run's first memory part completes the read of `back_2`. The run ends
// where the record after its last step has the stop handler in place of its memory
// part (restored behind the run); the record behind 159 wraps to instruction 0. The
// accesses' addresses go to stage_address by instruction, where the step two later
// finds the one it completes. Returns the index behind the last step run.
// Called with no pass, it gives the handlers' code addresses instead: the arithmetic
// handlers' and then the memory handlers'.
uint32_t run_compiled(pass* pp, hot_state& state, uint32_t start, uint32_t count, uint64_t back_1, uint64_t back_2,
                      const void* const** code = nullptr);

struct handler_code {
    const void* const* arithmetic;
    const void* const* memory;
};

const handler_code& handlers() {
    static const handler_code table = [] {
        const void* const* code[2] = {};
        hot_state unused{};
        run_compiled(nullptr, unused, 0, 0, 0, 0, code);
        return handler_code{code[0], code[1]};
    }();
    return table;
}

uint32_t run_compiled(pass* pp, hot_state& state, uint32_t start, uint32_t count, uint64_t back_1, uint64_t back_2,
                      const void* const** code) {

    static const void* const arithmetic_part[15 * 24 + 1] = {
#define ES5510_LABELS_8(op, mode)                                                                                 \
    &&arithmetic_##op##_##mode##_0, &&arithmetic_##op##_##mode##_1, &&arithmetic_##op##_##mode##_2,              \
        &&arithmetic_##op##_##mode##_3, &&arithmetic_##op##_##mode##_4, &&arithmetic_##op##_##mode##_5,          \
        &&arithmetic_##op##_##mode##_6, &&arithmetic_##op##_##mode##_7,
#define ES5510_OPERATION_LABELS(op) ES5510_LABELS_8(op, 0) ES5510_LABELS_8(op, 1) ES5510_LABELS_8(op, 2)
        ES5510_OPERATION_LABELS(0) ES5510_OPERATION_LABELS(1) ES5510_OPERATION_LABELS(2)
        ES5510_OPERATION_LABELS(3) ES5510_OPERATION_LABELS(4) ES5510_OPERATION_LABELS(5)
        ES5510_OPERATION_LABELS(6) ES5510_OPERATION_LABELS(7) ES5510_OPERATION_LABELS(8)
        ES5510_OPERATION_LABELS(9) ES5510_OPERATION_LABELS(10) ES5510_OPERATION_LABELS(11)
        ES5510_OPERATION_LABELS(12) ES5510_OPERATION_LABELS(13) ES5510_OPERATION_LABELS(14)
#undef ES5510_OPERATION_LABELS
#undef ES5510_LABELS_8
        &&arithmetic_general,
    };
    static_assert(es5510_handler_of(14, 2, 3, 1) + 1 == es5510_general_handler);
    static const void* const memory_part[26] = {
#define ES5510_MEMORY_LABELS(completes) \
    &&memory_##completes##_0, &&memory_##completes##_1, &&memory_##completes##_2, &&memory_##completes##_3,
        ES5510_MEMORY_LABELS(0) ES5510_MEMORY_LABELS(1) ES5510_MEMORY_LABELS(2) ES5510_MEMORY_LABELS(3)
        ES5510_MEMORY_LABELS(4) ES5510_MEMORY_LABELS(5)
#undef ES5510_MEMORY_LABELS
        &&run_stopped, &&run_wraps,
    };
    static_assert(es5510_completes_load == 0 && es5510_completes_zero == 1 && es5510_completes_store == 2 &&
                  es5510_completes_pop == 3 && es5510_completes_load_pop == 4 && es5510_completes_nothing == 5);
    static_assert(es5510_addressed_delay == 0 && es5510_addressed_table == 1 && es5510_addressed_io == 2 &&
                  es5510_addressed_nothing == 3);
    static_assert(es5510_stop_handler == 24 && es5510_wrap_handler == 25);
    if (!pp) {
        code[0] = arithmetic_part;
        code[1] = memory_part;
        return 0;
    }

    pass& p = *pp;
    es5510_device& d = p.d;
    es5510_step* const steps = d.steps;
    constexpr uint32_t n = es5510_device::instruction_count;
    const uint32_t stop = (start + count) % n;
    const void* const stop_memory_code = steps[stop].memory_code;
    steps[stop].memory_code = &&run_stopped;
    d.stage_address[(start + n - 1) % n] = uint32_t(back_1);
    const es5510_step* sp = steps + start;
    hot_state h = state;

#define ES5510_DISPATCH_ARITHMETIC goto* sp->arithmetic_code;

    complete_read<any_completion>(d, back_2);
    d.stage_address[start] = uint32_t(address<any_addressing>(d, *sp));
    ES5510_DISPATCH_ARITHMETIC

#define ES5510_ARITHMETIC(op, mode, k)                                                                       \
    arithmetic_##op##_##mode##_##k : arithmetic<(k) & 1>(d, nullptr, h, *sp, fixed_prev<op, mode, (k) / 2>{});          \
    sp++;                                                                                                  \
    goto* sp->memory_code;
#define ES5510_MODE(op, mode)                                                                               \
    ES5510_ARITHMETIC(op, mode, 0) ES5510_ARITHMETIC(op, mode, 1) ES5510_ARITHMETIC(op, mode, 2)              \
    ES5510_ARITHMETIC(op, mode, 3) ES5510_ARITHMETIC(op, mode, 4) ES5510_ARITHMETIC(op, mode, 5)              \
    ES5510_ARITHMETIC(op, mode, 6) ES5510_ARITHMETIC(op, mode, 7)
#define ES5510_OPERATION(op) ES5510_MODE(op, 0) ES5510_MODE(op, 1) ES5510_MODE(op, 2)
    ES5510_OPERATION(0) ES5510_OPERATION(1) ES5510_OPERATION(2) ES5510_OPERATION(3) ES5510_OPERATION(4)
    ES5510_OPERATION(5) ES5510_OPERATION(6) ES5510_OPERATION(7) ES5510_OPERATION(8) ES5510_OPERATION(9)
    ES5510_OPERATION(10) ES5510_OPERATION(11) ES5510_OPERATION(12) ES5510_OPERATION(13) ES5510_OPERATION(14)
#undef ES5510_OPERATION
#undef ES5510_MODE
#undef ES5510_ARITHMETIC
arithmetic_general: {
    // Out of line, on a copy: the threaded steps keep their state in registers. The
    // execute flags of an unconditional instruction before were left unset.
    if (!sp->prev_conditional) h.run = run_alu | run_mac;
    hot_state copy = h;
    general_arithmetic(p, copy, *sp);
    h = copy;
    sp++;
    if (p.ended) goto run_stopped;
    goto* sp->memory_code;
}

#define ES5510_MEMORY(completes, addressed)                                                          \
    memory_##completes##_##addressed : {                                                             \
        const uint64_t back = d.stage_address[sp->back_2];                                           \
        complete_write<completes>(d, back);                                                          \
        complete_read<completes>(d, back);                                                           \
        if constexpr (addressed != es5510_addressed_nothing)                                         \
            d.stage_address[sp->index] = uint32_t(address<addressed>(d, *sp));                       \
        ES5510_DISPATCH_ARITHMETIC                                                                   \
    }
#define ES5510_MEMORY_KIND(completes) \
    ES5510_MEMORY(completes, 0) ES5510_MEMORY(completes, 1) ES5510_MEMORY(completes, 2) ES5510_MEMORY(completes, 3)
    ES5510_MEMORY_KIND(0) ES5510_MEMORY_KIND(1) ES5510_MEMORY_KIND(2) ES5510_MEMORY_KIND(3) ES5510_MEMORY_KIND(4)
    ES5510_MEMORY_KIND(5)
#undef ES5510_MEMORY_KIND
#undef ES5510_MEMORY
run_wraps:
    sp = steps;
    goto* sp->memory_code;

#undef ES5510_DISPATCH_ARITHMETIC
run_stopped:
    steps[stop].memory_code = stop_memory_code;
    if (!d.program[(sp - steps + n - 1) % n].conditional) h.run = run_alu | run_mac;
    state = h;
    return uint32_t(sp - steps) % n;
}

}  // namespace

void es5510_set_code(es5510_step& s) {
    const handler_code& c = handlers();
    s.arithmetic_code = c.arithmetic[s.handler <= es5510_general_handler ? s.handler : es5510_general_handler];
    s.memory_code = c.memory[s.memory_handler <= es5510_wrap_handler ? s.memory_handler : es5510_wrap_handler];
}

void es5510_device::run_instructions(uint32_t limit, bool first_free_running, bool end_at_limit) {
    pass p{*this, uint32_t(mac_shift) & 63, true, first_free_running, false,
           mac_result != mac_accumulator || mac_overflow != accumulator_overflows(mac_accumulator), pc, pc};
    // The spaces of the last pass, unless the memory size or the ring length changed.
    if (!spaces.set || spaces.size.shift != memory_shift || spaces.size.low_mask != memory_low_mask ||
        spaces.size.high_mask != memory_high_mask || spaces.size.step != memory_step ||
        spaces.ring_length != regs[245])
        set_memory_size(spaces, {memory_shift, memory_low_mask, memory_high_mask, memory_step}, regs[245]);
    hot_state h{mac_accumulator, alu_a_value, alu_b_value, mac_c_value, mac_d_value,
                (alu_execute ? run_alu : 0) | (mac_execute ? run_mac : 0), uint8_t(regs[250]), 0};
    // The accesses of one, two and three steps back (the last kept only for the state).
    uint64_t back_1 = stage_word(memory_stages[0]), back_2 = stage_word(memory_stages[1]);
    uint64_t back_3 = stage_word(memory_stages[2]);

    // The first step carries out the latched stage's work, and the step after an END
    // that starts the program over follows the END, not the instruction before it:
    // both run as whole steps with a record made for them. The compiled steps leave
    // out work whose result a pass from instruction 0 does not read (es5510_mark_pass),
    // so a pass that starts anywhere else, or starts over, runs as whole steps
    // throughout; so does one that starts with the last MAC result pinned (see pass),
    // and one whose multiplier shift is not 1 (it always is, but after loading a state
    // that says otherwise): the specialised handlers multiply by that shift.
    uint32_t remaining = limit;
    // The latched stage's fields before the derived ones: what the first step's record
    // is made from.
    constexpr size_t latched_fields = offsetof(es5510_decoded, c_slot);
    if (first_step_version != program_version || first_step_index != pc ||
        std::memcmp(&first_step_latched, &latched, latched_fields) != 0) {
        first_step_latched = latched;
        es5510_prepare(first_step_latched);
        first_step = es5510_compile_step(program[0], first_step_latched, program[pc], pc);
        first_step_index = pc;
        first_step_version = program_version;
    }
    const bool from_instruction_0 = pc == 0 && mac_shift == 1;
    bool in_order = false, jumped = false;
    es5510_step after_jump;
    do {
        const es5510_step* s = p.first    ? &first_step
                               : in_order ? &steps[p.index]
                                          : &(after_jump = es5510_compile_step(program[0], program[p.last],
                                                                               program[p.index], p.index));
        whole_step(p, h, *s, back_1, back_2, back_3);
        in_order = p.index == s->next;
        jumped |= !in_order;
        p.first = false;
    } while (--remaining && !p.ended && !(from_instruction_0 && !jumped && !p.pinned));
    if (remaining && !p.ended) {
        if (marked_version != program_version) {
            es5510_mark_pass(program, steps);
            marked_version = program_version;
        }
        const uint32_t start = p.index;
        const uint32_t after = run_compiled(&p, h, start, remaining, back_1, back_2);
        // The run's steps lie in a row from `start` up to the one before `after`. Their
        // accesses are those of their instructions; before them lie the whole steps'.
        const uint32_t ran = (after + instruction_count - start) % instruction_count;
        const uint32_t final = (after + instruction_count - 1) % instruction_count;
        auto stage_back = [&](uint32_t k) {  // the access k steps before the run's end
            if (k > ran) return k - ran == 1 ? back_1 : back_2;
            const uint32_t i = (final + instruction_count + 1 - k) % instruction_count;
            return stage_word(stage_address[i], program[i].memory_access);
        };
        // The last step's write completion.
        complete_write<any_completion>(*this, stage_back(2));
        back_3 = stage_back(3);
        back_2 = stage_back(2);
        back_1 = stage_back(1);
        if (!p.ended) {
            p.last = final;
            p.index = after;
        }
    }

    if (!p.pinned) {
        mac_result = h.accumulator;
        mac_overflow = accumulator_overflows(h.accumulator);
    }
    regs[250] = int32_t(int8_t(h.cc));
    memory_shift = uint8_t(spaces.size.shift);
    memory_low_mask = spaces.size.low_mask;
    memory_high_mask = spaces.size.high_mask;
    memory_step = spaces.size.step;
    memory_stages[0] = es5510_stage_of(uint32_t(back_1), uint32_t(back_1 >> 32));
    memory_stages[1] = es5510_stage_of(uint32_t(back_2), uint32_t(back_2 >> 32));
    memory_stages[2] = es5510_stage_of(uint32_t(back_3), uint32_t(back_3 >> 32));
    mac_accumulator = h.accumulator;
    alu_a_value = h.a;
    alu_b_value = h.b;
    mac_c_value = h.c;
    mac_d_value = h.d;
    alu_execute = uint8_t((h.run & run_alu) != 0);
    mac_execute = uint8_t((h.run & run_mac) != 0);
    latched = program[p.last];
    pc = uint8_t(p.index);
    if (p.ended || end_at_limit) end_pass();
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
