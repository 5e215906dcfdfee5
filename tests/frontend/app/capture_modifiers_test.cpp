// The capture prompt of a binding holds every modifier key the same way, the
// right-hand ones as the left-hand ones and the system (GUI) keys as Control,
// Shift and Alt: pressed, it waits; released on its own, it is the binding;
// with another key pressed meanwhile, that key is; and Alt+Return, with
// either Alt, toggles fullscreen and binds nothing. The program's main loop
// on SDL events (the stand-in game, OpenGL renderer).
#include <gtest/gtest.h>

#include <string>

#include "frontend/input/bindings.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/test_game.h"

namespace {

constexpr int key_a = 4, key_return = 40, key_escape = 41;

struct modifier {
    const char* name;
    int scancode;
    uint16_t mod;
};

const modifier modifiers[] = {
    {"Left Ctrl", 224, KMOD_LCTRL},  {"Left Shift", 225, KMOD_LSHIFT},  {"Left Alt", 226, KMOD_LALT},
    {"Left GUI", 227, KMOD_LGUI},    {"Right Ctrl", 228, KMOD_RCTRL},   {"Right Shift", 229, KMOD_RSHIFT},
    {"Right Alt", 230, KMOD_RALT},   {"Right GUI", 231, KMOD_RGUI},
};

// The Controller Settings page with its P1 Up row chosen: the prompt for that
// binding's key.
void prompt_for_p1_up(harness::app_run& run) {
    ASSERT_TRUE(run.shown(PAGE_CONTROLS));
    run.app->menu.cursor[PAGE_CONTROLS] = 4;  // P1 Up
    run.press(key_return);
    ASSERT_TRUE(run.shown(PAGE_CAPTURE));
}

}  // namespace

TEST(capture_modifiers, every_modifier_key_waits_for_its_release_or_for_the_key_pressed_with_it) {
    temp_folder home("fe_capmod");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--windowed"}, harness::renderer_kind::opengl, &test_game::descriptor()));
        frontend_app& app = *run.app;
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        app.menu.cursor[PAGE_MAIN] = 6;  // Controller Settings
        run.press(key_return);
        const input_binding& up = app.bindings[0];
        for (const modifier& k : modifiers) {
            // On its own: held, the prompt stays; released, it is the key.
            prompt_for_p1_up(run);
            const int32_t before = up.key;
            run.key_down(k.scancode, k.mod);
            run.pass();
            EXPECT_TRUE(run.shown(PAGE_CAPTURE)) << k.name << ": taken while still held";
            EXPECT_EQ(up.key, before) << k.name;
            run.key_up(k.scancode);
            run.pass();
            EXPECT_TRUE(run.shown(PAGE_CONTROLS)) << k.name << ": not taken when released";
            EXPECT_EQ(up.key, k.scancode) << k.name;

            // With another key pressed while it is held: that key.
            if (!run.shown(PAGE_CONTROLS)) run.press(key_escape);
            prompt_for_p1_up(run);
            run.key_down(k.scancode, k.mod);
            run.pass();
            EXPECT_TRUE(run.shown(PAGE_CAPTURE)) << k.name;
            run.key_down(key_a, k.mod);
            run.pass();
            EXPECT_TRUE(run.shown(PAGE_CONTROLS)) << k.name << " + A";
            EXPECT_EQ(up.key, key_a) << k.name << " + A: the modifier was taken instead";
            run.key_up(key_a, k.mod);
            run.key_up(k.scancode);
            run.pass();
            EXPECT_TRUE(run.shown(PAGE_CONTROLS)) << k.name << ": its release after the key does nothing";
            EXPECT_EQ(up.key, key_a) << k.name;
            if (!run.shown(PAGE_CONTROLS)) run.press(key_escape);
        }

        // Alt+Return with either Alt: fullscreen toggled, the prompt kept, nothing bound.
        for (const modifier& alt : {modifiers[2], modifiers[6]}) {
            prompt_for_p1_up(run);
            const input_binding was = up;
            const int32_t fullscreen = app.settings.fullscreen;
            run.key_down(alt.scancode, alt.mod);
            run.key_down(key_return, alt.mod);
            run.key_up(key_return, alt.mod);
            run.key_up(alt.scancode);
            run.pass();
            EXPECT_EQ(app.settings.fullscreen, !fullscreen) << alt.name << "+Return does not toggle fullscreen";
            EXPECT_TRUE(run.shown(PAGE_CAPTURE)) << alt.name << "+Return ends the prompt";
            EXPECT_EQ(up.key, was.key) << alt.name << "+Return is bound";
            EXPECT_EQ(up.alt_key, was.alt_key) << alt.name;
            run.press(key_escape);
            EXPECT_TRUE(run.shown(PAGE_CONTROLS)) << alt.name;
        }
        EXPECT_EQ(run.finish(), 0);
    });
}
