// Bindings of game inputs and hotkeys to keys and controller buttons or sticks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/config/input_binding.h"
#include "frontend/game/game_descriptor.h"

constexpr int pad_axis_base = 100;
constexpr int scancode_count = 512;
constexpr int scancode_escape = 41;

// SDL game-controller button numbers the input code gives a meaning of its own.
enum pad_button : int {
    PAD_A = 0,
    PAD_B = 1,
    PAD_X = 2,
    PAD_Y = 3,
    PAD_BACK = 4,
    PAD_GUIDE = 5,
    PAD_START = 6,
    PAD_LEFT_STICK = 7,
    PAD_RIGHT_STICK = 8,
    PAD_LEFT_SHOULDER = 9,
    PAD_RIGHT_SHOULDER = 10,
    PAD_DPAD_UP = 11,
    PAD_DPAD_DOWN = 12,
    PAD_DPAD_LEFT = 13,
    PAD_DPAD_RIGHT = 14,
};

// The default binding of a hotkey (keys only, no controller control); all -1
// outside 0-10.
input_binding hotkey_default_binding(int hotkey);

// The first hotkey binding in the table of fe_binding_count bindings.
constexpr int hotkey_binding_base = fe_max_inputs;

// Every binding's default: each game input takes its row's key, alternate key
// and pad button (rows past the game's table get none), the hotkeys the
// defaults above. The table holds fe_binding_count bindings.
void bindings_set_defaults(input_binding* bindings, const game_descriptor* game);

// The controller code of an axis direction.
constexpr int32_t pad_axis_code(int axis, bool positive) {
    return pad_axis_base + 2 * axis + (positive ? 1 : 0);
}

// Display name of a controller code: "-" for none, the button's short name,
// "Button %d", or the axis name followed by "+" or "-". Always terminated
// when out_size > 0; 48 bytes hold every name.
void binding_name(int32_t pad, char* out, size_t out_size);
