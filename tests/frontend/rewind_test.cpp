// The rewind ring: its bookkeeping with stand-in entries, and stepping back
// through snapshots of a running machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/rewind.h"
#include "frontend/vashmere_game.h"
#include "tests/frontend/fe4_support.h"

namespace {

// Zeroed block of packed bytes behind the ring's entry head. The tests never free it:
// rewind_push_entry takes it over, and the ring releases it when it drops the entry or in
// rewind_free.
uint8_t* fake_entry(uint32_t packed) {
    uint8_t* e = static_cast<uint8_t*>(std::calloc(1, packed + rewind_entry_head));
    return e;
}

// Copies the saved state and frees the blob, so two moments can be compared byte for byte. A null
// blob gives an empty vector.
std::vector<uint8_t> machine_state() {
    size_t size = 0;
    uint8_t* blob = vashmere_game.save_state(&size);
    std::vector<uint8_t> v(blob, blob + (blob ? size : 0));
    std::free(blob);
    return v;
}

// A failing ASSERT_EQ returns from this helper only; the calling test goes on and is marked
// failed.
void run_frames(int n) {
    static int16_t samples[2 * 1024 + 16];
    for (int i = 0; i < n; i++) {
        int frames = 0;
        char err[300];
        ASSERT_EQ(vashmere_game.run_frame(samples, &frames, err, sizeof err), 0) << err;
    }
}

}  // namespace

TEST(rewind_ring, the_4097th_snapshot_replaces_the_oldest) {
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, 512));
    uint8_t* first = fake_entry(1);
    rewind_push_entry(&r, first, 1);
    for (int i = 1; i < rewind_capacity; i++) rewind_push_entry(&r, fake_entry(1), 1);
    EXPECT_EQ(r.count, rewind_capacity);
    EXPECT_EQ(r.head, 0);
    // An entry costs its packed size plus the 8-byte head, here 1 + 8 = 9.
    EXPECT_EQ(r.bytes_used, uint64_t(rewind_capacity) * 9);
    uint8_t* newest = fake_entry(3);
    rewind_push_entry(&r, newest, 3);
    EXPECT_EQ(r.count, rewind_capacity);
    EXPECT_EQ(r.head, 1);
    EXPECT_EQ(r.entries[0], newest);  // the position just freed
    // One 9-byte entry went and one of 3 + 8 = 11 bytes came in.
    EXPECT_EQ(r.bytes_used, uint64_t(rewind_capacity - 1) * 9 + 11);
    rewind_free(&r);
    EXPECT_EQ(r.entries, nullptr);
    EXPECT_EQ(r.count, 0);
}

TEST(rewind_ring, trimming_to_the_budget_never_frees_the_newest) {
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, 1));  // 1 MiB
    rewind_push_entry(&r, fake_entry(400000), 400000);
    rewind_push_entry(&r, fake_entry(400000), 400000);
    EXPECT_EQ(r.count, 2);
    // Three entries would take 3 * 400008 = 1200024 bytes, over the budget of 1048576, while two
    // take 800016. So the oldest goes and head moves to 1.
    rewind_push_entry(&r, fake_entry(400000), 400000);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.head, 1);
    uint8_t* huge = fake_entry(2000000);
    // 2000008 bytes are over the budget even alone. Trimming drops both older entries and then
    // stops at the one just pushed.
    rewind_push_entry(&r, huge, 2000000);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.entries[(r.head + r.count - 1) % r.capacity], huge);
    EXPECT_EQ(r.bytes_used, 2000008u);
    // With one snapshot held, stepping back restores nothing and keeps it.
    EXPECT_FALSE(rewind_step_back(&r, &vashmere_game));
    EXPECT_EQ(r.count, 1);
    rewind_free(&r);
}

TEST(rewind_ring, a_corrupt_snapshot_is_dropped_and_the_next_one_tried) {
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, 64));
    for (int i = 0; i < 3; i++) {
        uint8_t* e = fake_entry(4);
        // Sets the low bytes of the two little-endian sizes in the head; calloc left their other
        // bytes zero.
        e[0] = 16;  // raw size 16, packed size 4 of zeros: not a zlib stream
        e[4] = 4;
        rewind_push_entry(&r, e, 4);
    }
    // One call drops just the corrupt newest entry and reports failure, so two of the three are
    // left.
    EXPECT_FALSE(rewind_step_back(&r, &vashmere_game));
    EXPECT_EQ(r.count, 2);
    rewind_free(&r);
}

// Loads the idle set into the global vashmere_game for each test. A failed load in SetUp skips the
// test body, but TearDown still runs.
struct rewind_machine : ::testing::Test {
    void SetUp() override {
        char err[512] = "";
        ASSERT_TRUE(vashmere_game.load_rom(fe4::idle_set().c_str(), err, sizeof err)) << err;
        vashmere_game.reset();
    }
    void TearDown() override { vashmere_game.unload(); }
};

TEST_F(rewind_machine, stepping_back_restores_earlier_frames_exactly) {
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, 64));
    std::vector<std::vector<uint8_t>> states;
    double snapshot_us = 0;
    for (int snap = 0; snap < 3; snap++) {
        run_frames(4);
        // Taken before the push, at the same frame, as the reference for what a restore must bring
        // back.
        states.push_back(machine_state());
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(rewind_push(&r, &vashmere_game));
        snapshot_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    ASSERT_EQ(r.count, 3);
    uint32_t raw = 0, packed = 0;
    // The entry head is two 32-bit numbers, the raw size and then the packed size. memcpy reads
    // them without an alignment demand on the byte block.
    std::memcpy(&raw, r.entries[0], 4);
    std::memcpy(&packed, r.entries[0] + 4, 4);
    EXPECT_EQ(raw, states[0].size());
    std::printf("rewind snapshot: %u bytes packed to %u, %.0f us each (save and compress)\n", raw, packed,
                snapshot_us / 3);

    run_frames(3);  // the machine moves on past the newest snapshot
    // Without this a step back that restores nothing could pass the next check.
    EXPECT_NE(machine_state(), states[2]);
    ASSERT_TRUE(rewind_step_back(&r, &vashmere_game));
    EXPECT_EQ(machine_state(), states[2]);
    // A restored snapshot leaves the ring, so the second call reaches the one before it.
    ASSERT_TRUE(rewind_step_back(&r, &vashmere_game));
    EXPECT_EQ(machine_state(), states[1]);
    // The oldest is never consumed: holding on stays there.
    EXPECT_FALSE(rewind_step_back(&r, &vashmere_game));
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(machine_state(), states[1]);
    // Running on from a restored point repeats the same frames.
    run_frames(4);
    // states[1] was taken after frame 8 and states[2] after frame 12, so four frames lead from one
    // to the other.
    EXPECT_EQ(machine_state(), states[2]);
    rewind_free(&r);
}
