// The signal processor on the running board: programs loaded through the sound map,
// one pass per output sample from the board's output timer while the DUART's output
// port lets the processor run, its outputs in the board's samples, and its state
// saved and loaded in the middle of a delay line.
#include "tests/sound/es5510_rig.h"

using namespace es5510_rig;

namespace {

// The left and right serial outputs behind the samples of the last frame.
struct frame_outputs {
    std::vector<int> left, right;
};

frame_outputs outputs_of(const w5_machine& m) {
    frame_outputs o;
    for (size_t i = 0; i + 1 < m.samples.size(); i += 2) {
        o.left.push_back(serial_of(m.samples[i], m.gains[8]));
        o.right.push_back(serial_of(m.samples[i + 1], m.gains[9]));
    }
    return o;
}

frame_outputs run_frames(w5_machine& m, int n) {
    frame_outputs all;
    for (int i = 0; i < n; i++) {
        m.run_frame();
        const frame_outputs o = outputs_of(m);
        all.left.insert(all.left.end(), o.left.begin(), o.left.end());
        all.right.insert(all.right.end(), o.right.begin(), o.right.end());
    }
    return all;
}

// r10 counts up by 0x100 per pass and goes to the left output; it is also pushed and
// written at delay offset 0, read back at offset `delay` and sent to the right output.
void load_ramp_and_delay(w5_machine& m, uint32_t delay) {
    flat_memory(m);
    load_register(m, ring_length, 1023);
    load_register(m, delay_base, 0);
    load_register(m, 11, 0x100);
    load_register(m, 2, 0);      // write offset of instruction 2
    load_register(m, 3, delay);  // read offset of instruction 3
    load_program(m, {
                        ins{.op = es5510_add, .a = 10, .b = 11},
                        ins{.op = es5510_mov, .b = 10, .mux = 5},
                        ins{.mem = write_delay},
                        ins{.mem = read_delay},
                        ins{.op = es5510_mov, .a = out6, .b = 10},
                        ins{.op = es5510_mov, .a = out7, .mux = 9},
                        end_ins(),
                    });
}

TEST(Es5510Board, OnePassPerOutputSampleWhileTheDuartLetsItRun) {
    auto m = started_board();
    load_register(*m, 2, 0x100);
    load_program(*m, {ins{.op = es5510_add, .a = 1, .b = 2}, ins{.op = es5510_mov, .a = out6, .b = 1}, end_ins()});
    // Halted after reset: no pass runs and the outputs stay silent.
    frame_outputs o = run_frames(*m, 1);
    ASSERT_GT(o.left.size(), 400u);
    EXPECT_EQ(read_register(*m, 1), 0u);
    for (size_t k = 0; k < o.left.size(); k++) ASSERT_EQ(o.left[k], 0) << k;

    release(*m);
    o = run_frames(*m, 2);
    const size_t passes = o.left.size();
    ASSERT_GT(passes, 800u);
    EXPECT_EQ(read_register(*m, 1), passes * 0x100);
    for (size_t k = 0; k < passes; k++) ASSERT_EQ(o.left[k], int(k + 1)) << k;

    // Halted again: the outputs hold their last values.
    halt(*m);
    o = run_frames(*m, 1);
    EXPECT_EQ(read_register(*m, 1), passes * 0x100);
    for (size_t k = 0; k < o.left.size(); k++) ASSERT_EQ(o.left[k], int(passes)) << k;
}

// Saved while the delay line holds samples that have not come out yet: the run after a
// load, on the same board and on a fresh one, continues sample for sample.
TEST(Es5510Board, SaveAndLoadInTheMiddleOfADelayLine) {
    constexpr int delay = 700;
    auto m = started_board();
    load_ramp_and_delay(*m, delay);
    release(*m);
    const frame_outputs first = run_frames(*m, 1);
    ASSERT_LT(first.left.size(), size_t(delay));
    std::vector<uint8_t> blob;
    m->save_state(blob);
    const frame_outputs after = run_frames(*m, 2);

    char error[200] = {};
    ASSERT_TRUE(m->load_state(blob.data(), blob.size(), error, sizeof(error))) << error;
    const frame_outputs again = run_frames(*m, 2);
    EXPECT_EQ(again.left, after.left);
    EXPECT_EQ(again.right, after.right);

    m.reset();
    auto fresh = started_board();
    ASSERT_TRUE(fresh->load_state(blob.data(), blob.size(), error, sizeof(error))) << error;
    const frame_outputs elsewhere = run_frames(*fresh, 2);
    EXPECT_EQ(elsewhere.left, after.left);
    EXPECT_EQ(elsewhere.right, after.right);

    // The right output is the left one 700 samples later, across the save.
    std::vector<int> left = first.left, right = first.right;
    left.insert(left.end(), after.left.begin(), after.left.end());
    right.insert(right.end(), after.right.begin(), after.right.end());
    ASSERT_GT(left.size(), size_t(delay) + 100);
    for (size_t k = 0; k < left.size(); k++) {
        ASSERT_EQ(left[k], int(k + 1)) << k;
        ASSERT_EQ(right[k], k >= delay ? int(k + 1 - delay) : 0) << k;
    }
}

// The program memory after reset has no END, nor has a program of 160 additions: each
// pass stops after instruction 159, so the frame ends and every pass adds 160.
TEST(Es5510Board, ProgramsWithoutEndEndEachPassAfter160Instructions) {
    auto m = started_board();
    release(*m);
    run_frames(*m, 1);
    EXPECT_EQ(m->es5510.pass_state, 1);
    EXPECT_EQ(m->es5510.pc, 0);

    load_register(*m, 2, 1);
    load_register(*m, 1, 0);
    load_program(*m, std::vector<ins>(160, ins{.op = es5510_add, .a = 1, .b = 2}));
    const frame_outputs o = run_frames(*m, 1);
    ASSERT_GT(o.left.size(), 400u);
    // The last pass's 160th addition lands at the start of the next pass.
    EXPECT_EQ(read_register(*m, 1), 160 * o.left.size() - 1);
    EXPECT_EQ(m->es5510.pc, 0);
}

}  // namespace
