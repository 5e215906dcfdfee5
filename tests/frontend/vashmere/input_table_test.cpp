// The descriptor's table of the game's inputs, every row written out whole:
// id, label, player, bit, default key, alternate key, controller button and
// pulse length. The defaults become every new user's bindings, so a key or a
// player moved in one row is a wrong control.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/vashmere/vashmere_game.h"

namespace {

struct input_row {
    const char* id;
    const char* label;
    int32_t player;
    int bit;
    int32_t key, alt_key, pad, pulse;
};

// Keys are SDL scancodes; pads SDL's button numbers (0 A, 1 B, 2 X, 3 Y,
// 4 Back, 6 Start, 9 and 10 the shoulders, 11-14 D-pad up, down, left, right).
const input_row rows[] = {
    {"p1_up", "P1 Up", 1, 0, 82, -1, 11, 0},
    {"p1_down", "P1 Down", 1, 1, 81, -1, 12, 0},
    {"p1_left", "P1 Left", 1, 2, 80, -1, 13, 0},
    {"p1_right", "P1 Right", 1, 3, 79, -1, 14, 0},
    {"p1_b1", "P1 Button 1 (bottom left)", 1, 4, 29, 13, 0, 0},
    {"p1_b2", "P1 Button 2 (bottom middle)", 1, 5, 27, 14, 1, 0},
    {"p1_b3", "P1 Button 3 (bottom right)", 1, 6, 6, 15, 10, 0},
    {"p1_b4", "P1 Button 4 (top left)", 1, 7, 4, 24, 2, 0},
    {"p1_b5", "P1 Button 5 (top middle)", 1, 8, 22, 12, 3, 0},
    {"p1_b6", "P1 Button 6 (top right)", 1, 9, 7, 18, 9, 0},
    {"p1_start", "P1 Start", 1, 10, 40, 30, 6, 0},
    {"p2_up", "P2 Up", 2, 11, 96, -1, 11, 0},
    {"p2_down", "P2 Down", 2, 12, 90, -1, 12, 0},
    {"p2_left", "P2 Left", 2, 13, 92, -1, 13, 0},
    {"p2_right", "P2 Right", 2, 14, 94, -1, 14, 0},
    {"p2_b1", "P2 Button 1 (bottom left)", 2, 15, 89, -1, 0, 0},
    {"p2_b2", "P2 Button 2 (bottom middle)", 2, 16, 98, -1, 1, 0},
    {"p2_b3", "P2 Button 3 (bottom right)", 2, 17, 99, -1, 10, 0},
    {"p2_b4", "P2 Button 4 (top left)", 2, 18, 95, -1, 2, 0},
    {"p2_b5", "P2 Button 5 (top middle)", 2, 19, 97, -1, 3, 0},
    {"p2_b6", "P2 Button 6 (top right)", 2, 20, 87, -1, 9, 0},
    {"p2_start", "P2 Start", 2, 21, 31, -1, 6, 0},
    {"coin1", "Coin 1", 1, 22, 34, -1, 4, 5},
    {"coin2", "Coin 2", 2, 23, 35, -1, 4, 5},
    {"service1", "Service Coin", 0, 24, 38, -1, -1, 5},
    {"test", "Service Mode (Test)", 0, 25, 59, -1, -1, 0},
    {"tilt", "Tilt", 0, 26, 23, -1, -1, 0},
};

TEST(vashmere_inputs, every_row_of_the_input_table) {
    const game_descriptor& g = vashmere_game;
    ASSERT_EQ(g.input_count, std::size(rows));
    for (size_t i = 0; i < std::size(rows); i++) {
        const input_row& want = rows[i];
        const game_input& in = g.inputs[i];
        EXPECT_STREQ(in.id, want.id) << "row " << i;
        EXPECT_STREQ(in.label, want.label) << want.id;
        EXPECT_EQ(in.player, want.player) << want.id;
        EXPECT_EQ(in.mask, 1u << want.bit) << want.id;
        EXPECT_EQ(in.key, want.key) << want.id;
        EXPECT_EQ(in.alt_key, want.alt_key) << want.id;
        EXPECT_EQ(in.pad_button, want.pad) << want.id;
        EXPECT_EQ(in.pulse_frames, want.pulse) << want.id;
    }
}

}  // namespace
