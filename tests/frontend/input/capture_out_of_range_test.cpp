// A key event whose scancode is outside SDL's table (an event another program or a
// broken driver pushed) is passed over by the binding capture, pressed or released,
// and the binding keeps its key: no binding ever names a key the input word cannot
// hold. A stick pushed far enough for a binding outside its group cancels, as a key
// or a button does.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/input/binding_capture.h"
#include "frontend/input/bindings.h"

namespace {

SDL_Event key(Uint32 type, int scancode) {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = SDL_Scancode(scancode);
    return ev;
}

TEST(CaptureOutOfRange, AScancodeOutsideTheTableIsPassedOver) {
    for (int field : {CAPTURE_KEY, CAPTURE_ALT_KEY})
        // Past the table but inside what SDL_Scancode can hold (below 1024): a
        // value outside the enum's range would be undefined to make at all.
        for (int code : {scancode_count, scancode_count + 88, 1023}) {
            input_binding b[fe_binding_count] = {};
            b[2].key = 20;
            b[2].alt_key = 21;
            input_binding before[fe_binding_count];
            std::memcpy(before, b, sizeof b);
            capture_state cap = {2, field, 0, 0, 0};
            EXPECT_EQ(capture_handle_event(cap, key(SDL_KEYDOWN, code), b), capture_result::waiting)
                << "field " << field << " code " << code;
            EXPECT_EQ(std::memcmp(before, b, sizeof b), 0) << "field " << field << " code " << code;
            // A key the table holds is still taken afterwards.
            EXPECT_EQ(capture_handle_event(cap, key(SDL_KEYDOWN, 30), b), capture_result::stored);
            EXPECT_EQ(field == CAPTURE_KEY ? b[2].key : b[2].alt_key, 30);
        }
}

TEST(CaptureOutOfRange, AStickPushedForATargetOutsideItsGroupCancels) {
    struct row {
        capture_state cap;
        const char* what;
    } rows[] = {
        {{-1, CAPTURE_PAD, 0, 0, 0}, "a negative game input"},
        {{fe_max_inputs, CAPTURE_PAD, 0, 0, 0}, "past the game inputs"},
        {{HOTKEY_COUNT, CAPTURE_PAD, 1, 0, 0}, "past the hotkeys"},
    };
    for (const row& r : rows) {
        input_binding b[fe_binding_count] = {};
        input_binding before[fe_binding_count];
        std::memcpy(before, b, sizeof b);
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = SDL_CONTROLLERAXISMOTION;
        ev.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        ev.caxis.value = 30000;
        capture_state cap = r.cap;
        EXPECT_EQ(capture_handle_event(cap, ev, b), capture_result::cancelled) << r.what;
        EXPECT_EQ(std::memcmp(before, b, sizeof b), 0) << r.what;
    }
}

}  // namespace
