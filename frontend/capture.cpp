/*
 * Turns one SDL event into a step of rebinding an input: the target binding is looked up first,
 * then the event is stored in it, ignored or ends the capture. No state is kept between calls, and
 * a waiting or cancelled result leaves the bindings as they were. An event that would otherwise be
 * stored cancels when there is no target.
 */
#include "frontend/capture.h"

#include "frontend/bindings.h"

static input_binding* capture_target(const capture_state& cap, input_binding* bindings) {
    if (!bindings || cap.index < 0) return nullptr;
    if (cap.hotkey) return cap.index < HOTKEY_COUNT ? &bindings[hotkey_binding_base + cap.index] : nullptr;
    return cap.index < fe_max_inputs ? &bindings[cap.index] : nullptr;
}

capture_result capture_handle_event(const capture_state& cap, const SDL_Event& ev,
                                    input_binding* bindings) {
    input_binding* target = capture_target(cap, bindings);
    bool key_field = cap.field == CAPTURE_KEY || cap.field == CAPTURE_ALT_KEY;
    bool pad_field = cap.field == CAPTURE_PAD;
    if (ev.type == SDL_KEYDOWN) {
        if (ev.key.repeat) return capture_result::waiting;
        int32_t code = ev.key.keysym.scancode;
        bool menu_hotkey = cap.hotkey && cap.index == HOTKEY_MENU;
        if (code == scancode_escape) {
            if (menu_hotkey && pad_field) return capture_result::waiting;
            // Escape cancels, except in a key field of the menu hotkey, where it passes on and is
            // stored like other keys.
            if (!(menu_hotkey && key_field) || !target) return capture_result::cancelled;
        } else if (pad_field) {
            return capture_result::waiting;
        }
        if (!target || !key_field) return capture_result::cancelled;
        if (code < 0 || code >= scancode_count) return capture_result::waiting;
        (cap.field == CAPTURE_KEY ? target->key : target->alt_key) = code;
        return capture_result::stored;
    }
    if (!pad_field) return capture_result::waiting;
    if (ev.type == SDL_CONTROLLERBUTTONDOWN) {
        if (!target) return capture_result::cancelled;
        // A button number from pad_axis_base up would read back as an axis code.
        if (ev.cbutton.button >= pad_axis_base) return capture_result::waiting;
        target->pad = ev.cbutton.button;
        return capture_result::stored;
    }
    if (ev.type == SDL_CONTROLLERAXISMOTION) {
        int32_t v = ev.caxis.value;
        // Both limits still wait, so a stick resting near its centre stores nothing.
        if (v <= capture_axis_threshold && v >= -capture_axis_threshold) return capture_result::waiting;
        if (!target) return capture_result::cancelled;
        target->pad = pad_axis_code(ev.caxis.axis, v > 0);
        return capture_result::stored;
    }
    return capture_result::waiting;
}
