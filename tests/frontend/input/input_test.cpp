/*
 * Feeds made-up keyboard and controller states, settings and SDL events to the input code and
 * checks what comes out. The input word tests share one path: a rig holds default bindings,
 * devices, settings and input state, a test changes what is held, and a call to frame() turns that
 * into one frame's word of bits. Because pulses and the latch live in the rig's state, the number
 * and order of frame() calls is part of what is tested. The other tests call the menu combination,
 * code naming, default bindings and rebinding capture directly, mostly from tables of rows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/input/binding_capture.h"
#include "frontend/input/bindings.h"
#include "frontend/input/input_word.h"

namespace {

// A small input table of the same shape as the game's: level inputs for both
// players, a coin per player (pulse 5), a service coin on any controller.
const game_input test_inputs[] = {
    {"p1_up", "P1 Up", 1, 1u << 0, 82, -1, PAD_DPAD_UP, 0},
    {"p1_b1", "P1 Button 1", 1, 1u << 4, 29, 13, PAD_A, 0},
    {"p1_b2", "P1 Button 2", 1, 1u << 5, 27, -1, pad_axis_code(4, true), 0},  // left trigger
    {"p2_up", "P2 Up", 2, 1u << 11, 96, -1, PAD_DPAD_UP, 0},
    {"p2_b1", "P2 Button 1", 2, 1u << 15, 89, -1, PAD_A, 0},
    {"coin1", "Coin 1", 1, 1u << 22, 34, -1, PAD_BACK, 5},
    {"coin2", "Coin 2", 2, 1u << 23, 35, -1, PAD_BACK, 5},
    {"service1", "Service Coin", 0, 1u << 24, 38, -1, PAD_DPAD_DOWN, 5},
    {"tilt", "Tilt", 0, 1u << 26, 600, -1, PAD_Y, 0},  // a key code no keyboard has
};
// Some tests read this table by position (binding 1 is p1_b1) and others by bit, so a new row
// belongs at the end, with a bit of its own.
constexpr uint64_t test_input_count = sizeof test_inputs / sizeof test_inputs[0];

// The value-initialised descriptor leaves everything but the id and the input table zero, and the
// lambda lets the finished object be const.
const game_descriptor test_game = [] {
    game_descriptor g{};
    g.id = "testgame";
    g.inputs = test_inputs;
    g.input_count = test_input_count;
    return g;
}();

// The constructor has to fill the bindings, since the array has no initialiser of its own. The
// devices start zeroed, so no key is down and pad_count is 0: a test that presses controller
// buttons must call pads() first, or the controller counts as not open.
struct rig {
    input_binding bindings[fe_binding_count];
    input_devices dev{};
    input_config cfg = input_config_defaults();
    input_state st{};
    rig() { bindings_set_defaults(bindings, &test_game); }
    // Advances the state by one frame, so two calls with the same keys can give different words: a
    // held coin gives its bit for five calls and then stops.
    uint32_t frame() {
        return input_word_build(&st, test_inputs, test_input_count, bindings, dev, cfg);
    }
    void pads(int n) { dev.pad_count = n; }
};

// One row: what is held (keys, controller buttons, one axis), the settings
// that differ from the defaults, and the word of the first frame.
struct press_case {
    // The rows below are filled by position, so these members must keep their order.
    const char* what;
    std::vector<int> keys;
    std::vector<std::pair<int, int>> buttons;  // (controller, button)
    int axis_pad, axis, axis_value;            // axis_pad -1: no axis moved
    int pad_count;
    int deadzone;
    int p2_controller;
    uint32_t want;
};

// Player 2's setting chooses a controller: 0 shares player 1's, -1 falls back to controller 1, and
// 5 with two controllers open matches none, which leaves player 2 the keyboard alone. Inputs of
// player 0 take a button from any open controller, but the left stick does not stand in for their
// D-pad. In the last row key 82 and the coin's Back button are both held, yet the word is 0
// because Back with Start is the menu combination.
TEST(InputWord, EventsGiveTheirBits) {
    const press_case cases[] = {
        {"nothing held", {}, {}, -1, 0, 0, 2, 30, 1, 0},
        {"a key", {82}, {}, -1, 0, 0, 0, 30, 1, 1u << 0},
        {"the alternate key", {13}, {}, -1, 0, 0, 0, 30, 1, 1u << 4},
        {"two keys", {82, 29}, {}, -1, 0, 0, 0, 30, 1, 1u << 0 | 1u << 4},
        {"player 1's button on controller 0", {}, {{0, PAD_A}}, -1, 0, 0, 2, 30, 1, 1u << 4},
        {"player 2's button on controller 1", {}, {{1, PAD_A}}, -1, 0, 0, 2, 30, 1, 1u << 15},
        {"a controller that is not open", {}, {{1, PAD_A}}, -1, 0, 0, 1, 30, 1, 0},
        {"p2_controller 5 with two controllers", {}, {{1, PAD_A}, {0, PAD_A}}, -1, 0, 0, 2, 30, 5,
         1u << 4},
        {"p2_controller 5 still reads the keys", {89}, {}, -1, 0, 0, 2, 30, 5, 1u << 15},
        {"p2_controller -1 means controller 1", {}, {{1, PAD_A}}, -1, 0, 0, 2, 30, -1, 1u << 15},
        {"p2_controller 0 shares player 1's controller", {}, {{0, PAD_A}}, -1, 0, 0, 2, 30, 0,
         1u << 4 | 1u << 15},
        {"axis at the threshold", {}, {}, 0, 4, 9830, 1, 30, 1, 0},
        {"axis past the threshold", {}, {}, 0, 4, 9831, 1, 30, 1, 1u << 5},
        {"axis pushed the other way", {}, {}, 0, 4, -32768, 1, 30, 1, 0},
        {"a wider dead zone", {}, {}, 0, 4, 20000, 1, 90, 1, 0},
        {"left stick up stands in for player 1's D-pad", {}, {}, 0, AXIS_LEFT_Y, -20000, 1, 30, 1,
         1u << 0},
        {"left stick up on controller 1 is player 2's", {}, {}, 1, AXIS_LEFT_Y, -20000, 2, 30, 1,
         1u << 11},
        {"the stick does not count for player 0's D-pad", {}, {}, 0, AXIS_LEFT_Y, 20000, 1, 30, 1,
         0},
        {"player 0's D-pad button on any controller", {}, {{1, PAD_DPAD_DOWN}}, -1, 0, 0, 2, 30, 1,
         1u << 24},
        {"player 0's button on any controller", {}, {{1, PAD_Y}}, -1, 0, 0, 2, 30, 1, 1u << 26},
        {"Back and Start together are the menu combination", {82}, {{0, PAD_BACK}, {0, PAD_START}},
         -1, 0, 0, 1, 30, 1, 0},
    };
    for (const press_case& c : cases) {
        // A new rig for each row, because a pulse or the remembered held inputs of one row would
        // otherwise leak into the next.
        rig r;
        r.pads(c.pad_count);
        r.cfg.deadzone = c.deadzone;
        // Index 1 is player 2, as the array counts players from 0.
        r.cfg.player_controller[1] = c.p2_controller;
        for (int k : c.keys) r.dev.keys[k] = 1;
        for (auto [pad, button] : c.buttons) r.dev.pads[pad].buttons[button] = 1;
        if (c.axis_pad >= 0) r.dev.pads[c.axis_pad].axes[c.axis] = int16_t(c.axis_value);
        EXPECT_EQ(r.frame(), c.want) << c.what;
    }
}

// With the whole key array set to pressed, a false result must come from the range check and not
// from a key that happens to be up. 511 is the last code accepted and 512 the first refused.
TEST(InputWord, KeyCodesOutsideTheKeyboardAreNeverPressed) {
    input_devices dev{};
    std::memset(dev.keys, 1, sizeof dev.keys);
    input_config cfg = input_config_defaults();
    for (int32_t code : {-1, -2, 512, 600, 1 << 30}) {
        EXPECT_FALSE(binding_active({code, code, -1}, 1, dev, cfg)) << code;
    }
    EXPECT_TRUE(binding_active({511, -1, -1}, 1, dev, cfg));
    // Controller codes past every button and axis, and players outside 0-4.
    dev.pad_count = 1;
    // Setting all the buttons makes the same point for controllers. Axis 40 gives code 100 + 2 *
    // 40 + 1 = 181, past the axes, while 99 is still in the button range and so reads as held.
    std::memset(dev.pads[0].buttons, 1, sizeof dev.pads[0].buttons);
    EXPECT_FALSE(binding_active({-1, -1, pad_axis_code(40, true)}, 1, dev, cfg));
    EXPECT_FALSE(binding_active({-1, -1, PAD_A}, 5, dev, cfg));
    EXPECT_FALSE(binding_active({-1, -1, PAD_A}, -1, dev, cfg));
    EXPECT_TRUE(binding_active({-1, -1, 99}, 1, dev, cfg));
}

// The settings number players from 1 and the config from 0, so p2_controller arrives in
// player_controller[1]. Player 3's controller is left at its default, 2.
TEST(InputWord, ConfigComesFromTheSettings) {
    fe_settings s{};
    settings_defaults(&s, &test_game);
    s.deadzone = 45;
    s.menu_combo = 2;
    s.p2_controller = 5;
    s.p4_controller = -1;
    input_config c = input_config_from_settings(&s);
    EXPECT_EQ(c.deadzone, 45);
    EXPECT_EQ(c.menu_combo, 2);
    EXPECT_EQ(c.player_controller[0], 0);
    EXPECT_EQ(c.player_controller[1], 5);
    EXPECT_EQ(c.player_controller[2], 2);
    EXPECT_EQ(c.player_controller[3], -1);
    input_config d = input_config_defaults();
    settings_defaults(&s, &test_game);
    c = input_config_from_settings(&s);
    // Compares the whole struct, so a field added to input_config must get the same value from
    // input_config_defaults() and from default settings.
    EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0);
}

// The threshold is that percentage of 32767, rounded down: 32767 * 30 / 100 = 9830.1 gives 9830.
// Settings outside 5 to 90 are held to the nearer end, so 0 acts as 5 and 200 as 90. An axis must
// go past the threshold, which is why 9830 gives nothing in the table above and 9831 does.
TEST(InputWord, StickThresholdFollowsTheDeadZone) {
    EXPECT_EQ(stick_threshold(30), 9830);
    EXPECT_EQ(stick_threshold(5), 1638);
    EXPECT_EQ(stick_threshold(90), 29490);
    EXPECT_EQ(stick_threshold(0), stick_threshold(5));
    EXPECT_EQ(stick_threshold(200), stick_threshold(90));
}

// The bits of one input over a run of frames.
std::string trace(rig& r, uint32_t mask, const std::vector<int>& held_per_frame, int key) {
    std::string out;
    for (int held : held_per_frame) {
        // The key must be set before frame() is called, as each character stands for the frame
        // that saw that key state.
        r.dev.keys[key] = uint8_t(held);
        out += (r.frame() & mask) ? '1' : '0';
    }
    return out;
}

TEST(InputWord, CoinHeldForSixtyFramesInsertsOneCoin) {
    rig r;
    std::vector<int> held(60, 1);
    // Ten released frames follow the sixty held ones, so the 70 results also show that letting go
    // starts no pulse: 5 ones, then 65 zeros.
    held.resize(70, 0);
    std::string want = std::string(5, '1') + std::string(65, '0');
    EXPECT_EQ(trace(r, 1u << 22, held, 34), want);
}

TEST(InputWord, CoinTappedEveryOtherFrameFiresOncePerPress) {
    rig r;
    // Presses on frames 0, 2 and 4; each press restarts the five-frame pulse.
    std::vector<int> held = {1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    // The press on frame 4 is the last and covers frames 4 to 8, so nine ones run together before
    // the two zeros.
    EXPECT_EQ(trace(r, 1u << 22, held, 34), "11111111100");
    // A second rig, so that nothing is left over from the first run. Its presses on frames 0 and 7
    // are far enough apart for the first pulse to end: frames 0-4 and 7-11 are on, with 5 and 6
    // off between them.
    rig q;
    std::vector<int> slow = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(trace(q, 1u << 22, slow, 34), "11111001111100");
}

TEST(InputWord, LatchHidesEverythingUntilAllBoundInputsAreReleased) {
    rig r;
    r.pads(1);
    r.dev.keys[82] = 1;                   // level input held through the menu
    r.dev.pads[0].buttons[PAD_BACK] = 1;  // and a coin button
    // Clearing drops running pulses and latching then hides what is still held, as on the way back
    // from a menu.
    input_state_clear_game_inputs(&r.st);
    input_state_latch(&r.st);
    EXPECT_EQ(r.frame(), 0u);
    r.dev.keys[82] = 0;  // one released, the other still held
    EXPECT_EQ(r.frame(), 0u);
    EXPECT_EQ(r.st.latched, 1);
    // Key 29 is pressed after the latch was set and is still hidden, so the latch covers new
    // presses too and waits for them to be released as well.
    r.dev.keys[29] = 1;  // a new press while the latch holds
    EXPECT_EQ(r.frame(), 0u);
    r.dev.keys[29] = 0;
    r.dev.pads[0].buttons[PAD_BACK] = 0;
    EXPECT_EQ(r.frame(), 0u);  // the frame that sees everything up clears the latch
    EXPECT_EQ(r.st.latched, 0);
    r.dev.keys[82] = 1;
    EXPECT_EQ(r.frame(), 1u << 0);
    r.dev.keys[82] = 0;
    r.dev.pads[0].buttons[PAD_BACK] = 1;
    EXPECT_EQ(r.frame(), 1u << 22);  // the coin fires on a fresh press
}

// Without the latch a held level input returns on the very next frame, since it follows the key. A
// coin needs a change from up to down, and the clear does not make a key that stayed down look
// newly pressed.
TEST(InputWord, ClearingWithoutLatchKeepsLevelsButNeedsANewCoinPress) {
    rig r;
    r.dev.keys[82] = 1;
    r.dev.keys[34] = 1;
    EXPECT_EQ(r.frame(), 1u << 0 | 1u << 22);
    input_state_clear_game_inputs(&r.st);  // pause hotkey or focus loss
    EXPECT_EQ(r.frame(), 1u << 0);         // the coin's pulse was cut and does not refire
    r.dev.keys[34] = 0;
    // This frame has to run with the coin key up: the state learns of the release here, and
    // without it the next press would look like the same one held on.
    EXPECT_EQ(r.frame(), 1u << 0);
    r.dev.keys[34] = 1;
    EXPECT_EQ(r.frame(), 1u << 0 | 1u << 22);
}

// With an input count of 0 nothing bound can be held, so the latch has nothing to wait for and
// clears at once, even though key 82 is down.
TEST(InputWord, NoGameInputsGivesZeroAndClearsTheLatch) {
    rig r;
    r.dev.keys[82] = 1;
    input_state_latch(&r.st);
    EXPECT_EQ(input_word_build(&r.st, test_inputs, 0, r.bindings, r.dev, r.cfg), 0u);
    EXPECT_EQ(r.st.latched, 0);
}

// The five-frame pulse spends one frame before the combination and four under it, and the sixth
// frame is 0. Back is also bound to Coin 1, but key 34 already holds that input down, so pressing
// Back is no new press and does not restart the pulse.
TEST(InputWord, MenuCombinationHidesInputsButPulsesRunOn) {
    rig r;
    r.pads(1);
    r.dev.keys[34] = 1;
    EXPECT_EQ(r.frame(), 1u << 22);
    r.dev.pads[0].buttons[PAD_BACK] = 1;
    r.dev.pads[0].buttons[PAD_START] = 1;
    r.dev.keys[82] = 1;
    // The coin pulse already running still counts down; the level input gives nothing.
    for (int i = 0; i < 4; i++) EXPECT_EQ(r.frame(), 1u << 22) << i;
    EXPECT_EQ(r.frame(), 0u);
}

// Setting 0 needs Back and Start together, 1 the Guide button, 2 the right stick and 3 both
// sticks. A value outside these, such as 7, matches nothing whatever is held.
TEST(MenuCombo, EachSettingNeedsItsButtons) {
    struct row {
        int combo;
        std::vector<int> held;
        bool want;
    };
    const row rows[] = {
        {0, {PAD_BACK, PAD_START}, true}, {0, {PAD_BACK}, false},
        {0, {PAD_START}, false},          {1, {PAD_GUIDE}, true},
        {1, {PAD_BACK, PAD_START}, false}, {2, {PAD_RIGHT_STICK}, true},
        {2, {PAD_LEFT_STICK}, false},     {3, {PAD_LEFT_STICK, PAD_RIGHT_STICK}, true},
        {3, {PAD_RIGHT_STICK}, false},    {7, {PAD_BACK, PAD_START, PAD_GUIDE}, false},
    };
    for (const row& r : rows) {
        input_devices dev{};
        dev.pad_count = 3;
        for (int b : r.held) dev.pads[2].buttons[b] = 1;  // on the last controller
        EXPECT_EQ(menu_combo_held(dev, r.combo), r.want) << "combo " << r.combo;
        // The button states in pads[2] stay set, so this shows that pad_count alone decides which
        // controllers are looked at.
        dev.pad_count = 2;  // the controller holding them is gone
        EXPECT_FALSE(menu_combo_held(dev, r.combo));
    }
}

// A negative code means unbound, and codes below 100 are buttons, numbered once the names run out.
// From 100 up, a code is 100 + 2 * axis, plus 1 for the positive direction: 103 is axis 1
// positive, "lefty+". 112 would be axis 6, which has no name and becomes a plain "axis-".
TEST(BindingName, NamesEveryKindOfCode) {
    struct row {
        int32_t code;
        const char* want;
    };
    const row rows[] = {
        {-1, "-"},         {-7, "-"},           {0, "A"},          {4, "Back"},
        {8, "R3"},         {14, "D-Right"},     {20, "Touchpad"},  {21, "Button 21"},
        {99, "Button 99"}, {100, "leftx-"},     {101, "leftx+"},   {103, "lefty+"},
        {109, "lefttrigger+"}, {111, "righttrigger+"}, {112, "axis-"}, {2147483647, "axis+"},
    };
    for (const row& r : rows) {
        char out[48];
        binding_name(r.code, out, sizeof out);
        EXPECT_STREQ(out, r.want) << r.code;
    }
    char tiny[3];
    binding_name(3, tiny, sizeof tiny);  // cut, still terminated
    EXPECT_STREQ(tiny, "Y");
}

TEST(Bindings, DefaultsComeFromTheTableAndTheHotkeyList) {
    input_binding b[fe_binding_count];
    // Filling the array with junk first means an entry that the defaults leave unwritten shows up
    // as a wrong value.
    std::memset(b, 0x55, sizeof b);
    bindings_set_defaults(b, &test_game);
    EXPECT_EQ(b[1].key, 29);
    EXPECT_EQ(b[1].alt_key, 13);
    EXPECT_EQ(b[1].pad, PAD_A);
    // Slots between the game's last input and fe_max_inputs must read as unbound, or a stray key
    // would appear to belong to an input that does not exist.
    for (int i = int(test_input_count); i < fe_max_inputs; i++) {
        EXPECT_EQ(b[i].key, -1);
        EXPECT_EQ(b[i].pad, -1);
    }
    const input_binding& menu = b[hotkey_binding_base + HOTKEY_MENU];
    EXPECT_EQ(menu.key, 41);
    EXPECT_EQ(menu.pad, -1);
    const input_binding& pause = b[hotkey_binding_base + HOTKEY_PAUSE];
    EXPECT_EQ(pause.key, 72);
    EXPECT_EQ(pause.alt_key, 19);
    EXPECT_EQ(b[hotkey_binding_base + HOTKEY_REWIND].key, 42);
    EXPECT_EQ(b[hotkey_binding_base + HOTKEY_RESET].key, 60);
    EXPECT_EQ(b[hotkey_binding_base + HOTKEY_QUICK_SAVE].alt_key, -1);
}

SDL_Event key_event(int scancode, bool repeat = false, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_Scancode(scancode);
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event key_up_event(int scancode) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.scancode = SDL_Scancode(scancode);
    return e;
}

SDL_Event button_event(int button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = Uint8(button);
    return e;
}

SDL_Event axis_event(int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = Sint16(value);
    return e;
}

// In a row's capture_state the first number is the target, the second the field, and the third is
// 1 when the target is a hotkey. The last is the scancode of a modifier pressed but not yet
// released: such a key is stored on release, so that Alt+Return is not taken as Alt. Axis events
// are stored as binding codes: right X positive is 100 + 2 * 2 + 1 = 105, left Y negative 100 + 2
// * 1 = 102.
TEST(Capture, EventsStoreOrCancelByTarget) {
    struct row {
        const char* what;
        capture_state cap;
        SDL_Event ev;
        capture_result want;
        int slot;      // binding index changed, -1 none
        int field;     // 0 key, 1 alternate, 2 pad
        int32_t value;
    };
    // Hotkeys share the bindings array with the game's inputs and start at hotkey_binding_base, so
    // a hotkey's slot is the base plus its number.
    const int menu = hotkey_binding_base + HOTKEY_MENU;
    const row rows[] = {
        {"a key for a key field", {3, CAPTURE_KEY, 0, 0, 0}, key_event(20), capture_result::stored, 3, 0, 20},
        {"a key for the alternate field", {3, CAPTURE_ALT_KEY, 0, 0, 0}, key_event(21),
         capture_result::stored, 3, 1, 21},
        {"a repeated key is ignored", {3, CAPTURE_KEY, 0, 0, 0}, key_event(20, true),
         capture_result::waiting, -1, 0, 0},
        {"Escape cancels an input's capture", {1, CAPTURE_KEY, 0, 0, 0}, key_event(41),
         capture_result::cancelled, -1, 0, 0},
        {"Escape cancels another hotkey's capture", {HOTKEY_PAUSE, CAPTURE_KEY, 1, 0, 0}, key_event(41),
         capture_result::cancelled, -1, 0, 0},
        {"Escape binds the menu hotkey", {HOTKEY_MENU, CAPTURE_ALT_KEY, 1, 0, 0}, key_event(41),
         capture_result::stored, menu, 1, 41},
        {"Escape does nothing for the menu hotkey's controller field", {HOTKEY_MENU, CAPTURE_PAD, 1, 0, 0},
         key_event(41), capture_result::waiting, -1, 0, 0},
        {"Escape cancels an input's controller field", {2, CAPTURE_PAD, 0, 0, 0}, key_event(41),
         capture_result::cancelled, -1, 0, 0},
        {"a key for the controller field is ignored", {2, CAPTURE_PAD, 0, 0, 0}, key_event(20),
         capture_result::waiting, -1, 0, 0},
        {"a button for the controller field", {2, CAPTURE_PAD, 0, 0, 0}, button_event(PAD_Y),
         capture_result::stored, 2, 2, PAD_Y},
        {"a button for a key field is ignored", {2, CAPTURE_KEY, 0, 0, 0}, button_event(PAD_Y),
         capture_result::waiting, -1, 0, 0},
        {"a stick pushed right", {2, CAPTURE_PAD, 0, 0, 0}, axis_event(AXIS_RIGHT_X, 24001),
         capture_result::stored, 2, 2, 105},
        {"a stick pushed up", {2, CAPTURE_PAD, 0, 0, 0}, axis_event(AXIS_LEFT_Y, -24001),
         capture_result::stored, 2, 2, 102},
        {"a stick at 24,000 is not enough", {2, CAPTURE_PAD, 0, 0, 0}, axis_event(AXIS_LEFT_Y, 24000),
         capture_result::waiting, -1, 0, 0},
        {"a hotkey's button", {HOTKEY_RESET, CAPTURE_PAD, 1, 0, 0}, button_event(PAD_GUIDE),
         capture_result::stored, hotkey_binding_base + HOTKEY_RESET, 2, PAD_GUIDE},
        {"a target past its group cancels", {HOTKEY_COUNT, CAPTURE_KEY, 1, 0, 0}, key_event(20),
         capture_result::cancelled, -1, 0, 0},
        {"a negative target cancels", {-1, CAPTURE_PAD, 0, 0, 0}, button_event(0),
         capture_result::cancelled, -1, 0, 0},
        {"a modifier key waits for its release", {3, CAPTURE_KEY, 0, 0, 0}, key_event(226, false, KMOD_LALT),
         capture_result::waiting, -1, 0, 0},
        {"a held modifier is taken when released", {3, CAPTURE_KEY, 0, 0, 226}, key_up_event(226),
         capture_result::stored, 3, 0, 226},
        {"another key's release is nothing", {3, CAPTURE_KEY, 0, 0, 226}, key_up_event(20),
         capture_result::waiting, -1, 0, 0},
        {"a key pressed while a modifier is held is taken", {3, CAPTURE_ALT_KEY, 0, 0, 224}, key_event(20),
         capture_result::stored, 3, 1, 20},
        {"Alt+Return is never taken", {3, CAPTURE_KEY, 0, 0, 226}, key_event(40, false, KMOD_LALT),
         capture_result::waiting, -1, 0, 0},
    };
    for (const row& r : rows) {
        input_binding b[fe_binding_count];
        bindings_set_defaults(b, &test_game);
        input_binding before[fe_binding_count];
        // The expected table is this copy with at most one field changed. Comparing it whole also
        // catches a write to the wrong slot or field, and any write at all when the event should
        // store nothing.
        std::memcpy(before, b, sizeof b);
        capture_state cap = r.cap;
        EXPECT_EQ(capture_handle_event(cap, r.ev, b), r.want) << r.what;
        // Rows that store nothing have slot -1, which must not be used as an index.
        if (r.slot >= 0) {
            int32_t* f[3] = {&before[r.slot].key, &before[r.slot].alt_key, &before[r.slot].pad};
            *f[r.field] = r.value;
        }
        EXPECT_EQ(std::memcmp(before, b, sizeof b), 0) << r.what;
    }
}

}  // namespace
