// Capture of a new key, button or stick direction for one binding.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>

#include "frontend/config/input_binding.h"

enum capture_field : int32_t { CAPTURE_KEY = 0, CAPTURE_ALT_KEY = 1, CAPTURE_PAD = 2 };

// The binding a capture fills: index within its group (game inputs or
// hotkeys), which of its three fields, and when the capture began
// (performance-counter time, for the capture page's countdown).
struct capture_state {
    int32_t index;
    int32_t field;
    int32_t hotkey;
    uint64_t started;
    // A modifier key held down and not yet taken (0 none): a modifier is bound
    // when it is released on its own, so that Alt+Return (the fullscreen
    // toggle) and the like reach their own handling instead.
    int32_t pending_modifier;
};

// What an event did to the capture: nothing (keep waiting), stored a new
// value, or cancelled it. After stored or cancelled the capture page closes.
enum class capture_result { waiting, stored, cancelled };

// A stick has to be pushed this far (strictly) to be captured.
constexpr int32_t capture_axis_threshold = 24000;

// Whether a key-down event is Return with an Alt key held: the fullscreen
// toggle, which is never a binding or a menu action.
bool is_alt_return(const SDL_Event& ev);

// Handles one event while the capture page is on top. `bindings` is the
// table of fe_binding_count bindings (game inputs, then hotkeys). Escape
// cancels, except that the menu hotkey's key fields take it; key fields take
// any other key (a modifier key when it is released without another key, and
// never Alt+Return), the controller field a button or a stick pushed beyond
// 24,000. A target outside its group cancels.
capture_result capture_handle_event(capture_state& cap, const SDL_Event& ev, input_binding* bindings);
