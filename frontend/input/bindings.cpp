/*
 * Supplies the default bindings and the display names of controller codes. The table is filled in
 * two parts, the game inputs from the game's own rows and then the hotkeys from a fixed list, with
 * -1 marking a field that has no binding. Names are worked out from the code alone: below 100 it
 * is a button, from 100 on an axis direction.
 */
#include "frontend/input/bindings.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace {

struct hotkey_keys {
    int32_t key;
    int32_t alt_key;
};

// In hotkey order; SDL scancodes.
constexpr hotkey_keys hotkey_defaults[HOTKEY_COUNT] = {
    {41, -1},  // menu: Escape
    {62, -1},  // quick_save: F5
    {66, -1},  // quick_load: F9
    {63, -1},  // slot_prev: F6
    {64, -1},  // slot_next: F7
    {69, -1},  // screenshot: F12
    {68, -1},  // fullscreen: F11
    {42, -1},  // rewind: Backspace
    {72, 19},  // pause: Pause, P
    {67, -1},  // toggle_fps: F10
    {60, -1},  // reset: F3
};

// Indexed directly by controller button code, so the order has to follow SDL's button numbers.
constexpr const char* button_names[] = {
    "A",       "B",       "X",       "Y",       "Back",    "Guide",   "Start",
    "L3",      "R3",      "LB",      "RB",      "D-Up",    "D-Down",  "D-Left",
    "D-Right", "Misc",    "Paddle1", "Paddle2", "Paddle3", "Paddle4", "Touchpad",
};
constexpr int named_buttons = int(sizeof button_names / sizeof button_names[0]);

}  // namespace

input_binding hotkey_default_binding(int hotkey) {
    if (hotkey < 0 || hotkey >= HOTKEY_COUNT) return {-1, -1, -1};
    return {hotkey_defaults[hotkey].key, hotkey_defaults[hotkey].alt_key, -1};
}

void bindings_set_defaults(input_binding* bindings, const game_descriptor* game) {
    // Without a game or an input table there are zero rows, and every game input is left unbound.
    uint64_t rows = (game && game->inputs) ? game->input_count : 0;
    for (int i = 0; i < fe_max_inputs; i++) {
        // The loop is bounded by the table size, so extra rows of a game with more than 40 inputs
        // are ignored.
        if (uint64_t(i) < rows) {
            const game_input& in = game->inputs[i];
            bindings[i] = {in.key, in.alt_key, in.pad_button};
        } else {
            bindings[i] = {-1, -1, -1};
        }
    }
    for (int i = 0; i < HOTKEY_COUNT; i++) bindings[hotkey_binding_base + i] = hotkey_default_binding(i);
}

void binding_name(int32_t pad, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    if (pad < 0) {
        std::snprintf(out, out_size, "-");
    } else if (pad < named_buttons) {
        std::snprintf(out, out_size, "%s", button_names[pad]);
    } else if (pad < pad_axis_base) {
        std::snprintf(out, out_size, "Button %d", int(pad));
    } else {
        // Each axis takes two codes and the base is even, so the low bit is the direction: 103 is
        // axis 1, positive.
        int axis = (pad - pad_axis_base) / 2;
        const char* name = nullptr;
        // Only a real axis number may become SDL's enum.
        if (axis < SDL_CONTROLLER_AXIS_MAX)
            name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis));
        std::snprintf(out, out_size, "%s%s", name ? name : "axis", (pad & 1) ? "+" : "-");
    }
}
