// Rewind snapshots that skip the blocks the machine marks unwritten are exactly
// those that compare every byte: with the sound board busy and a full effects
// program in the signal processor, through everything after which the marks no
// longer describe the ring's blob.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/w5_machine.h"
#include "frontend/state/rewind_ring.h"
#include "frontend/vashmere/game_adapter.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/sound_set_game.h"
#include "tests/frontend/support/vashmere_frames.h"
#include "tests/sound/es5510_effects_program.h"

namespace {

using blob = std::vector<uint8_t>;

using vashmere_frames::machine_state;
using vashmere_frames::run_frames;

// The effects program in place of the sound program's own, with sound in the part
// of the delay memory its lines read (they feed back what they read), written as
// the sound CPU would, through the host interface.
void load_effects(uint32_t seed) {
    es5510_device& d = adapter_machine()->es5510;
    d.host_write(20, 0x00);
    for (uint32_t word = 0; word < (1u << 18); word++) {
        seed = seed * 1664525u + 1013904223u;
        d.host_write(12, uint8_t(seed >> 24));
        d.host_write(13, uint8_t(seed >> 16));
        d.host_write(16, uint8_t(word >> 8));
        d.host_write(17, uint8_t(word));
        d.host_write(15, uint8_t(word >> 16));
    }
    es5510_effects::load([&d](uint32_t r, uint8_t v) { d.host_write(r, v); });
}

size_t marked_blocks() {
    size_t n = 0;
    for (uint8_t m : adapter_machine()->es5510.delay_written.block) n += m != 0;
    return n;
}

// The game with the marks, whose snapshot can be made to fail after the machine
// has handed over its state and taken its marks.
bool g_fail_after_save = false;
uint64_t failing_save_state_changes(const state_changes_sink* sink, uint64_t since) {
    const uint64_t epoch = vashmere_game.save_state_changes(sink, since);
    return g_fail_after_save ? 0 : epoch;
}

void discard(void*, const uint8_t*, size_t) {}
void discard_marked(void*, const uint8_t*, size_t, const uint8_t*, size_t) {}

// The two rings hold the same entries, byte for byte.
void expect_same_rings(const rewind_ring& a, const rewind_ring& b, const char* after) {
    ASSERT_EQ(a.count, b.count) << after;
    ASSERT_EQ(a.head, b.head) << after;
    ASSERT_EQ(a.bytes_used, b.bytes_used) << after;
    for (int32_t k = 0; k < a.count; k++) {
        const int32_t i = (a.head + k) % a.capacity;
        ASSERT_EQ(a.entry_kinds[i], b.entry_kinds[i]) << after << ", entry " << k;
        ASSERT_EQ(a.entry_sizes[i], b.entry_sizes[i]) << after << ", entry " << k;
        ASSERT_EQ(std::memcmp(a.entries[i], b.entries[i], a.entry_sizes[i]), 0) << after << ", entry " << k;
    }
}

}  // namespace

TEST(rewind_marks, snapshots_with_the_write_marks_are_those_without_through_rewinds_loads_and_failures) {
    const std::string loaded = sound_set_game::load(FE_ADAPTER_SET_DIR, "rewind-marks");
    ASSERT_EQ(loaded, "");
    vashmere_game.reset();
    run_frames(4);  // the sound program has started
    load_effects(11);

    game_descriptor marked_game = vashmere_game;
    marked_game.save_state_changes = failing_save_state_changes;
    game_descriptor compared_game = vashmere_game;
    compared_game.save_state_changes = nullptr;  // every byte compared
    rewind_ring marked{}, compared{};
    auto make_rings = [&] {
        ASSERT_TRUE(rewind_create(&marked, 64));
        ASSERT_TRUE(rewind_create(&compared, 64));
        ASSERT_TRUE(rewind_prime(&marked, &marked_game));
        ASSERT_TRUE(rewind_prime(&compared, &compared_game));
    };
    make_rings();
    std::vector<blob> states = {machine_state()};  // of the snapshots held, oldest first
    int skipping = 0;  // snapshots that left most of the delay memory unread
    auto push = [&](const char* after) {
        ASSERT_TRUE(rewind_push(&marked, &marked_game)) << after;
        ASSERT_TRUE(rewind_push(&compared, &compared_game)) << after;
        states.push_back(machine_state());
        expect_same_rings(marked, compared, after);
        EXPECT_NE(marked.newest->epoch, 0u) << after << ": the next snapshot may use the marks";
        skipping += marked.newest->unread > es5510_device::delay_words;
    };
    // Steps both rings back: each restores the same state, the one its snapshot took.
    auto step_back = [&](int n, const char* after) {
        for (int k = 0; k < n; k++) {
            ASSERT_TRUE(rewind_step_back(&marked, &marked_game)) << after;
            const blob restored = machine_state();
            ASSERT_TRUE(rewind_step_back(&compared, &compared_game)) << after;
            ASSERT_TRUE(machine_state() == restored) << after << ", step " << k;
            ASSERT_TRUE(restored == states.back()) << after << ", step " << k;
            states.pop_back();
            expect_same_rings(marked, compared, after);
        }
    };

    blob kept_state;
    size_t most_marked = 0;
    for (int period = 1; period <= 48; period++) {
        run_frames(rewind_interval);
        most_marked = std::max(most_marked, marked_blocks());
        switch (period) {
        case 5: kept_state = machine_state(); break;
        case 9: step_back(3, "a rewind"); break;
        case 13: {  // a state load
            char load_error[200] = "";
            ASSERT_TRUE(vashmere_game.load_state(kept_state.data(), kept_state.size(), load_error, sizeof load_error))
                << load_error;
            break;
        }
        case 17: {  // a snapshot that fails after the machine took the marks
            g_fail_after_save = true;
            const bool taken = rewind_push(&marked, &marked_game);
            g_fail_after_save = false;
            ASSERT_FALSE(taken);
            EXPECT_EQ(marked.newest->epoch, 0u);
            run_frames(1);
            break;
        }
        case 21: {  // another taker of the marks
            const state_changes_sink sink{discard, discard_marked, nullptr};
            ASSERT_NE(vashmere_game.save_state_changes(&sink, 0), 0u);
            run_frames(1);
            break;
        }
        case 25:  // a reset, then the effects program again
            vashmere_game.reset();
            run_frames(4);
            load_effects(12);
            break;
        case 29: step_back(1, "a rewind of one"); break;
        case 33:  // the rings made anew
            rewind_free(&marked);
            rewind_free(&compared);
            make_rings();
            states = {machine_state()};
            break;
        case 39:  // a new machine under the same rings
            ASSERT_EQ(sound_set_game::load(FE_ADAPTER_SET_DIR, "rewind-marks"), "");
            vashmere_game.reset();
            run_frames(4);
            load_effects(13);
            break;
        case 44: load_effects(14); break;  // the host writes sound into the memory
        default: break;
        }
        push("a period");
    }
    // The effects program writes a few of the delay memory's 4,096 blocks a period,
    // and the snapshots after a plain period read only those.
    EXPECT_GT(most_marked, 0u);
    EXPECT_LT(most_marked, decltype(es5510_device::delay_written)::blocks / 8);
    EXPECT_GE(skipping, 30);
    step_back(int(states.size()) - 1, "the last rewind");
    EXPECT_FALSE(rewind_step_back(&marked, &marked_game));
    rewind_free(&marked);
    rewind_free(&compared);
    vashmere_game.unload();
}
