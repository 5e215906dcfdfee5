/*
 * Turns SDL events into one new value for the binding that the capture state points at. Each event
 * first resolves its target, then key releases, key presses and controller events are handled in
 * that order. Ordinary keys are stored on the press, modifiers on their release, with
 * pending_modifier carrying the modifier from one call to the next.
 */
#include "frontend/input/binding_capture.h"

#include "frontend/input/bindings.h"

static input_binding* capture_target(const capture_state& cap, input_binding* bindings) {
    // Null covers both a missing table and an index outside its group; callers turn it into a
    // cancel before anything is written.
    if (!bindings || cap.index < 0) return nullptr;
    if (cap.hotkey) return cap.index < HOTKEY_COUNT ? &bindings[hotkey_binding_base + cap.index] : nullptr;
    return cap.index < fe_max_inputs ? &bindings[cap.index] : nullptr;
}

// Control, Shift, Alt and the system key, left and right (SDL scancodes 224-231).
static bool is_modifier(int32_t code) { return code >= 224 && code <= 231; }

bool is_alt_return(const SDL_Event& ev) {
    return ev.type == SDL_KEYDOWN && ev.key.keysym.scancode == 40 && (ev.key.keysym.mod & KMOD_ALT) != 0;
}

static capture_result store_key(const capture_state& cap, input_binding* target, int32_t code) {
    // Codes outside 0-511 have no slot in the polled keyboard array, so the capture keeps waiting.
    if (code < 0 || code >= scancode_count) return capture_result::waiting;
    (cap.field == CAPTURE_KEY ? target->key : target->alt_key) = code;
    return capture_result::stored;
}

capture_result capture_handle_event(capture_state& cap, const SDL_Event& ev, input_binding* bindings) {
    input_binding* target = capture_target(cap, bindings);
    bool key_field = cap.field == CAPTURE_KEY || cap.field == CAPTURE_ALT_KEY;
    bool pad_field = cap.field == CAPTURE_PAD;
    if (ev.type == SDL_KEYUP) {
        const int32_t code = ev.key.keysym.scancode;
        // A release counts only for the modifier noted at its press. After Shift down, A down, the
        // A has already cleared it, so letting go of Shift stores nothing.
        if (!cap.pending_modifier || code != cap.pending_modifier) return capture_result::waiting;
        cap.pending_modifier = 0;
        if (!target || !key_field) return capture_result::cancelled;
        return store_key(cap, target, code);
    }
    if (ev.type == SDL_KEYDOWN) {
        // Auto-repeat of a key that is already held is not a new press.
        if (ev.key.repeat) return capture_result::waiting;
        int32_t code = ev.key.keysym.scancode;
        if (is_alt_return(ev)) {
            // Dropping the pending Alt keeps its later release from being bound.
            cap.pending_modifier = 0;
            return capture_result::waiting;
        }
        if (is_modifier(code)) {
            if (key_field) cap.pending_modifier = code;
            return capture_result::waiting;
        }
        cap.pending_modifier = 0;
        bool menu_hotkey = cap.hotkey && cap.index == HOTKEY_MENU;
        if (code == scancode_escape) {
            if (menu_hotkey && pad_field) return capture_result::waiting;
            // Escape passes on to store_key only for the menu hotkey's two key fields; everywhere
            // else it ends the capture.
            if (!(menu_hotkey && key_field) || !target) return capture_result::cancelled;
        } else if (pad_field) {
            return capture_result::waiting;
        }
        if (!target || !key_field) return capture_result::cancelled;
        return store_key(cap, target, code);
    }
    if (!pad_field) return capture_result::waiting;
    if (ev.type == SDL_CONTROLLERBUTTONDOWN) {
        if (!target) return capture_result::cancelled;
        // Codes from 100 up mean axis directions, so a button numbered that high could not be told
        // apart from one.
        if (ev.cbutton.button >= pad_axis_base) return capture_result::waiting;
        target->pad = ev.cbutton.button;
        return capture_result::stored;
    }
    if (ev.type == SDL_CONTROLLERAXISMOTION) {
        int32_t v = ev.caxis.value;
        if (v <= capture_axis_threshold && v >= -capture_axis_threshold) return capture_result::waiting;
        if (!target) return capture_result::cancelled;
        // The sign of the deflection picks the direction: axis 1 pushed to -30,000 becomes 100 + 2
        // * 1 + 0 = 102.
        target->pad = pad_axis_code(ev.caxis.axis, v > 0);
        return capture_result::stored;
    }
    return capture_result::waiting;
}
