// The marks of the delay memory's written blocks, which let a snapshot skip the
// blocks nothing wrote: every block whose words change is marked, whatever writes
// it (a pass's stores in each memory space, the host's DRAM access, its clear,
// reset, a state load), and a pass marks only the blocks it stores into.
#include <functional>
#include <string>

#include "tests/sound/es5510_effects_program.h"
#include "tests/sound/es5510_rig.h"

using namespace es5510_rig;

namespace {

constexpr size_t block_words = decltype(es5510_device::delay_written)::block_words;
constexpr size_t blocks = decltype(es5510_device::delay_written)::blocks;

size_t marked(const es5510_device& d) {
    size_t n = 0;
    for (uint8_t m : d.delay_written.block) n += m != 0;
    return n;
}

// The blocks whose words differ from `before` and are not marked.
size_t changed_unmarked(const es5510_device& d, const std::vector<int16_t>& before) {
    size_t n = 0;
    for (size_t b = 0; b < blocks; b++) {
        bool changed = false;
        for (size_t w = b * block_words; w < (b + 1) * block_words && !changed; w++)
            changed = d.delay_memory[w] != before[w];
        n += changed && !d.delay_written.block[b];
    }
    return n;
}

class Es5510WriteMarks : public ::testing::Test {
protected:
    std::unique_ptr<w5_machine> m = started_board();
    w5_machine& b = *m;
    es5510_device& dsp = m->es5510;
};

// Programs that store in every way a pass can: the effects program (31 delay lines,
// the compiled handlers), stores to the delay line, table A and I/O through the
// queue, and a store completing in the general handler's step (behind an
// instruction with rare work) and across END into the next pass.
TEST_F(Es5510WriteMarks, EveryBlockAPassChangesIsMarked) {
    const struct {
        const char* name;
        std::function<void()> load;
        size_t most_marked;
    } programs[] = {
        {"effects",
         [&] {
             // Its lines feed back what they read: sound in the memory keeps them busy.
             uint32_t seed = 5;
             for (int16_t& w : dsp.delay_memory) {
                 seed = seed * 1664525u + 1013904223u;
                 w = int16_t(seed >> 16);
             }
             es5510_effects::load([&](uint32_t r, uint8_t v) { host_write(b, r, v); });
         },
         31 * (1200 / block_words + 2)},
        {"each space",
         [&] {
             flat_memory(b);
             load_register(b, 246, 5000);
             load_register(b, 4, 200);
             load_register(b, 6, 300);
             load_program(b, {ins{.op = es5510_mov, .b = in0, .mux = 5}, ins{.op = es5510_add, .a = 20, .b = in0, .mux = 5},
                              ins{.mem = write_io}, ins{}, ins{.mem = write_delay}, ins{.op = es5510_mov, .b = 20, .mux = 5},
                              ins{.mem = write_table_a}, end_ins()});
         },
         2 * (1200 / block_words + 2)},
        {"general handler",
         [&] {
             flat_memory(b);
             load_register(b, 1, 0x40000);
             // Instruction 3 reads the accumulator: the store of instruction 1 completes
             // in its step.
             load_program(b, {ins{.op = es5510_mov, .b = in0, .mux = 5}, ins{.mem = write_delay}, ins{},
                              ins{.c = mac_low}, ins{.op = es5510_mov, .b = in0, .mux = 5}, ins{.mem = write_delay},
                              end_ins()});
         },
         2 * (1200 / block_words + 2)},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        b.reset();
        p.load();
        pass(b, 1);  // the first pass after a reset
        if (std::string(p.name) == "general handler") {
            ASSERT_EQ(dsp.steps[3].handler, es5510_general_handler);
        }
        dsp.delay_written.clear();
        uint32_t seed = 9;
        for (int round = 0; round < 3; round++) {
            const std::vector<int16_t> before = dsp.delay_memory;
            for (int k = 0; k < 1200; k++) {
                seed = seed * 1664525u + 1013904223u;
                pass(b, int16_t(uint16_t(seed >> 16) | 1), int16_t(seed >> 8));
            }
            EXPECT_NE(dsp.delay_memory, before) << "round " << round << ": the program stores";
            EXPECT_EQ(changed_unmarked(dsp, before), 0u) << "round " << round;
            EXPECT_LE(marked(dsp), p.most_marked) << "round " << round << ": only what was stored into";
            dsp.delay_written.clear();
        }
    }
}

// The host's DRAM write marks its word's block; the host's clear, reset and a load
// of the machine state mark all of them.
TEST_F(Es5510WriteMarks, TheHostAndWholeChangesMark) {
    dsp.delay_written.clear();
    dram_write(b, 0x12345, 77);
    EXPECT_EQ(marked(dsp), 1u);
    EXPECT_TRUE(dsp.delay_written.block[0x12345 / block_words]);
    (void)dram_read(b, 0x54321);
    EXPECT_EQ(marked(dsp), 1u) << "a read marks nothing";

    load_program(b, {end_ins()});
    pass(b, 0);
    const std::vector<std::pair<const char*, std::function<void()>>> whole = {
        {"host clear", [&] { host_write(b, 18, 0x02); }},
        {"reset", [&] { b.reset(); }},
        {"state load",
         [&] {
             std::vector<uint8_t> blob;
             b.save_state(blob);
             ASSERT_TRUE(b.load_state(blob.data(), blob.size()));
         }},
        {"refused state load",
         [&] {
             std::vector<uint8_t> blob;
             b.save_state(blob);
             blob.resize(blob.size() - 1);
             ASSERT_FALSE(b.load_state(blob.data(), blob.size()));
         }},
    };
    for (const auto& [name, change] : whole) {
        dsp.delay_written.clear();
        change();
        EXPECT_EQ(marked(dsp), blocks) << name;
    }
}

}  // namespace
