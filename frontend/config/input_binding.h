// The keyboard and controller binding of one game input or hotkey.
#pragma once
#include <cstdint>

#include "frontend/game/game_descriptor.h"

struct input_binding {
    int32_t key;      // SDL scancode 0-511, -1 none
    int32_t alt_key;  // the same
    int32_t pad;      // -1 none; 0-99 a controller button; 100 + 2 x axis negative, +1 positive
};

// The hotkeys, in the order of their bindings (after the game inputs).
enum hotkey {
    HOTKEY_MENU, HOTKEY_QUICK_SAVE, HOTKEY_QUICK_LOAD, HOTKEY_SLOT_PREV, HOTKEY_SLOT_NEXT,
    HOTKEY_SCREENSHOT, HOTKEY_FULLSCREEN, HOTKEY_REWIND, HOTKEY_PAUSE, HOTKEY_TOGGLE_FPS,
    HOTKEY_RESET, HOTKEY_COUNT
};

// 40 game-input bindings in the descriptor's table order, then the hotkeys.
constexpr int fe_binding_count = fe_max_inputs + HOTKEY_COUNT;

// The hotkey's key in the [hotkeys] section: "menu", "quick_save", ...
const char* hotkey_key_name(int hotkey_index);
