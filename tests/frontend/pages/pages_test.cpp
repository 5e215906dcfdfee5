// The menu pages driven headless through the menu input: each case moves the
// cursor to a row, presses one input, and checks the settings record, the page
// stack and what settings.ini holds after leaving the page with back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <string>

#include "frontend/app/app.h"
#include "frontend/config/ini_store.h"
#include "frontend/input/bindings.h"
#include "frontend/pages/page_actions.h"
#include "frontend/pages/pages.h"
#include "frontend/ui/font.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/headless_renderer.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

// One frame's menu input. On the pages tested here, action 1 asks for a pad capture and action 2
// clears a binding or asks to delete a slot.
struct press {
    int accept = 0, left = 0, right = 0, back = 0, action = 0;
};
constexpr press accept_key{1, 0, 0, 0, 0};
constexpr press left_key{0, 1, 0, 0, 0};
constexpr press right_key{0, 0, 1, 0, 0};
constexpr press back_key{0, 0, 0, 1, 0};

// The callbacks receive nothing but the app, so their counts live outside the fixture. SetUp
// zeroes both, which keeps one case's calls out of the next.
int g_closed = 0;
int g_rewind_restarts = 0;
void count_rewind_restart(frontend_app&) { ++g_rewind_restarts; }
// Closing is imitated by clearing menu_open as well as counting, so a test that goes on with the
// menu afterwards has to open it again.
void count_close(frontend_app& app) {
    ++g_closed;
    app.menu_open = false;
}

// Holds a complete app on a headless renderer, with its files in a temporary folder. A test puts a
// page on the stack with show, presses one input on a row with frame, then looks at the settings,
// the stack top and the counters; saved leaves the page and reads the file back.
class pages_test : public render_test {
protected:
    std::unique_ptr<frontend_app> app;
    page_actions program_actions{};
    temp_folder folder{"fe_pages"};
    std::string dir;

    void SetUp() override {
        open(1280, 760);
        ASSERT_TRUE(font_init(renderer));
        app = std::make_unique<frontend_app>();
        // The app points at its own copy of the game, so a test can swap DIP settings or state
        // callbacks without changing vashmere_game for the others.
        app->game_copy = vashmere_game;
        app->game = &app->game_copy;
        app->renderer = renderer;
        // Settings and bindings both take their defaults from the game, so app->game must be set
        // first.
        settings_defaults(&app->settings, app->game);
        bindings_set_defaults(app->bindings, app->game);
        app->current_slot = 1;
        app->settings.rewind = 1;
        ASSERT_FALSE(folder.path.empty());
        dir = folder.path;
        std::snprintf(app->paths.settings_file, sizeof app->paths.settings_file, "%s/settings.ini", dir.c_str());
        std::snprintf(app->paths.states_dir, sizeof app->paths.states_dir, "%s/states", dir.c_str());
        std::snprintf(app->paths.data_dir, sizeof app->paths.data_dir, "%s", dir.c_str());
        menu_state_init(app->menu);
        app->menu_open = true;
        g_closed = 0;
        // The program's callbacks are read before they are replaced below, since TearDown has
        // nothing else to restore them from.
        program_actions = pages_actions();
        // Callbacks that are not assigned stay null, so the cases here stay on inputs that need
        // just these two.
        page_actions a = {};
        a.menu_close = count_close;
        a.rewind_restart = count_rewind_restart;
        g_rewind_restarts = 0;
        pages_set_actions(a);
        page_rom_browser_reset();
    }
    void TearDown() override {
        // Put back for the tests that follow: the program they start in a
        // child would otherwise choose no ROM set, start no game.
        pages_set_actions(program_actions);
        // A test may end with the browser still open and its list allocated. After a normal exit
        // from that page the pointer is null, and free ignores it.
        std::free(app->browser_entries);
        ini_free(&app->store);
        slots_release(app->slots);
        // The font was set up on the renderer after it was opened, so it is shut down before the
        // base class ends its part.
        font_shutdown();
        render_test::TearDown();
    }

    // One presented frame of the page on top with the cursor on `row`.
    void frame(int row, press p) {
        menu_state& m = app->menu;
        // An idle frame first scrolls the row into view, as the cursor keys would.
        menu_input_clear(m.input);
        m.cursor[menu_top(m)] = row;
        menu_frame_begin(m, renderer, width, height, app->settings.accent, "Vashmere");
        pages_draw(*app);
        menu_input_clear(m.input);
        m.input.accept = p.accept;
        m.input.left = p.left;
        m.input.right = p.right;
        m.input.back = p.back;
        m.input.action = p.action;
        // The page and cursor are looked up again after the idle frame, so the input lands on the
        // asked row whatever that frame did to the cursor.
        m.cursor[menu_top(m)] = row;
        menu_frame_begin(m, renderer, width, height, app->settings.accent, "Vashmere");
        pages_draw(*app);
    }
    // The stack is rebuilt from the main page on each call, dropping any capture or question page
    // an earlier press left on top. Back from the shown page then leads to the main page, which is
    // not pushed a second time over itself.
    void show(int page) {
        menu_set_only(app->menu, PAGE_MAIN);
        if (page != PAGE_MAIN) menu_push(app->menu, page);
    }
    // Leaves the page with back and reads the file it wrote.
    int32_t saved(const char* section, const char* key) {
        // Back is what writes the file, so the page under test must still be on top here, and
        // afterwards it is gone from the stack.
        frame(0, back_key);
        ini_store st{};
        EXPECT_TRUE(ini_load(&st, app->paths.settings_file));
        // The fallback is a value no row in these tests produces, so a key missing from the file
        // fails the comparison instead of passing as 0.
        int32_t v = ini_get_int(&st, section, key, -12345);
        ini_free(&st);
        return v;
    }
};

// Display rows: 0 Mode, 1 Window Size, 2 Scaling, 3 Aspect, 4 Filtering, 5 VSync,
// 6 Pacing, 7 Rotation, 8 Scanlines, 9 Mask, 10 Mask Strength, 11 Brightness,
// 12 Gamma, 13 Background, 14 Accent, 15 Restore Defaults.
struct setting_case {
    const char* name;
    int page, row;
    // A pointer to the member lets one test body set and read whichever setting the case names.
    int32_t fe_settings::*member;
    int32_t before;
    press input;
    int32_t after;
    const char* section;
    const char* key;
};

class pages_change : public pages_test, public ::testing::WithParamInterface<setting_case> {};

TEST_P(pages_change, row_changes_the_setting_and_back_writes_it) {
    const setting_case& c = GetParam();
    // Window Size is disabled in fullscreen, so its cases need a window. This comes before the
    // case's own value is set because the Mode case uses fullscreen itself as its member.
    app->settings.fullscreen = 0;
    app->settings.*c.member = c.before;
    show(c.page);
    frame(c.row, c.input);
    EXPECT_EQ(app->settings.*c.member, c.after);
    EXPECT_EQ(menu_top(app->menu), c.page);
    // Checks the running record and the file separately: a row could change the setting and still
    // be written under the wrong key or not at all.
    EXPECT_EQ(saved(c.section, c.key), c.after);
    EXPECT_EQ(menu_top(app->menu), PAGE_MAIN);
}

// Three kinds of row are covered. Toggles flip on left as well as right, choices wrap (rotation 0
// goes left to 3), and numbers move by their step and stop at the ends (latency 64 + 8 = 72, but
// 16 stays 16 on left). The section is not always the page's name: the accent, on the display
// page, is stored under "ui".
const setting_case setting_cases[] = {
    {"mode_toggles", PAGE_DISPLAY, 0, &fe_settings::fullscreen, 0, accept_key, 1, "display", "fullscreen"},
    {"window_size_up", PAGE_DISPLAY, 1, &fe_settings::window_scale, 3, accept_key, 4, "display", "window_scale"},
    {"window_size_stays_at_8", PAGE_DISPLAY, 1, &fe_settings::window_scale, 8, right_key, 8, "display",
     "window_scale"},
    {"window_size_down", PAGE_DISPLAY, 1, &fe_settings::window_scale, 3, left_key, 2, "display", "window_scale"},
    {"scaling_left_toggles", PAGE_DISPLAY, 2, &fe_settings::scale_mode, 0, left_key, 1, "display", "scale_mode"},
    {"rotation_left_wraps", PAGE_DISPLAY, 7, &fe_settings::rotation, 0, left_key, 3, "display", "rotation"},
    {"rotation_next", PAGE_DISPLAY, 7, &fe_settings::rotation, 3, accept_key, 0, "display", "rotation"},
    {"scanlines_step", PAGE_DISPLAY, 8, &fe_settings::scanlines, 0, accept_key, 10, "display", "scanlines"},
    {"scanlines_floor", PAGE_DISPLAY, 8, &fe_settings::scanlines, 0, left_key, 0, "display", "scanlines"},
    {"mask_cycles", PAGE_DISPLAY, 9, &fe_settings::mask, 3, right_key, 0, "display", "mask"},
    {"brightness_step", PAGE_DISPLAY, 11, &fe_settings::brightness, 100, left_key, 95, "display", "brightness"},
    {"gamma_floor", PAGE_DISPLAY, 12, &fe_settings::gamma, 50, left_key, 50, "display", "gamma"},
    {"border_wraps", PAGE_DISPLAY, 13, &fe_settings::border, 2, accept_key, 0, "display", "border"},
    {"accent_wraps_left", PAGE_DISPLAY, 14, &fe_settings::accent, 0, left_key, 5, "ui", "accent"},
    {"volume_down", PAGE_AUDIO, 0, &fe_settings::volume, 80, left_key, 75, "audio", "volume"},
    {"volume_ceiling", PAGE_AUDIO, 0, &fe_settings::volume, 100, accept_key, 100, "audio", "volume"},
    {"mute_toggles", PAGE_AUDIO, 1, &fe_settings::mute, 0, right_key, 1, "audio", "mute"},
    {"latency_step", PAGE_AUDIO, 3, &fe_settings::latency_ms, 64, right_key, 72, "audio", "latency_ms"},
    {"latency_floor", PAGE_AUDIO, 3, &fe_settings::latency_ms, 16, left_key, 16, "audio", "latency_ms"},
    {"menu_combo_cycles", PAGE_CONTROLS, 0, &fe_settings::menu_combo, 3, accept_key, 0, "input", "menu_combo"},
    {"deadzone_floor", PAGE_CONTROLS, 3, &fe_settings::deadzone, 5, left_key, 5, "input", "deadzone"},
    {"deadzone_step", PAGE_CONTROLS, 3, &fe_settings::deadzone, 20, right_key, 25, "input", "deadzone"},
    {"player_controller_floor", PAGE_PLAYER_CONTROLLERS, 0, &fe_settings::p1_controller, -1, left_key, -1, "input",
     "p1_controller"},
    {"player_controller_up", PAGE_PLAYER_CONTROLLERS, 1, &fe_settings::p2_controller, 4, accept_key, 5, "input",
     "p2_controller"},
    {"player_controller_ceiling", PAGE_PLAYER_CONTROLLERS, 1, &fe_settings::p2_controller, 7, right_key, 7,
     "input", "p2_controller"},
    {"rewind_limit_ceiling", PAGE_EXTRAS, 1, &fe_settings::rewind_mb, 512, right_key, 512, "ui", "rewind_mb"},
    {"rewind_limit_floor", PAGE_EXTRAS, 1, &fe_settings::rewind_mb, 16, left_key, 16, "ui", "rewind_mb"},
    {"rewind_limit_step", PAGE_EXTRAS, 1, &fe_settings::rewind_mb, 64, accept_key, 80, "ui", "rewind_mb"},
    {"autosave_exit", PAGE_EXTRAS, 2, &fe_settings::autosave_exit, 1, left_key, 0, "ui", "autosave_exit"},
    {"autosave_menu", PAGE_EXTRAS, 3, &fe_settings::autosave_menu, 0, accept_key, 1, "ui", "autosave_menu"},
    {"pause_unfocused", PAGE_EXTRAS, 4, &fe_settings::pause_on_focus_loss, 1, right_key, 0, "ui",
     "pause_on_focus_loss"},
};
// The case name becomes part of the test name, so googletest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(pages, pages_change, ::testing::ValuesIn(setting_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(pages_test, disabled_rows_keep_their_values) {
    show(PAGE_DISPLAY);
    app->settings.fullscreen = 1;
    app->settings.window_scale = 3;
    frame(1, right_key);
    EXPECT_EQ(app->settings.window_scale, 3) << "Window Size is disabled in fullscreen";
    app->settings.mask = 0;
    app->settings.mask_strength = 40;
    frame(10, right_key);
    EXPECT_EQ(app->settings.mask_strength, 40) << "Mask Strength is disabled while the mask is off";
    // Both the feature and the setting are off: the first blocks the toggle on row 0, the second
    // disables the limit on row 1.
    app->features[FEATURE_REWIND] = 0;
    app->settings.rewind = 0;
    show(PAGE_EXTRAS);
    frame(0, accept_key);
    EXPECT_EQ(app->settings.rewind, 0) << "Rewind is unsupported without the feature";
    frame(1, right_key);
    // 64 is the default from settings_defaults, as nothing in this test sets the limit before the
    // press.
    EXPECT_EQ(app->settings.rewind_mb, 64) << "the limit is disabled while rewind is off";
}

TEST_F(pages_test, display_restore_defaults_keeps_the_accent) {
    show(PAGE_DISPLAY);
    app->settings.scanlines = 70;
    app->settings.gamma = 150;
    app->settings.rotation = 2;
    app->settings.accent = 4;
    app->settings.volume = 10;
    // Cleared first, so finding it set afterwards shows that the restore asked for the gamma to be
    // worked out again.
    app->picture.gamma_dirty = false;
    frame(15, accept_key);
    fe_settings d;
    settings_defaults(&d, app->game);
    EXPECT_EQ(app->settings.scanlines, d.scanlines);
    EXPECT_EQ(app->settings.gamma, d.gamma);
    EXPECT_EQ(app->settings.rotation, d.rotation);
    EXPECT_EQ(app->settings.accent, 4);
    // Volume belongs to the audio page, so restoring the display page must leave it at the changed
    // value.
    EXPECT_EQ(app->settings.volume, 10);
    EXPECT_TRUE(app->picture.gamma_dirty);
    EXPECT_STREQ(app->menu.toast.text, "Display settings restored");
    EXPECT_EQ(saved("ui", "accent"), 4);
}

TEST_F(pages_test, controls_rows_capture_clear_and_ignore_left) {
    show(PAGE_CONTROLS);
    const input_binding before = app->bindings[0];
    // Four fixed rows come first, menu combo, hotkeys, player controllers and dead zone, so row 4
    // is the first game input and binding 0.
    frame(4, left_key);
    EXPECT_EQ(menu_top(app->menu), PAGE_CONTROLS) << "left neither captures";
    EXPECT_EQ(app->bindings[0].key, before.key) << "nor clears";

    struct {
        press p;
        int field;
    } starts[] = {{accept_key, CAPTURE_KEY}, {right_key, CAPTURE_ALT_KEY}, {{0, 0, 0, 0, 1}, CAPTURE_PAD}};
    // Accept captures the main key, right the alternative key and action 1 the pad. The page is
    // shown afresh each round because the capture page stays on top after the press.
    for (const auto& s : starts) {
        show(PAGE_CONTROLS);
        frame(5, s.p);  // the second game input
        ASSERT_EQ(menu_top(app->menu), PAGE_CAPTURE);
        // Row 5 less the four fixed rows is input 1.
        EXPECT_EQ(app->menu.capture.index, 1);
        EXPECT_EQ(app->menu.capture.field, s.field);
        EXPECT_EQ(app->menu.capture.hotkey, 0);
    }

    show(PAGE_CONTROLS);
    frame(4, {0, 0, 0, 0, 2});
    // A cleared binding is -1 in all three places, since 0 could be a real code.
    EXPECT_EQ(app->bindings[0].key, -1);
    EXPECT_EQ(app->bindings[0].alt_key, -1);
    EXPECT_EQ(app->bindings[0].pad, -1);
    char text[200];
    page_binding_text(app->bindings[0], text, sizeof text);
    // Only the start is compared, the two empty keys and the separator; the wording of the pad
    // part is left open.
    EXPECT_EQ(std::string(text).rfind("- / -   |   ", 0), 0u) << text;
    frame(0, back_key);
    ini_store st{};
    ASSERT_TRUE(ini_load(&st, app->paths.settings_file));
    ini_free(&st);

    // The page's own rows push their pages and the last one asks first.
    show(PAGE_CONTROLS);
    frame(1, accept_key);
    EXPECT_EQ(menu_top(app->menu), PAGE_HOTKEYS);
    show(PAGE_CONTROLS);
    frame(2, accept_key);
    EXPECT_EQ(menu_top(app->menu), PAGE_PLAYER_CONTROLLERS);
    show(PAGE_CONTROLS);
    // The row after the last game input, so its number follows the game's input count. The press
    // just opens the question, which names the action to run on a yes.
    frame(4 + int(app->game->input_count), accept_key);
    EXPECT_EQ(menu_top(app->menu), PAGE_CONFIRM);
    EXPECT_EQ(app->menu.dialog.action, CONFIRM_DEFAULT_CONTROLS);
}

TEST_F(pages_test, hotkey_rows_capture_hotkeys) {
    show(PAGE_HOTKEYS);
    // On this page the row number is the hotkey's own number, with no fixed rows before it. The
    // capture record marks it as a hotkey, so index is not taken for a game input.
    frame(HOTKEY_PAUSE, right_key);
    ASSERT_EQ(menu_top(app->menu), PAGE_CAPTURE);
    EXPECT_EQ(app->menu.capture.index, int(HOTKEY_PAUSE));
    EXPECT_EQ(app->menu.capture.field, CAPTURE_ALT_KEY);
    EXPECT_EQ(app->menu.capture.hotkey, 1);
    show(PAGE_HOTKEYS);
    frame(HOTKEY_RESET, {0, 0, 0, 0, 2});
    // Hotkeys share the bindings array with the game inputs and start at hotkey_binding_base.
    const input_binding& b = app->bindings[hotkey_binding_base + HOTKEY_RESET];
    EXPECT_EQ(b.key, -1);
    EXPECT_EQ(b.alt_key, -1);
    EXPECT_EQ(b.pad, -1);
    EXPECT_STREQ(page_hotkey_label(HOTKEY_RESET), "Reset Game");
    EXPECT_STREQ(page_hotkey_label(HOTKEY_MENU), "Quick Menu");
}

TEST_F(pages_test, gameplay_choices_wrap_and_restore) {
    // Static because game_copy keeps pointers to these, and the app outlives the test body until
    // the fixture is destroyed.
    static const dip_choice choices[] = {{"Easy", 0x0000}, {"Normal", 0x0001}, {"Hard", 0x0003}};
    // Three choices in switch word 1, under mask 0x0003, with 0x0001 as the default.
    static const dip_setting setting = {"Difficulty", choices, 3, 1, 0x0003, 0x0001};
    app->game_copy.dips = &setting;
    app->game_copy.dip_setting_count = 1;
    app->game_copy.dip_count = 2;
    app->settings.dsw[1] = 0xFFF1;  // Normal
    show(PAGE_GAMEPLAY);
    frame(0, accept_key);
    // Only the masked bits change: 0xFFF1 without its low two bits is 0xFFF0, and Hard's 3 makes
    // 0xFFF3. The high bits must survive each step.
    EXPECT_EQ(app->settings.dsw[1], 0xFFF3);  // Hard
    frame(0, right_key);
    EXPECT_EQ(app->settings.dsw[1], 0xFFF0);  // wraps to Easy
    frame(0, left_key);
    EXPECT_EQ(app->settings.dsw[1], 0xFFF3);
    frame(1, accept_key);  // Restore Defaults
    // The default is put back under the mask, so 0xFFF3 becomes 0xFFF1, Normal, again.
    EXPECT_EQ(app->settings.dsw[1], 0xFFF1);
    frame(0, left_key);
    // The file counts switch words from 1, so dsw[1] is stored as dsw2. The value is Easy, reached
    // by the left press from Normal.
    EXPECT_EQ(saved("gameplay", "dsw2"), 0xFFF0);
}

// With no game running the main page has no Resume or Save row, which makes ROM selection row 3
// and Exit row 11.
TEST_F(pages_test, main_page_without_a_rom_set) {
    app->features[FEATURE_SAVE_STATES] = 1;
    show(PAGE_MAIN);
    frame(0, accept_key);  // "Start Game", disabled
    EXPECT_EQ(menu_top(app->menu), PAGE_MAIN);
    EXPECT_EQ(g_closed, 0);
    frame(1, accept_key);  // "Continue", disabled
    EXPECT_EQ(g_closed, 0);
    frame(3, accept_key);
    EXPECT_EQ(menu_top(app->menu), PAGE_ROM_SELECTION);
    show(PAGE_MAIN);
    frame(4, accept_key);
    EXPECT_EQ(menu_top(app->menu), PAGE_DISPLAY);
    show(PAGE_MAIN);
    frame(0, back_key);  // no game: the main menu stays
    EXPECT_EQ(menu_top(app->menu), PAGE_MAIN);
    EXPECT_EQ(g_closed, 0);
    // Nothing would be lost without a game, so Exit sets quit at once instead of asking.
    frame(11, accept_key);
    EXPECT_TRUE(app->quit);
}

TEST_F(pages_test, main_and_pause_ask_before_leaving_a_running_game) {
    app->features[FEATURE_SAVE_STATES] = 1;
    app->rom_ready = true;
    app->running = true;
    // The autosave settings choose the wording of the question: the exit one is on here and
    // promises a save, the menu one is turned off below and warns of a loss.
    app->settings.autosave_exit = 1;
    show(PAGE_MAIN);
    frame(1, accept_key);  // "Start New Game"
    ASSERT_EQ(menu_top(app->menu), PAGE_CONFIRM);
    EXPECT_EQ(app->menu.dialog.action, CONFIRM_NEW_GAME);
    show(PAGE_MAIN);
    frame(13, accept_key);  // Resume, Start, Continue, Load, Save, ROM, 7 pages, Exit
    ASSERT_EQ(menu_top(app->menu), PAGE_CONFIRM);
    EXPECT_EQ(app->menu.dialog.action, CONFIRM_EXIT);
    EXPECT_STREQ(app->menu.dialog.message, "Exit the game? Progress will be autosaved.");
    // Asking must not quit yet; that waits for the answer.
    EXPECT_FALSE(app->quit);

    show(PAGE_PAUSE);
    app->settings.autosave_menu = 0;
    frame(9, accept_key);  // Return to Main Menu
    ASSERT_EQ(menu_top(app->menu), PAGE_CONFIRM);
    EXPECT_EQ(app->menu.dialog.action, CONFIRM_MAIN_MENU);
    EXPECT_STREQ(app->menu.dialog.message, "Return to the main menu? Unsaved progress will be lost.");
    show(PAGE_PAUSE);
    frame(2, accept_key);
    EXPECT_EQ(menu_top(app->menu), PAGE_SAVE_STATE);
    // Opening the save page marks the slot list stale, so it is read again rather than shown as it
    // was on an earlier visit.
    EXPECT_TRUE(app->slots_stale);
    show(PAGE_PAUSE);
    frame(0, back_key);
    // Back on the pause page closes the menu and resumes play. The count is exactly 1, so none of
    // the questions before it closed the menu.
    EXPECT_EQ(g_closed, 1);
}

TEST_F(pages_test, save_page_writes_an_empty_slot_and_asks_for_a_used_one) {
    // A machine whose state is a few bytes, so the save succeeds.
    app->game_copy.save_state = [](size_t* size) -> uint8_t* {
        auto* b = static_cast<uint8_t*>(std::malloc(4));
        if (b) std::memcpy(b, "MACH", 4);
        *size = 4;
        return b;
    };
    // The state bytes are made up, so both checks accept anything; the test is about the page and
    // not the machine's format.
    app->game_copy.validate_state = [](const uint8_t*, size_t, char*, size_t) { return true; };
    app->game_copy.load_state = [](const uint8_t*, size_t, char*, size_t) { return true; };
    app->game_copy.rom_fingerprint = nullptr;
    app_connect_hooks(*app);  // toasts reach the menu
    app->running = true;
    app->picture.frame_xrgb.assign(size_t(app->game->width) * app->game->height, 0x00336699u);
    menu_set_only(app->menu, PAGE_PAUSE);
    menu_push(app->menu, PAGE_SAVE_STATE);
    app->slots_stale = true;
    // The save page has no autosave row, so row 3 is slot 4. On the load page the autosave takes
    // row 0 and slot 4 is row 4.
    frame(3, accept_key);  // slot 4, empty: saved at once, the game resumes
    ASSERT_EQ(app->slots[4].present, 1);
    EXPECT_EQ(app->slots[4].usable, 1);
    EXPECT_EQ(app->current_slot, 4);
    // count_close has also cleared menu_open, so it is set again before the second visit.
    EXPECT_EQ(g_closed, 1);
    EXPECT_STREQ(app->menu.toast.text, "Saved to slot 4");

    // Slot 4 again: now it asks first.
    app->menu_open = true;
    menu_set_only(app->menu, PAGE_PAUSE);
    menu_push(app->menu, PAGE_SAVE_STATE);
    frame(3, accept_key);
    ASSERT_EQ(menu_top(app->menu), PAGE_CONFIRM);
    EXPECT_EQ(app->menu.dialog.action, CONFIRM_SAVE_SLOT);
    EXPECT_EQ(app->menu.dialog.value, 4);
    // The expected date is built from the slot's own saved_time in local time, so the result
    // depends neither on the time zone nor on a minute passing between save and check.
    char date[64];
    const time_t t = time_t(app->slots[4].saved_time);
    struct tm local = {};
    localtime_r(&t, &local);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    EXPECT_EQ(std::string(app->menu.dialog.message), std::string("Overwrite slot 4 (saved ") + date + ")?");
    // Still 1 from the first save: the menu has not closed again, so the used slot is not
    // overwritten unasked.
    EXPECT_EQ(g_closed, 1) << "the question waits for an answer";
}

TEST_F(pages_test, load_page_rows_and_delete_requests) {
    menu_set_only(app->menu, PAGE_MAIN);
    menu_push(app->menu, PAGE_LOAD_STATE);
    app->slots_stale = true;
    frame(4, {0, 0, 0, 0, 2});  // slot 4 is empty: no delete offered
    EXPECT_EQ(menu_top(app->menu), PAGE_LOAD_STATE);
    frame(0, {0, 0, 0, 0, 2});  // never for the autosave
    EXPECT_EQ(menu_top(app->menu), PAGE_LOAD_STATE);
    frame(2, accept_key);  // disabled: nothing is usable
    EXPECT_EQ(menu_top(app->menu), PAGE_LOAD_STATE);
    frame(0, back_key);
    EXPECT_EQ(menu_top(app->menu), PAGE_MAIN);
    // TearDown releases the same slots once more, so slots_release has to leave them in a state
    // that can be released again.
    slots_release(app->slots);
}

TEST_F(pages_test, rom_browser_lists_folders_and_archives) {
    const std::string roms = dir + "/roms";
    ASSERT_EQ(mkdir(roms.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((roms + "/sub").c_str(), 0700), 0);
    // Empty files are enough, as the list goes by name. The upper-case extension checks that the
    // archive filter ignores case.
    for (const char* n : {"a.zip", "B.ZIP", "notes.txt"}) {
        FILE* f = std::fopen((roms + "/" + n).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::snprintf(app->browse_dir, sizeof app->browse_dir, "%s", roms.c_str());
    show(PAGE_ROM_SELECTION);
    // A frame with no input is what makes the page read the folder.
    frame(0, {});
    // All four entries are read, the text file included, and the filter applies to the rows drawn:
    // two fixed rows plus the three entries it lets through.
    EXPECT_EQ(app->browser_count, 4);
    EXPECT_EQ(app->menu.item_count, 2 + 3) << "parent, Show, sub/, a.zip, B.ZIP";
    frame(1, accept_key);  // Show: all files
    // The press changes the filter, and this extra frame draws the list under it, now with
    // notes.txt.
    frame(1, {});
    EXPECT_EQ(app->menu.item_count, 2 + 4);
    frame(2, accept_key);  // sub/
    EXPECT_EQ(std::string(app->browse_dir), roms + "/sub");
    frame(0, accept_key);  // parent
    EXPECT_EQ(std::string(app->browse_dir), roms);
    // Leaving the page frees the list and writes the folder last shown to the settings file, both
    // checked below.
    frame(0, back_key);
    EXPECT_EQ(menu_top(app->menu), PAGE_MAIN);
    EXPECT_EQ(app->browser_entries, nullptr);
    ini_store st{};
    ASSERT_TRUE(ini_load(&st, app->paths.settings_file));
    const char* stored = ini_get(&st, "paths", "browse_dir");
    EXPECT_STREQ(stored ? stored : "", roms.c_str());
    ini_free(&st);
    // The order matters, because remove deletes a folder only when it is empty: the files and sub
    // go first, and the empty string last names roms itself.
    for (const char* n : {"/a.zip", "/B.ZIP", "/notes.txt", "/sub", ""}) std::remove((roms + n).c_str());
}

TEST_F(pages_test, rewind_toggle_restarts_the_history_only_while_a_game_runs) {
    app->features[FEATURE_REWIND] = 1;
    app->settings.rewind = 1;
    show(PAGE_EXTRAS);
    frame(0, accept_key);
    EXPECT_EQ(app->settings.rewind, 0);
    // The setting still flips without a game; just the restart is skipped.
    EXPECT_EQ(g_rewind_restarts, 0) << "no game: nothing to free";
    app->running = true;
    frame(0, right_key);
    EXPECT_EQ(app->settings.rewind, 1);
    EXPECT_EQ(g_rewind_restarts, 1);
    // A value the limit can never give, so the check below shows that the row itself updated the
    // budget.
    app->rewind.budget_bytes = 1;
    frame(1, accept_key);
    EXPECT_EQ(app->settings.rewind_mb, 80);
    // One step of 16 from the default 64 gives 80 MiB, or 83886080 bytes, applied to the running
    // history without another restart.
    EXPECT_EQ(app->rewind.budget_bytes, 80u * 1048576u) << "the budget follows the limit";
    EXPECT_EQ(saved("ui", "rewind"), 1);
}

// A name counts when its last four characters are .zip in either case, so .zip alone passes. Names
// shorter than that, such as zip or the empty one, must be turned down before the ending is looked
// at.
TEST(page_names, zip_archive_names) {
    struct {
        const char* name;
        bool archive;
    } cases[] = {{"game.zip", true}, {"GAME.ZIP", true}, {"a.zip", true}, {".zip", true},
                 {"zip", false},     {"a.zi", false},    {"a.zip.txt", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(page_is_archive_name(c.name), c.archive) << c.name;
}

}  // namespace
