// The signal processor's block of the machine state: its byte layout, a round trip,
// and the loaded values that must be refused because they would index, divide or
// shift out of range or let a pass run on without bound.
#include <cstring>
#include <functional>
#include <string>

#include "tests/board/machine_state_layout.h"
#include "tests/sound/es5510_rig.h"

using namespace es5510_rig;
using board_test::get_le;
using board_test::own_save_refused;
using board_test::put_le;

namespace {

// Offsets within the block.
constexpr size_t countdown_at = 0, stop_at = 4, pc_at = 5, pass_at = 6, gpr_at = 10, shift_at = 819;
constexpr size_t low_mask_at = 807, step_at = 815, ring_at = 820, table_a_at = 824, delay_base_at = 832;
// The block is packed, so each offset follows from the widths before it: 160 instruction words of
// 8 bytes from 858 end at 858 + 1280 = 2138, where the delay memory begins. Widening one field
// moves every offset after it.
constexpr size_t mac_shift_at = 840, dol_count_at = 854, instructions_at = 858, delay_at = 2138;
constexpr size_t host_control_at = 2099315, alu_at = 2099317, mac_at = 2099349, stages_at = 2099397;

// Each test gets a new board that has run one frame of a small counting program, with the
// resulting save in `good` and the offset of the processor's block within it in `block`.
class Es5510State : public ::testing::Test {
protected:
    void SetUp() override {
        flat_memory(*m);
        // This must follow flat_memory, which sets the ring to 0xFFFFF. With a step of one word,
        // 1023 gives a ring of 1024 words, the span the layout test scans.
        load_register(*m, ring_length, 1023);
        // A delay sample sits in bits 8-23 of a register, so adding 0x100 per pass raises the
        // stored sample by exactly 1.
        load_register(*m, 2, 0x100);
        load_register(*m, 3, 7);
        // Instruction 0 adds register 2 to the count in register 1, instruction 1 passes the count
        // on, and instruction 3 writes it to the delay line. The END at index 4 closes the pass.
        load_program(*m, {ins{.op = es5510_add, .a = 1, .b = 2}, ins{.op = es5510_mov, .b = 1, .mux = 5},
                          ins{}, ins{.mem = write_delay}, end_ins()});
        // The program and registers are loaded while the processor is still halted, so the first
        // pass already sees all of them.
        release(*m);
        m->run_frame();
        m->save_state(good);
        block = board_test::layout_of(good).es5510;
    }
    std::unique_ptr<w5_machine> m = started_board();
    std::vector<uint8_t> good;
    size_t block = 0;
};

TEST_F(Es5510State, BlockLayout) {
    const es5510_device& d = m->es5510;
    // Samples are left and right pairs with one pass behind each pair, so half their number is the
    // pass count.
    const size_t passes = m->samples.size() / 2;
    ASSERT_GT(passes, 400u);
    EXPECT_EQ(good[block + stop_at], 1);
    // The END is at index 4 and the counter has already moved past it when the pass stops.
    EXPECT_EQ(good[block + pc_at], 5);
    EXPECT_EQ(get_le(good, block + pass_at, 4), 1u);
    EXPECT_EQ(get_le(good, block + gpr_at + 4 * 1, 4), passes * 0x100);
    EXPECT_EQ(get_le(good, block + ring_at, 4), 1023u);
    EXPECT_EQ(get_le(good, block + instructions_at + 8 * 1, 8), encode(ins{.op = es5510_mov, .b = 1, .mux = 5}));
    EXPECT_EQ(get_le(good, block + instructions_at + 8 * 4, 8), encode(end_ins()));
    // The running count was written at offset 7 plus the delay base of each pass.
    size_t found = 0;
    for (size_t w = 0; w < 1024; w++) {
        const int16_t s = int16_t(get_le(good, block + delay_at + 2 * w, 2));
        EXPECT_EQ(s, d.delay_memory[w]);
        found += s != 0;
    }
    // Each pass writes a nonzero count to a new word until the ring wraps, so the nonzero words
    // number the passes, up to the ring's 1024.
    EXPECT_EQ(found, std::min<size_t>(passes, 1024));
    EXPECT_EQ(good[block + host_control_at], d.host_control);
    EXPECT_EQ(good[block + alu_at + 12], es5510_end);  // the END's ALU stage is pending
    // Stage records are 12 bytes with the kind at offset 8, so this reads the kind of the second
    // stage.
    EXPECT_EQ(get_le(good, block + stages_at + 12 + 8, 4), uint64_t(es5510_access_write));
}

TEST_F(Es5510State, RoundTripOnAFreshBoard) {
    // The first board is destroyed before the load, so the new one can depend only on the saved
    // bytes.
    m.reset();
    auto fresh = started_board();
    char error[200] = {};
    ASSERT_TRUE(fresh->load_state(good.data(), good.size(), error, sizeof(error))) << error;
    std::vector<uint8_t> again;
    fresh->save_state(again);
    EXPECT_EQ(again, good);
    // The program runs from what was loaded: the count goes on.
    const uint32_t before = read_register(*fresh, 1);
    fresh->run_frame();
    EXPECT_EQ(read_register(*fresh, 1), before + fresh->samples.size() / 2 * 0x100);
}

TEST_F(Es5510State, OutOfRangeValuesAreRefused) {
    // Each edit breaks one field of a valid save. For example, a ring of -1 plus the step of 1
    // makes a ring size of 0, which could not be divided by.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&, size_t)> edit;
    } cases[] = {
        {"program counter 160", [](auto& b, size_t at) { b[at + pc_at] = 160; }},
        {"program counter 255", [](auto& b, size_t at) { b[at + pc_at] = 255; }},
        {"countdown 2", [](auto& b, size_t at) { put_le<int32_t>(b, at + countdown_at, 2); }},
        {"countdown -1", [](auto& b, size_t at) { put_le<int32_t>(b, at + countdown_at, -1); }},
        {"pass state 2", [](auto& b, size_t at) { put_le<int32_t>(b, at + pass_at, 2); }},
        {"stop-at-END 2", [](auto& b, size_t at) { b[at + stop_at] = 2; }},
        {"DOL count 3", [](auto& b, size_t at) { put_le<int32_t>(b, at + dol_count_at, 3); }},
        {"DOL count -1", [](auto& b, size_t at) { put_le<int32_t>(b, at + dol_count_at, -1); }},
        {"memory shift 25", [](auto& b, size_t at) { b[at + shift_at] = 25; }},
        {"memory shift 32", [](auto& b, size_t at) { b[at + shift_at] = 32; }},
        {"memory step not the shift's", [](auto& b, size_t at) { put_le<int32_t>(b, at + step_at, 2); }},
        {"memory step 0", [](auto& b, size_t at) { put_le<int32_t>(b, at + step_at, 0); }},
        {"low mask not the shift's", [](auto& b, size_t at) { put_le<uint32_t>(b, at + low_mask_at, 1); }},
        {"ring plus step 0", [](auto& b, size_t at) { put_le<int32_t>(b, at + ring_at, -1); }},
        {"ring plus step negative", [](auto& b, size_t at) { put_le<int32_t>(b, at + ring_at, INT32_MIN); }},
        {"ring length beyond 24 bits", [](auto& b, size_t at) { put_le<int32_t>(b, at + ring_at, 0x1000000); }},
        {"delay base -1", [](auto& b, size_t at) { put_le<int32_t>(b, at + delay_base_at, -1); }},
        {"table base beyond 24 bits", [](auto& b, size_t at) { put_le<int32_t>(b, at + table_a_at, 0x7FFFFFFF); }},
        {"MAC shift 32", [](auto& b, size_t at) { put_le<int32_t>(b, at + mac_shift_at, 32); }},
        {"MAC shift -1", [](auto& b, size_t at) { put_le<int32_t>(b, at + mac_shift_at, -1); }},
        {"general register beyond 24 bits", [](auto& b, size_t at) { put_le<uint32_t>(b, at + gpr_at + 4 * 9, 0x1000000); }},
        {"instruction word beyond 48 bits",
         [](auto& b, size_t at) { put_le<uint64_t>(b, at + instructions_at + 8 * 159, uint64_t(1) << 48); }},
        {"ALU operation 16", [](auto& b, size_t at) { b[at + alu_at + 12] = 16; }},
        {"ALU source 3", [](auto& b, size_t at) { put_le<uint32_t>(b, at + alu_at + 4, 3); }},
        {"ALU execute flag 2", [](auto& b, size_t at) { b[at + alu_at + 29] = 2; }},
        {"MAC destination 4", [](auto& b, size_t at) { put_le<uint32_t>(b, at + mac_at + 8, 4); }},
        {"MAC accumulate flag 2", [](auto& b, size_t at) { b[at + mac_at + 12] = 2; }},
        {"memory stage kind 3", [](auto& b, size_t at) { put_le<uint32_t>(b, at + stages_at + 24 + 8, 3); }},
        {"memory stage I/O flag 2", [](auto& b, size_t at) { b[at + stages_at + 4] = 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.edit(bad, block);
        char error[200] = {};
        EXPECT_FALSE(m->load_state(bad.data(), bad.size(), error, sizeof(error)));
        // The message must name this chip, so that a refusal by another part of the state does not
        // pass for this one.
        EXPECT_NE(std::string(error).find("ES5510"), std::string::npos) << error;
        std::vector<uint8_t> now;
        m->save_state(now);
        // A refused load must leave the machine as it was. The same board serves all the cases, so
        // a partly applied load would also spoil the later ones.
        EXPECT_TRUE(now == good);
    }
}

// What the processor itself can hold is accepted: a pass under way at the last
// instruction, a memory size of 0 with the largest ring.
TEST_F(Es5510State, ValuesInRangeAreAccepted) {
    std::vector<uint8_t> edge = good;
    edge[block + pc_at] = 159;
    // State 0 means a pass is under way, so the frame resumes at instruction 159 instead of
    // starting a new pass.
    put_le<int32_t>(edge, block + pass_at, 0);
    put_le<int32_t>(edge, block + countdown_at, 1);
    // With a step of 1 this makes a ring of 0x1000000 words, more than the delay memory holds.
    put_le<int32_t>(edge, block + ring_at, 0xFFFFFF);
    put_le<int32_t>(edge, block + delay_base_at, 0xFFFFFF);
    put_le<int32_t>(edge, block + mac_shift_at, 31);
    char error[200] = {};
    ASSERT_TRUE(m->load_state(edge.data(), edge.size(), error, sizeof(error))) << error;
    m->run_frame();
    // The resumed pass has to finish even though it starts beyond the program's END at index 4.
    EXPECT_EQ(m->es5510.pass_state, 1);
    EXPECT_LT(m->es5510.pc, 160);
    // After running from these limits, the machine must still produce a save that its own loader
    // accepts.
    EXPECT_EQ(own_save_refused(*m, 4), "");
}

}  // namespace
