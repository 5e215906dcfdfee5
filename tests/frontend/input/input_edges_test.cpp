// Stick directions at their thresholds: every D-pad direction read from the
// left stick, an axis binding pushed either way, every dead zone at its ends,
// and a stick captured for a binding in both directions of both sticks.
#include <gtest/gtest.h>

#include "frontend/input/binding_capture.h"
#include "frontend/input/input_word.h"

namespace {

// The left stick of player 1's controller (controller 0) at one value.
input_devices stick_at(int axis, int value) {
    // One controller is connected and one axis set, so an active binding can owe its press to
    // nothing else.
    input_devices dev{};
    dev.pad_count = 1;
    dev.pads[0].axes[axis] = int16_t(value);
    return dev;
}

TEST(input_edges, each_dpad_direction_is_read_from_its_own_stick_axis_and_side) {
    const input_config cfg = input_config_defaults();  // dead zone 30 %: the threshold is 9,830
    struct row {
        int32_t dpad;
        const char* name;
        int axis;       // the axis that presses it
        int beyond;     // a value just past the threshold on its side
    };
    const row rows[] = {
        {PAD_DPAD_UP, "up", AXIS_LEFT_Y, -9831},
        {PAD_DPAD_DOWN, "down", AXIS_LEFT_Y, 9831},
        {PAD_DPAD_LEFT, "left", AXIS_LEFT_X, -9831},
        {PAD_DPAD_RIGHT, "right", AXIS_LEFT_X, 9831},
    };
    for (const row& r : rows) {
        // With key and alternate key at -1, only the pad code can make the binding active.
        const input_binding b{-1, -1, r.dpad};
        const int other = r.axis == AXIS_LEFT_X ? AXIS_LEFT_Y : AXIS_LEFT_X;
        // The threshold itself, 30 x 32,767 / 100 cut to 9,830, must not press; one step further,
        // 9,831, must.
        const int at = r.beyond < 0 ? -9830 : 9830;
        EXPECT_TRUE(binding_active(b, 1, stick_at(r.axis, r.beyond), cfg)) << r.name << " past the threshold";
        EXPECT_FALSE(binding_active(b, 1, stick_at(r.axis, at), cfg)) << r.name << " at the threshold";
        EXPECT_FALSE(binding_active(b, 1, stick_at(r.axis, -r.beyond), cfg)) << r.name << " pushed the other way";
        EXPECT_FALSE(binding_active(b, 1, stick_at(other, r.beyond), cfg)) << r.name << " on the other axis";
        EXPECT_FALSE(binding_active(b, 1, stick_at(other, -r.beyond), cfg)) << r.name << " on the other axis";
        // Player 0 with the very value that presses for player 1 stays inactive: a D-pad binding
        // takes the stick only for some players.
        EXPECT_FALSE(binding_active(b, 0, stick_at(r.axis, r.beyond), cfg)) << r.name << ": not for player 0";
        // Adding the offset from the left X axis picks the matching right-stick axis, so left Y is
        // compared with right Y.
        EXPECT_FALSE(binding_active(b, 1, stick_at(AXIS_RIGHT_X + (r.axis - AXIS_LEFT_X), r.beyond), cfg))
            << r.name << ": not the right stick";
    }
}

TEST(input_edges, an_axis_binding_is_pressed_strictly_past_the_threshold_on_its_own_side) {
    struct row {
        int32_t deadzone;
        int threshold;  // deadzone x 32,767 / 100
    };
    // The division drops the fraction: 5 x 32,767 / 100 is 1,638.35 and gives 1638, and 90 gives
    // 29490. A rounding change in the threshold would move the probes one step either side of it.
    const row rows[] = {{5, 1638}, {30, 9830}, {90, 29490}};
    for (const row& r : rows) {
        input_config cfg = input_config_defaults();
        cfg.deadzone = r.deadzone;
        for (int axis : {int(AXIS_LEFT_X), int(AXIS_RIGHT_Y), 4, 5}) {
            // The plus and minus codes of one axis are tested against the same device state, so a
            // value that presses one must leave the other released.
            const input_binding plus{-1, -1, pad_axis_code(axis, true)};
            const input_binding minus{-1, -1, pad_axis_code(axis, false)};
            for (int player : {0, 2}) {
                input_devices dev{};
                dev.pad_count = 2;
                // Player 0 reads controller 0 and player 2 reads controller 1. Both are connected,
                // but only the player's own one is moved, so reading the wrong controller misses
                // every expected press.
                const int pad = player == 2 ? 1 : 0;
                struct probe {
                    int value;
                    bool plus, minus;
                };
                // The negative end is -32768, one further than the positive end; an implementation
                // that negates it in 16 bits would overflow, so it has a probe of its own.
                const probe probes[] = {
                    {r.threshold, false, false}, {r.threshold + 1, true, false},
                    {-r.threshold, false, false}, {-r.threshold - 1, false, true},
                    {32767, true, false},         {-32768, false, true},
                    {0, false, false},
                };
                for (const probe& p : probes) {
                    dev.pads[pad].axes[axis] = int16_t(p.value);
                    EXPECT_EQ(binding_active(plus, player, dev, cfg), p.plus)
                        << "dead zone " << r.deadzone << ", axis " << axis << "+, value " << p.value;
                    EXPECT_EQ(binding_active(minus, player, dev, cfg), p.minus)
                        << "dead zone " << r.deadzone << ", axis " << axis << "-, value " << p.value;
                }
            }
        }
    }
}

SDL_Event axis_motion(int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = Sint16(value);
    return e;
}

TEST(input_edges, a_stick_is_captured_strictly_past_24000_either_way_on_every_axis) {
    struct probe {
        int value;
        bool stored;
        bool positive;
    };
    // Capture asks for a much harder push than play does, 24,000 against the default threshold of
    // 9,830. The limit itself does not count in either direction, and positive is meaningful only
    // in rows that store.
    const probe probes[] = {{24000, false, false}, {24001, true, true}, {-24000, false, false},
                            {-24001, true, false}, {32767, true, true}, {-32768, true, false}};
    for (int axis = 0; axis < 6; axis++)
        for (const probe& p : probes) {
            // Bindings and capture state are rebuilt for each probe, so a code stored by an
            // earlier one cannot pass for this one's result.
            input_binding bindings[fe_binding_count];
            for (input_binding& b : bindings) b = {-1, -1, -1};
            // The first value, 3, is the index of the binding being captured, which is why
            // bindings[3] is checked below.
            capture_state cap{3, CAPTURE_PAD, 0, 0, 0};
            const capture_result got = capture_handle_event(cap, axis_motion(axis, p.value), bindings);
            EXPECT_EQ(got, p.stored ? capture_result::stored : capture_result::waiting)
                << "axis " << axis << ", value " << p.value;
            // 100 + 2 x axis, + 1 when pushed positive.
            EXPECT_EQ(bindings[3].pad, p.stored ? 100 + 2 * axis + (p.positive ? 1 : 0) : -1)
                << "axis " << axis << ", value " << p.value;
        }
}

}  // namespace
