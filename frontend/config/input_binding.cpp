/*
 * Maps a hotkey index to its settings key; the table must follow the enum's order, entry for
 * entry.
 */
#include "frontend/config/input_binding.h"

const char* hotkey_key_name(int hotkey_index) {
    static const char* const names[HOTKEY_COUNT] = {
        "menu", "quick_save", "quick_load", "slot_prev", "slot_next", "screenshot",
        "fullscreen", "rewind", "pause", "toggle_fps", "reset",
    };
    if (hotkey_index < 0 || hotkey_index >= HOTKEY_COUNT) return "?";
    return names[hotkey_index];
}
