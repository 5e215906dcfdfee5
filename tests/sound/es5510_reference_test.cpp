// The pass against the straightforward model of es5510_reference.h: random programs,
// registers, pipeline states and inputs, pass after pass, the two devices' state blocks
// compared byte for byte after every pass. Between passes the host rewrites
// instructions and registers, and some runs start from a pass under way or single-step
// the processor, so that every entry into the pass and every way out of it is covered.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/es5510.h"
#include "sound/es5510_tables.h"
#include "tests/sound/es5510_reference.h"

namespace {

struct random_source {
    uint64_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 16);
    }
    uint32_t below(uint32_t n) { return next() % n; }
    bool chance(uint32_t one_in) { return below(one_in) == 0; }
};

// How a program picks its words.
enum class style {
    anything,  // every field uniformly random: specials as operands and destinations, END anywhere
    effects,   // mostly general registers and serial ports, END near the end or none
    flags,     // conditional instructions, CMP and reads of the CCR and the accumulator
};

uint8_t operand(random_source& r, style s) {
    switch (s) {
    case style::anything: return uint8_t(r.next());
    case style::flags:
        if (r.chance(3)) return uint8_t(240 + r.below(16));
        return uint8_t(r.below(192));
    default:
        if (r.chance(8)) return uint8_t(234 + r.below(8));
        return uint8_t(r.below(192));
    }
}

uint8_t destination(random_source& r, style s) {
    switch (s) {
    case style::anything: return uint8_t(r.next());
    case style::flags:
        if (r.chance(6)) return uint8_t(240 + r.below(16));
        return uint8_t(160 + r.below(32));
    default:
        if (r.chance(10)) return uint8_t(240 + r.below(2));
        if (r.chance(40)) return uint8_t(192 + r.below(64));  // ignored, specials, constants
        return uint8_t(160 + r.below(32));
    }
}

uint64_t random_word(random_source& r, style s) {
    uint32_t op = r.below(15);  // END is placed by the caller, or by `anything` below
    if (s == style::anything && r.chance(40)) op = es5510_end;
    if (s == style::flags && r.chance(3)) op = es5510_cmp;
    const uint64_t cond = s == style::flags ? r.chance(2) : s == style::anything ? r.chance(3) : r.chance(12);
    return uint64_t(operand(r, s)) << 40 | uint64_t(destination(r, s)) << 32 | uint64_t(operand(r, s)) << 24 |
           uint64_t(destination(r, s)) << 16 | uint64_t(op) << 12 | uint64_t(r.below(16)) << 8 | cond << 7 |
           uint64_t(r.chance(2)) << 6 | uint64_t(r.below(8)) << 3 | r.below(8);
}

void host_register(es5510_device& d, uint8_t number, uint32_t value) {
    d.host_write(0, uint8_t(value >> 16));
    d.host_write(1, uint8_t(value >> 8));
    d.host_write(2, uint8_t(value));
    d.host_write(160, number);
}

void host_instruction(es5510_device& d, uint8_t index, uint64_t word) {
    for (uint32_t reg = 3; reg <= 8; reg++) d.host_write(reg, uint8_t(word >> (8 * (8 - reg))));
    d.host_write(192, index);
}

// A processor with a random program and random registers, memory size, ring, bases,
// condition registers, delay memory and pipeline stages (all within loadable ranges).
std::unique_ptr<es5510_device> random_device(random_source& r, style s) {
    auto d = std::make_unique<es5510_device>();
    d->init();
    d->reset();
    for (uint8_t n = 0; n < 192; n++) host_register(*d, n, r.next() & 0xFFFFFF);
    const uint32_t size_bits = r.chance(2) ? 0 : r.below(25);
    host_register(*d, 244, (1u << size_bits) - 1);
    host_register(*d, 245, r.chance(2) ? 0xFFFFF : r.next() & 0xFFFFFF);
    for (uint8_t n = 246; n <= 249; n++) host_register(*d, n, r.next() & 0xFFFFFF);
    host_register(*d, 250, r.next() & 0xFF);
    host_register(*d, 251, r.next() & 0xFF);
    host_register(*d, 243, r.next() & 0xFFFFFF);
    host_register(*d, 242, r.next() & 0xFFFFFF);
    for (size_t w = 0; w < es5510_device::delay_words; w += 1 + r.below(8)) d->delay_memory[w] = int16_t(r.next());
    const uint32_t end_at = s == style::anything ? 160 : r.chance(4) ? 160 : 100 + r.below(60);
    for (uint32_t i = 0; i < es5510_device::instruction_count; i++)
        host_instruction(*d, uint8_t(i), i == end_at ? uint64_t(es5510_end) << 12 : random_word(r, s));
    d->mac_shift = r.chance(2) ? 1 : int32_t(r.below(32));
    d->mac_overflow = uint8_t(r.chance(3));
    d->dol[0] = int32_t(r.next());
    d->dol[1] = int32_t(r.next());
    d->dol_count = int32_t(r.below(3));
    // A pipeline as some earlier pass may have left it.
    const es5510_decoded stage = es5510_decode(random_word(r, s));
    d->latched = stage;
    d->latched.update_ccr = uint8_t(r.chance(2));
    d->alu_a_value = int32_t(r.next());
    d->alu_b_value = int32_t(r.next());
    d->mac_c_value = int32_t(r.next());
    d->mac_d_value = int32_t(r.next());
    d->alu_execute = uint8_t(r.chance(2));
    d->mac_execute = uint8_t(r.chance(2));
    for (es5510_memory_stage& m : d->memory_stages)
        m = es5510_memory_stage{r.next() << (r.below(2) * 8), uint8_t(r.below(2)), uint8_t(r.below(3)), 0};
    d->pass_state = 1;
    d->stop_at_end = 1;
    // Now and then a ring of zero or less, which only a field set directly can make
    // (a loaded state with one is refused): the delay-line address is then 0.
    if (r.chance(5)) d->regs[245] = -d->memory_step - int32_t(r.below(1000));
    return d;
}

// Both devices' state blocks, saved into buffers kept from one comparison to the next
// (a block is 2 MB); returns the first byte where they differ, or -1.
struct block_compare {
    std::vector<uint8_t> a, b;

    static void save(const es5510_device& d, std::vector<uint8_t>& into) {
        mv::state_writer w;
        w.data.swap(into);
        w.data.clear();
        d.save_state(w);
        into.swap(w.data);
    }
    long operator()(const es5510_device& x, const es5510_device& y) {
        save(x, a);
        save(y, b);
        if (a.size() != b.size()) return 0;
        if (std::memcmp(a.data(), b.data(), a.size()) == 0) return -1;
        size_t i = 0;
        while (a[i] == b[i]) i++;
        return long(i);
    }
};

// Something the host or a loaded state does between two passes, to both devices alike.
void between_passes(random_source& r, es5510_device& fast, es5510_device& model, style s) {
    switch (r.below(24)) {
    case 0: {  // a new instruction word
        const uint8_t i = uint8_t(r.below(160));
        const uint64_t w = random_word(r, s);
        host_instruction(fast, i, w);
        host_instruction(model, i, w);
        break;
    }
    case 1: {  // a register through the host, specials included
        const uint8_t n = uint8_t(r.next());
        const uint32_t v = r.next() & 0xFFFFFF;
        host_register(fast, n, v);
        host_register(model, n, v);
        break;
    }
    case 2: {  // a pass under way somewhere, as a loaded state may hold; now and then at an END
        uint8_t pc = uint8_t(r.below(160));
        if (r.chance(2))
            for (uint8_t i = 0; i < 160; i++)
                if (((fast.instructions[i] >> 12) & 15) == es5510_end) pc = i;
        fast.pass_state = model.pass_state = 0;
        fast.pc = model.pc = pc;
        break;
    }
    case 3: {  // single steps, with stop-at-END as the last pass left it or clear
        const int32_t steps = int32_t(1 + r.below(4));
        const uint8_t stop = uint8_t(r.chance(2));
        fast.stop_at_end = model.stop_at_end = stop;
        fast.countdown = model.countdown = steps;
        fast.execute();
        es5510_reference::execute(model);
        break;
    }
    case 4:  // the host clears the delay memory
        fast.host_write(18, 2);
        model.host_write(18, 2);
        break;
    default: break;
    }
}

TEST(Es5510FastPass, MatchesTheReferenceOverRandomPrograms) {
    const struct {
        style s;
        int programs, passes;
    } runs[] = {{style::anything, 12, 60}, {style::effects, 8, 80}, {style::flags, 8, 60}};
    uint64_t seed = 0x9E3779B97F4A7C15u;
    block_compare differ;
    for (const auto& run : runs) {
        for (int p = 0; p < run.programs; p++) {
            random_source r{seed++};
            SCOPED_TRACE(testing::Message() << "style " << int(run.s) << " program " << p);
            std::unique_ptr<es5510_device> fast = random_device(r, run.s);
            auto model = std::make_unique<es5510_device>(*fast);
            for (int k = 0; k < run.passes; k++) {
                for (int slot = 0; slot < 6; slot++) {
                    const int16_t v = int16_t(r.next());
                    fast->serial_in(slot, v);
                    model->serial_in(slot, v);
                }
                fast->run_sample();
                es5510_reference::run_sample(*model);
                // A difference the host's work between passes makes shows in the next pass.
                ASSERT_EQ(differ(*fast, *model), -1) << "pass " << k;
                between_passes(r, *fast, *model, run.s);
            }
            ASSERT_EQ(differ(*fast, *model), -1) << "after the last pass";
        }
    }
}

}  // namespace
