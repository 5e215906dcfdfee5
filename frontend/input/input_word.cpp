/*
 * Decides from a device snapshot which bindings are pressed and folds them into the bit word for
 * one game frame. input_word_build asks binding_active about each input, which tries the keys
 * first and then the controller that serves the player. Pulse counters, previous presses and the
 * latch live in input_state, so the build is meant to run once per game frame with the same state.
 */
#include "frontend/input/input_word.h"

#include <cstring>

input_config input_config_defaults() {
    return input_config{30, 0, {0, 1, 2, 3}};
}

input_config input_config_from_settings(const fe_settings* s) {
    input_config c{s->deadzone, s->menu_combo, {}};
    // Players count from 1, the array from 0.
    for (int p = 1; p <= 4; p++) c.player_controller[p - 1] = settings_player_controller(s, p);
    return c;
}

int32_t stick_threshold(int32_t deadzone) {
    if (deadzone < 5) deadzone = 5;
    if (deadzone > 90) deadzone = 90;
    // The default of 30 gives 30 * 32767 / 100 = 9830; the limits 5 and 90 give 1638 and 29490.
    return deadzone * 32767 / 100;
}

static bool key_down(const input_devices& dev, int32_t key) {
    return key >= 0 && key < scancode_count && dev.keys[key] != 0;
}

// A button or an axis direction of one controller.
static bool pad_code_down(const pad_snapshot& pad, int32_t code, int32_t threshold) {
    if (code < 0) return false;
    if (code < pad_axis_base) return code < pad_button_slots && pad.buttons[code] != 0;
    // Undoes pad_axis_code: 102 and 103 both give axis 1, and the odd code is the positive
    // direction.
    int32_t axis = (code - pad_axis_base) / 2;
    if (axis >= pad_axis_slots) return false;
    int32_t value = pad.axes[axis];
    return (code & 1) ? value > threshold : value < -threshold;
}

// The left stick stands in for the D-pad of a player's own controller.
static bool stick_as_dpad(const pad_snapshot& pad, int32_t code, int32_t threshold) {
    switch (code) {
    // Up is the negative direction because the Y axis grows downwards.
    case PAD_DPAD_UP: return pad.axes[AXIS_LEFT_Y] < -threshold;
    case PAD_DPAD_DOWN: return pad.axes[AXIS_LEFT_Y] > threshold;
    case PAD_DPAD_LEFT: return pad.axes[AXIS_LEFT_X] < -threshold;
    case PAD_DPAD_RIGHT: return pad.axes[AXIS_LEFT_X] > threshold;
    default: return false;
    }
}

// Holds the count to 0-8, so loops and index checks based on it stay inside the pads array.
static int32_t open_pads(const input_devices& dev) {
    if (dev.pad_count < 0) return 0;
    return dev.pad_count > max_controllers ? max_controllers : dev.pad_count;
}

bool binding_active(const input_binding& b, int player, const input_devices& dev,
                    const input_config& cfg) {
    // An unbound key is -1, which key_down rejects, so both fields can be tested unconditionally.
    if (key_down(dev, b.key) || key_down(dev, b.alt_key)) return true;
    if (b.pad < 0) return false;
    int32_t t = stick_threshold(cfg.deadzone);
    int32_t pads = open_pads(dev);
    if (player == 0) {
        for (int32_t i = 0; i < pads; i++)
            if (pad_code_down(dev.pads[i], b.pad, t)) return true;
        return false;
    }
    if (player < 1 || player > 4) return false;
    int32_t index = cfg.player_controller[player - 1];
    if (index < 0) index = player - 1;
    // An assigned controller that is not open gives no input, but the player's keys have already
    // been tested above.
    if (index >= pads) return false;
    const pad_snapshot& pad = dev.pads[index];
    return pad_code_down(pad, b.pad, t) || stick_as_dpad(pad, b.pad, t);
}

bool menu_combo_held(const input_devices& dev, int32_t menu_combo) {
    int32_t pads = open_pads(dev);
    for (int32_t i = 0; i < pads; i++) {
        const uint8_t* b = dev.pads[i].buttons;
        bool held = false;
        switch (menu_combo) {
        case 0: held = b[PAD_BACK] && b[PAD_START]; break;
        case 1: held = b[PAD_GUIDE] != 0; break;
        case 2: held = b[PAD_RIGHT_STICK] != 0; break;
        case 3: held = b[PAD_LEFT_STICK] && b[PAD_RIGHT_STICK]; break;
        default: break;
        }
        if (held) return true;
    }
    return false;
}

uint32_t input_word_build(input_state* st, const game_input* inputs, uint64_t count,
                          const input_binding* bindings, const input_devices& dev,
                          const input_config& cfg) {
    if (!inputs || count == 0) {
        // With no inputs to wait for, the latch could not be released by the loop below, so it is
        // cleared here.
        st->latched = 0;
        return 0;
    }
    if (count > uint64_t(fe_max_inputs)) count = fe_max_inputs;
    // Taken once before the loop, so all inputs of this frame are judged alike even if the latch
    // clears at the end.
    bool hidden = st->latched || menu_combo_held(dev, cfg.menu_combo);
    bool any_pressed = false;
    uint32_t word = 0;
    for (uint64_t i = 0; i < count; i++) {
        const game_input& in = inputs[i];
        bool pressed = binding_active(bindings[i], in.player, dev, cfg);
        // Collected from the raw press, not from active, because the latch must see inputs that
        // are still held while hidden.
        any_pressed = any_pressed || pressed;
        bool active = pressed && !hidden;
        if (in.pulse_frames <= 0) {
            if (active) word |= in.mask;
        } else if (active && !st->was_down[i]) {
            // This frame counts as the first of the pulse. With pulse_frames 3 the counter becomes
            // 2, and the next two frames use it up, even if the binding is released meanwhile.
            st->pulse_left[i] = in.pulse_frames - 1;
            word |= in.mask;
        } else if (st->pulse_left[i] > 0) {
            st->pulse_left[i]--;
            word |= in.mask;
        }
        st->was_down[i] = active ? 1 : 0;
    }
    // Clearing comes after the loop, so a new press can count from the next call at the earliest.
    if (st->latched && !any_pressed) st->latched = 0;
    return word;
}

void input_state_clear_game_inputs(input_state* st) {
    std::memset(st->pulse_left, 0, sizeof st->pulse_left);
    // The mark is dropped by the first build that finds the binding released; until then a held
    // key is not taken for a new press.
    for (int i = 0; i < fe_max_inputs; i++) st->was_down[i] = 1;
}

void input_state_latch(input_state* st) {
    st->latched = 1;
}
