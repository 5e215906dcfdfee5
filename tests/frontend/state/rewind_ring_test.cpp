// The rewind ring: its bookkeeping with stand-in entries, and stepping back
// through snapshots of a running machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "frontend/state/rewind_ring.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/sound_set_game.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/vashmere_frames.h"

// The address sanitizer (g++ names it one way, clang another) keeps freed blocks
// resident in its quarantine, and the thread sanitizer keeps a shadow of every
// byte touched, so resident memory says nothing under either.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define REWIND_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define REWIND_TEST_UNDER_SANITIZER 1
#endif
#endif

namespace {

uint8_t* fake_entry(uint32_t packed) {
    uint8_t* e = static_cast<uint8_t*>(std::calloc(1, packed + rewind_entry_head));
    return e;
}

using vashmere_frames::machine_state;
using vashmere_frames::run_frames;

}  // namespace

TEST(rewind_ring, the_4097th_snapshot_replaces_the_oldest) {
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, 512));
    uint8_t* first = fake_entry(1);
    rewind_push_entry(&r, first, 1);
    for (int i = 1; i < rewind_capacity; i++) rewind_push_entry(&r, fake_entry(1), 1);
    EXPECT_EQ(r.count, rewind_capacity);
    EXPECT_EQ(r.head, 0);
    EXPECT_EQ(r.bytes_used, uint64_t(rewind_capacity) * 9);
    uint8_t* newest = fake_entry(3);
    rewind_push_entry(&r, newest, 3);
    EXPECT_EQ(r.count, rewind_capacity);
    EXPECT_EQ(r.head, 1);
    EXPECT_EQ(r.entries[0], newest);  // the position just freed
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
    rewind_push_entry(&r, fake_entry(400000), 400000);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.head, 1);
    uint8_t* huge = fake_entry(2000000);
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
        e[0] = 16;  // raw size 16, packed size 4 of zeros: not a zlib stream
        e[4] = 4;
        rewind_push_entry(&r, e, 4);
    }
    EXPECT_FALSE(rewind_step_back(&r, &vashmere_game));
    EXPECT_EQ(r.count, 2);
    rewind_free(&r);
}

struct rewind_machine : ::testing::Test {
    void SetUp() override {
        char err[512] = "";
        ASSERT_TRUE(vashmere_game.load_rom(program_runner::idle_set().c_str(), err, sizeof err)) << err;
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
        states.push_back(machine_state());
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(rewind_push(&r, &vashmere_game));
        snapshot_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    ASSERT_EQ(r.count, 3);
    uint32_t raw = 0, packed = 0;
    std::memcpy(&raw, r.entries[0], 4);
    std::memcpy(&packed, r.entries[0] + 4, 4);
    EXPECT_EQ(raw, states[0].size());
    std::printf("rewind snapshot: %u bytes packed to %u, %.0f us each (save and compress)\n", raw, packed,
                snapshot_us / 3);

    run_frames(3);  // the machine moves on past the newest snapshot
    EXPECT_NE(machine_state(), states[2]);
    ASSERT_TRUE(rewind_step_back(&r, &vashmere_game));
    EXPECT_EQ(machine_state(), states[2]);
    ASSERT_TRUE(rewind_step_back(&r, &vashmere_game));
    EXPECT_EQ(machine_state(), states[1]);
    // The oldest is never consumed: holding on stays there.
    EXPECT_FALSE(rewind_step_back(&r, &vashmere_game));
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(machine_state(), states[1]);
    // Running on from a restored point repeats the same frames.
    run_frames(4);
    EXPECT_EQ(machine_state(), states[2]);
    rewind_free(&r);
}

namespace {

// A stand-in game whose machine state is a byte vector the test changes.
std::vector<uint8_t> g_fake_state;
uint8_t* fake_save(size_t* size) {
    uint8_t* b = static_cast<uint8_t*>(std::malloc(g_fake_state.size()));
    if (b) std::memcpy(b, g_fake_state.data(), g_fake_state.size());
    *size = g_fake_state.size();
    return b;
}
bool fake_load(const uint8_t* blob, size_t size, char*, size_t) {
    g_fake_state.assign(blob, blob + size);
    return true;
}
game_descriptor fake_game() {
    game_descriptor g{};
    g.save_state = fake_save;
    g.load_state = fake_load;
    return g;
}

// Resident memory of this process in bytes (0 where it cannot be read).
uint64_t resident_bytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%llu %llu", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

uint64_t sum_of_held_entries(const rewind_ring& r) {
    uint64_t sum = 0;
    for (int32_t i = 0; i < r.count; i++) {
        const int32_t pos = (r.head + i) % r.capacity;
        uint32_t packed = 0;
        std::memcpy(&packed, r.entries[pos] + 4, 4);
        EXPECT_EQ(r.entry_sizes[pos], uint64_t(packed) + rewind_entry_head);
        sum += r.entry_sizes[pos];
    }
    return sum;
}

}  // namespace

TEST(rewind_ring, a_ring_filled_past_its_budget_holds_what_it_charges) {
    // Machine states of the board's size, mostly zeros (each packs to a few
    // tens of kilobytes, far below the blob's size), whose every snapshot moves
    // 48 KB of incompressible bytes to a new place.
    constexpr size_t state_size = 2700000;
    constexpr size_t noise = 48 * 1024;
    std::mt19937 g(5);
    g_fake_state.assign(state_size, 0);
    const game_descriptor game = fake_game();
    constexpr int32_t budget_mb = 16;
    const uint64_t before = resident_bytes();
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, budget_mb));
    int pushed = 0;
    size_t at = 0;
    for (; pushed < 400; pushed++) {
        std::fill(g_fake_state.begin() + std::ptrdiff_t(at), g_fake_state.begin() + std::ptrdiff_t(at + noise), 0);
        at = (size_t(pushed) * noise * 7) % (state_size - noise);
        for (size_t i = 0; i < noise; i++) g_fake_state[at + i] = uint8_t(g());
        ASSERT_TRUE(rewind_push(&r, &game));
    }
    EXPECT_LT(r.count, pushed) << "the budget must have dropped old snapshots";
    EXPECT_GT(r.count, 100);
    EXPECT_LE(r.bytes_used, r.budget_bytes);
    EXPECT_EQ(r.bytes_used, sum_of_held_entries(r));
    const uint64_t after = resident_bytes();
#ifdef REWIND_TEST_UNDER_SANITIZER
    (void)before;
    (void)after;
#else
    if (before && after) {
        // The entries, the newest blob, the codec's buffers and this test's state.
        EXPECT_LT(after, before + r.budget_bytes + 24u * 1048576u)
            << "resident grew by " << (after - before) / 1048576 << " MiB for a " << budget_mb << " MiB ring";
    }
#endif
    // The newest snapshot still restores exactly after all that trimming.
    const std::vector<uint8_t> newest = g_fake_state;
    g_fake_state.assign(10, 0);
    std::vector<uint8_t> expected = newest;
    ASSERT_TRUE(rewind_step_back(&r, &game));
    EXPECT_TRUE(g_fake_state == expected);
    rewind_free(&r);
    g_fake_state.clear();
    g_fake_state.shrink_to_fit();
}

TEST(rewind_ring, every_snapshot_of_a_chain_restores_exactly) {
    // States that grow, shrink and change in places; the budget drops the
    // oldest on the way, and an entry pushed whole breaks the chain once.
    std::mt19937 g(9);
    g_fake_state.assign(200000, 0);
    const game_descriptor game = fake_game();
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, 1));
    std::vector<std::vector<uint8_t>> taken;
    for (int s = 0; s < 60; s++) {
        const size_t n = 150000 + g() % 100000;
        g_fake_state.resize(n, uint8_t(s));
        for (int k = 0; k < 50; k++) g_fake_state[g() % n] = uint8_t(g());
        const size_t at = g() % (n - 30000);
        for (size_t i = at; i < at + 30000; i++) g_fake_state[i] = uint8_t(g());  // incompressible
        ASSERT_TRUE(rewind_push(&r, &game));
        taken.push_back(g_fake_state);
    }
    ASSERT_LT(r.count, 60);
    ASSERT_GT(r.count, 3);
    EXPECT_LE(r.bytes_used, r.budget_bytes);
    const int held = r.count;
    // Restored newest first, each one exactly, down to the oldest, which stays.
    for (int k = 0; k < held - 1; k++) {
        g_fake_state.assign(1, 0);
        ASSERT_TRUE(rewind_step_back(&r, &game)) << k;
        EXPECT_TRUE(g_fake_state == taken[taken.size() - 1 - size_t(k)]) << k;
    }
    EXPECT_FALSE(rewind_step_back(&r, &game));
    EXPECT_EQ(r.count, 1);
    // Going on from there: new snapshots follow the one kept.
    const std::vector<uint8_t> oldest_kept = taken[taken.size() - size_t(held)];
    g_fake_state = oldest_kept;
    g_fake_state[7] ^= 1;
    const std::vector<uint8_t> next = g_fake_state;
    ASSERT_TRUE(rewind_push(&r, &game));
    g_fake_state[8] ^= 1;
    ASSERT_TRUE(rewind_push(&r, &game));
    ASSERT_TRUE(rewind_step_back(&r, &game));
    ASSERT_TRUE(rewind_step_back(&r, &game));
    EXPECT_TRUE(g_fake_state == next);
    rewind_free(&r);
    g_fake_state.clear();
}

namespace {

// The vashmere game as a game without the pieces hook: snapshots through save_state.
game_descriptor without_pieces() {
    game_descriptor g = vashmere_game;
    g.save_state_pieces = nullptr;
    g.save_state_changes = nullptr;
    return g;
}

}  // namespace

// With the sound board busy (both CPUs, a voice playing, the signal processor's
// delay memory in use), snapshots taken from the state in pieces are the very
// entries the whole blob gives, and stepping back restores every one exactly.
TEST(rewind_ring, the_sound_board_busy_steps_back_through_every_snapshot_exactly) {
    ASSERT_EQ(sound_set_game::load(FE_ADAPTER_SET_DIR, "rewind-sound"), "");
    vashmere_game.reset();
    const game_descriptor whole = without_pieces();
    rewind_ring pieces{}, blobs{};
    ASSERT_TRUE(rewind_create(&pieces, 64));
    ASSERT_TRUE(rewind_create(&blobs, 64));
    ASSERT_TRUE(rewind_prime(&pieces, &vashmere_game));
    ASSERT_TRUE(rewind_prime(&blobs, &whole));
    std::vector<std::vector<uint8_t>> states = {machine_state()};
    for (int period = 0; period < 40; period++) {
        run_frames(rewind_interval);
        ASSERT_TRUE(rewind_push(&pieces, &vashmere_game));
        ASSERT_TRUE(rewind_push(&blobs, &whole));
        states.push_back(machine_state());
    }
    ASSERT_EQ(pieces.count, 41);
    ASSERT_EQ(pieces.bytes_used, blobs.bytes_used);
    for (int32_t i = 0; i < pieces.count; i++) {
        const uint64_t n = pieces.entry_sizes[i];
        ASSERT_EQ(n, blobs.entry_sizes[i]) << i;
        EXPECT_EQ(std::memcmp(pieces.entries[i], blobs.entries[i], n), 0) << "entry " << i;
    }
    rewind_free(&blobs);
    run_frames(2);
    for (size_t k = states.size() - 1; k > 0; k--) {
        ASSERT_TRUE(rewind_step_back(&pieces, &vashmere_game)) << k;
        ASSERT_TRUE(machine_state() == states[k]) << "snapshot " << k;
    }
    // The oldest is never consumed; going on from the last point restored
    // repeats the frames that followed it.
    EXPECT_FALSE(rewind_step_back(&pieces, &vashmere_game));
    EXPECT_TRUE(machine_state() == states[1]);
    run_frames(rewind_interval);
    EXPECT_TRUE(machine_state() == states[2]);
    rewind_free(&pieces);
    vashmere_game.unload();
}

namespace {

// A game whose state comes in pieces and whose save can fail half way.
bool g_fail_half_way = false;
bool fake_pieces(void (*put)(void*, const uint8_t*, size_t), void* context) {
    const size_t half = g_fake_state.size() / 2;
    put(context, g_fake_state.data(), half);
    if (g_fail_half_way) return false;
    put(context, g_fake_state.data() + half, g_fake_state.size() - half);
    return true;
}

}  // namespace

namespace {

// A game whose state comes only with the marks of its one large array, set as it
// writes the array; its epochs are its own.
struct marked_fake_game {
    static constexpr size_t head = 1000, array = 64 * 1024, block = 1024;
    std::vector<uint8_t> state = std::vector<uint8_t>(head + array + 300);
    uint8_t marks[array / block] = {};
    uint64_t epoch = 0;
    void write(size_t i, uint8_t v) {
        state[i] = v;
        if (i >= head && i < head + array) marks[(i - head) / block] = 1;
    }
} g_marked;

uint64_t marked_fake_changes(const state_changes_sink* sink, uint64_t since) {
    marked_fake_game& f = g_marked;
    const size_t tail = f.head + f.array;
    sink->put(sink->context, f.state.data(), f.head);
    sink->put_marked(sink->context, f.state.data() + f.head, f.array, since && since == f.epoch ? f.marks : nullptr,
                     f.block);
    sink->put(sink->context, f.state.data() + tail, f.state.size() - tail);
    std::memset(f.marks, 0, sizeof f.marks);
    return ++f.epoch;
}

bool marked_fake_load(const uint8_t* blob, size_t size, char*, size_t) {
    g_marked.state.assign(blob, blob + size);
    std::memset(g_marked.marks, 1, sizeof g_marked.marks);
    return true;
}

}  // namespace

// A game with only the marked hook: its snapshots read the blocks it marked and
// restore every state exactly.
TEST(rewind_ring, a_game_that_marks_its_writes_steps_back_exactly) {
    game_descriptor game{};
    game.save_state_changes = marked_fake_changes;
    game.load_state = marked_fake_load;
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, 64));
    std::mt19937 g(8);
    std::vector<std::vector<uint8_t>> taken;
    for (int s = 0; s < 12; s++) {
        for (int k = 0; k < 30; k++) g_marked.write(g() % g_marked.state.size(), uint8_t(g()));
        ASSERT_TRUE(rewind_push(&r, &game));
        taken.push_back(g_marked.state);
        if (s > 0) {
            EXPECT_GT(r.newest->unread, g_marked.array / 2) << s;
        }
    }
    for (size_t k = taken.size() - 1; k > 0; k--) {
        ASSERT_TRUE(rewind_step_back(&r, &game)) << k;
        EXPECT_TRUE(g_marked.state == taken[k]) << k;
    }
    rewind_free(&r);
}

TEST(rewind_ring, a_snapshot_that_fails_half_way_leaves_the_ring_as_it_was) {
    std::mt19937 g(4);
    g_fake_state.assign(100000, 0);
    game_descriptor game = fake_game();
    game.save_state_pieces = fake_pieces;
    rewind_ring r{};
    ASSERT_TRUE(rewind_create(&r, 64));
    std::vector<std::vector<uint8_t>> taken;
    for (int s = 0; s < 3; s++) {
        for (int k = 0; k < 40; k++) g_fake_state[g() % g_fake_state.size()] = uint8_t(g());
        ASSERT_TRUE(rewind_push(&r, &game));
        taken.push_back(g_fake_state);
    }
    const uint64_t used = r.bytes_used;
    g_fake_state.assign(120000, 0x77);  // all of it different, and longer
    g_fail_half_way = true;
    EXPECT_FALSE(rewind_push(&r, &game));
    g_fail_half_way = false;
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.bytes_used, used);
    // The newest snapshot is still the one stepping back restores and builds on.
    ASSERT_TRUE(rewind_step_back(&r, &game));
    EXPECT_TRUE(g_fake_state == taken[2]);
    ASSERT_TRUE(rewind_step_back(&r, &game));
    EXPECT_TRUE(g_fake_state == taken[1]);
    rewind_free(&r);
    g_fake_state.clear();
}
