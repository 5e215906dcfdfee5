// The game's input word of one frame, built from the keyboard and controllers.
// Everything here reads a snapshot of the devices (input_devices), so it runs
// without SDL devices; input/controllers.h fills the snapshot from SDL once per frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/config/input_binding.h"
#include "frontend/config/settings.h"
#include "frontend/game/game_descriptor.h"
#include "frontend/input/bindings.h"

constexpr int max_controllers = 8;
constexpr int pad_button_slots = 100;  // controller codes 0-99 are buttons
constexpr int pad_axis_slots = 16;

// SDL game-controller axis numbers the input code reads itself.
enum pad_axis : int { AXIS_LEFT_X = 0, AXIS_LEFT_Y = 1, AXIS_RIGHT_X = 2, AXIS_RIGHT_Y = 3 };

// One controller as polled for a frame: 1 for a button held, and each axis
// value (-32,768 to 32,767; positive Y is down).
struct pad_snapshot {
    uint8_t buttons[pad_button_slots];
    int16_t axes[pad_axis_slots];
};

// The keyboard (1 for a scancode held) and the open controllers, in the order
// they were opened.
struct input_devices {
    uint8_t keys[scancode_count];
    int32_t pad_count;  // 0-8
    pad_snapshot pads[max_controllers];
};

// The settings the input word depends on.
struct input_config {
    int32_t deadzone;              // stick dead zone in percent, 5-90
    int32_t menu_combo;            // 0 Back+Start, 1 Guide, 2 R3, 3 L3+R3
    int32_t player_controller[4];  // p1_controller..p4_controller; negative: player - 1
};

// The defaults of those settings: dead zone 30 %, Back+Start, players 1-4 on
// controllers 0-3.
input_config input_config_defaults();

// The input settings of the settings record (deadzone, menu_combo,
// p1_controller..p4_controller).
input_config input_config_from_settings(const fe_settings* s);

// Per-input memory between frames.
struct input_state {
    int32_t pulse_left[fe_max_inputs];  // frames a pulse input still holds its bit
    int32_t was_down[fe_max_inputs];    // the binding counted as pressed last frame
    int32_t combo_was_down;             // the menu combination was held last main-loop pass
    int32_t latched;                    // while set, every input reads 0
};

// Stick threshold of a dead zone: deadzone x 32,767 / 100 (the dead zone is
// held to 5-90 %).
int32_t stick_threshold(int32_t deadzone);

// Whether a binding is pressed now for a player: 0 any controller, 1-4 the
// player's controller (whose left stick also counts for its D-pad bindings).
// Keys count for every player.
bool binding_active(const input_binding& b, int player, const input_devices& dev,
                    const input_config& cfg);

// Whether the controller menu combination is held on any open controller.
bool menu_combo_held(const input_devices& dev, int32_t menu_combo);

// The live input word of one game frame: each of the first `count` game
// inputs (at most 40) ORs its mask in while its binding is pressed (level
// inputs) or for pulse_frames frames from a press (pulse inputs, which fire
// again only after a release). While the menu combination is held or the
// latch is set nothing counts; the latch clears once no bound input is
// pressed. With no game inputs the word is 0 and the latch clears.
uint32_t input_word_build(input_state* st, const game_input* inputs, uint64_t count,
                          const input_binding* bindings, const input_devices& dev,
                          const input_config& cfg);

// Zeroes the pulse counters and marks every game input as already pressed, so
// a pulse input fires again only after its binding has been released. (The
// caller also zeroes its last input word and sends 0 to the game.)
void input_state_clear_game_inputs(input_state* st);

// Sets the latch: nothing counts until every bound input has been released.
void input_state_latch(input_state* st);
