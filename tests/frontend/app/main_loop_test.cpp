// The main loop of the real program, pass by pass, through real SDL events:
// every hotkey, Alt+Return, the key-capture prompt, dropped files, --state,
// the confirmations of the pages and the pacing of the loop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/input/bindings.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;
using harness::app_run;
using harness::contains;
using harness::renderer_kind;

namespace {

constexpr int key_return = 40, key_escape = 41, key_backspace = 42, key_left = 80, key_down = 81;
constexpr int key_f3 = 60, key_f5 = 62, key_f6 = 63, key_f7 = 64, key_f9 = 66, key_f10 = 67, key_f11 = 68,
              key_f12 = 69, key_pause = 72, key_p = 19;

std::string settings_dir(const temp_folder& home) { return home.path + "/.local/share/Brindlewood/Vashmere"; }

// Writes a settings.ini the program reads at start.
void preset(const temp_folder& home, const std::string& text) {
    fs::create_directories(settings_dir(home));
    put(settings_dir(home) + "/settings.ini", text);
}

int files_in(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) n++;
    return n;
}

bool toast_is(const app_run& run, const std::string& text) { return run.app->menu.toast.text == text; }

// A run of the program on one renderer, with the real game and a ROM set
// built by the project's tools, or with the stand-in game (which starts in
// milliseconds, so most cases use it).
struct setup {
    renderer_kind renderer;
    bool real_game;
};

std::string setup_name(const setup& s) {
    return std::string(harness::renderer_name(s.renderer)) + (s.real_game ? "_vashmere" : "_stand_in");
}

// The ROM set of a setup, made in the folder for the stand-in game.
std::string rom_for(const setup& s, const temp_folder& home) {
    if (s.real_game) return program_runner::idle_set();
    test_game::write_rom(home / "vashmere.zip");
    return home / "vashmere.zip";
}

const game_descriptor* game_for(const setup& s) { return s.real_game ? &vashmere_game : &test_game::descriptor(); }

class main_loop_setups : public ::testing::TestWithParam<setup> {};

}  // namespace

TEST_P(main_loop_setups, every_hotkey_acts_while_the_game_runs) {
    const setup s = GetParam();
    temp_folder home("fe_loop");
    const std::string set = rom_for(s, home);
    preset(home, "[ui]\nrewind = 1\n");
    harness::in_child([&] {
        app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--no-menu", "--windowed"}, s.renderer, game_for(s)));
        frontend_app& app = *run.app;
        ASSERT_TRUE(app.running);
        ASSERT_FALSE(app.menu_open);
        ASSERT_TRUE(run.wait_for([&] { return app.frame_count >= 12; }));

        run.press(key_f6);
        EXPECT_EQ(app.current_slot, 10);
        EXPECT_TRUE(toast_is(run, "Slot 10"));
        run.press(key_f7);
        EXPECT_EQ(app.current_slot, 1);
        EXPECT_TRUE(toast_is(run, "Slot 1"));
        run.key_down(key_f7, 0, true);  // a repeat runs no hotkey
        run.pass();
        EXPECT_EQ(app.current_slot, 1);

        run.press(key_f5);
        EXPECT_TRUE(toast_is(run, "Saved to slot 1")) << app.menu.toast.text;
        EXPECT_EQ(files_in(app.paths.states_dir), 1);
        const uint64_t saved_at = app.frame_count;
        ASSERT_TRUE(run.wait_for([&] { return app.frame_count >= saved_at + 6; }));
        run.press(key_f9);
        EXPECT_TRUE(toast_is(run, "Loaded slot 1")) << app.menu.toast.text;
        EXPECT_TRUE(app.running);

        // The same hotkey from a controller button bound to it.
        app.bindings[hotkey_binding_base + HOTKEY_SLOT_NEXT].pad = PAD_Y;
        run.pad_button(PAD_Y);
        run.pass();
        EXPECT_EQ(app.current_slot, 2);

        run.press(key_f12);
        EXPECT_EQ(files_in(app.paths.screenshots_dir), 1);
        EXPECT_TRUE(contains(app.menu.toast.text, "Screenshot saved: shot-")) << app.menu.toast.text;

        run.press(key_f11);
        EXPECT_EQ(app.settings.fullscreen, 1);
        EXPECT_NE(SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
        EXPECT_TRUE(contains(get(app.paths.settings_file), "fullscreen = 1"));
        run.press(key_f11);
        EXPECT_EQ(app.settings.fullscreen, 0);
        EXPECT_EQ(SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);

        run.press(key_pause);
        EXPECT_TRUE(app.paused);
        const uint64_t paused_at = app.frame_count;
        run.pass(5);
        EXPECT_EQ(app.frame_count, paused_at) << "a paused game runs no frames";
        run.press(key_p);  // the alternate key
        EXPECT_FALSE(app.paused);
        EXPECT_TRUE(run.wait_for([&] { return app.frame_count > paused_at; }));

        const int fps_before = app.settings.gadgets[GADGET_FPS].enabled;
        run.press(key_f10);
        EXPECT_NE(app.settings.gadgets[GADGET_FPS].enabled, fps_before);

        // Rewind: held, each pass steps back one snapshot and runs no frame.
        ASSERT_TRUE(run.wait_for([&] { return app.rewind.count >= 3; }));
        const int32_t held = app.rewind.count;
        const uint64_t frames = app.frame_count;
        run.held = {key_backspace};
        run.pass();
        EXPECT_TRUE(app.rewinding);
        EXPECT_EQ(app.rewind.count, held - 1);
        EXPECT_EQ(app.frame_count, frames);
        run.held.clear();
        run.wait_for([&] { return app.frame_count > frames; });
        EXPECT_FALSE(app.rewinding);

        run.press(key_f3);
        ASSERT_TRUE(app.menu_open);
        ASSERT_EQ(app.menu.depth, 2);
        EXPECT_EQ(app.menu.page_stack[0], PAGE_PAUSE);
        EXPECT_EQ(run.top(), PAGE_CONFIRM);
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_RESTART);
        run.press(key_escape);  // back: the question goes, the Pause page stays
        EXPECT_TRUE(run.shown(PAGE_PAUSE));
        run.press(key_escape);
        EXPECT_FALSE(app.menu_open);

        run.press(key_escape);  // the menu hotkey
        EXPECT_TRUE(run.shown(PAGE_PAUSE));
        run.press(key_escape);
        EXPECT_FALSE(app.menu_open);
        EXPECT_EQ(run.finish(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(runs, main_loop_setups,
                         ::testing::Values(setup{renderer_kind::opengl, false}, setup{renderer_kind::software, false},
                                           setup{renderer_kind::software, true}),
                         [](const auto& info) { return setup_name(info.param); });

namespace {

class main_loop_renderers : public ::testing::TestWithParam<renderer_kind> {};

// Presses a key n times, one pass each.
void press_n(app_run& run, int key, int n) {
    for (int i = 0; i < n; i++) run.press(key);
}

// Ends the page's opening fade and any toast, and puts the highlight on its row at once.
void settle(app_run& run) {
    run.app->menu.toast.expires_at = 0;  // a toast takes the footer's place while it lasts
    run.app->menu.opened_at = 0;
    run.app->menu.highlight_y = -1;
    run.pass(2);
}

// The texts of a frame that must look the same in another: the game title,
// the page title and the footer hint.
void expect_same_text_pixels(const harness::frame_capture& a, const harness::frame_capture& b,
                             const std::string& title, const char* when) {
    for (const std::string& t : {std::string("Vashmere"), title,
                                std::string("Enter/A  Select     Esc/B  Back     Left/Right  Change")}) {
        const draw_record* ra = a.text(t);
        const draw_record* rb = b.text(t);
        ASSERT_NE(ra, nullptr) << t;
        ASSERT_NE(rb, nullptr) << t;
        EXPECT_EQ(harness::box_pixels(a, *ra), harness::box_pixels(b, *rb)) << "\"" << t << "\" " << when;
    }
}

}  // namespace

TEST_P(main_loop_renderers, menu_text_keeps_its_pixels_when_the_filtering_changes) {
    temp_folder home("fe_loop");
    harness::in_child([&] {
        app_run run;
        ASSERT_TRUE(run.start(home.path, {"--windowed"}, GetParam(), &test_game::descriptor()));
        SDL_RendererInfo info{};
        ASSERT_EQ(SDL_GetRendererInfo(run.app->renderer, &info), 0);
        EXPECT_STREQ(info.name, harness::renderer_name(GetParam()));
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        press_n(run, key_down, 4);  // Start Game, Continue, Load State, ROM Selection, Display Settings
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_DISPLAY));
        settle(run);
        const harness::frame_capture before = harness::capture_pass(run);

        press_n(run, key_down, 4);  // Mode, Window Size, Scaling, Aspect Ratio, Filtering
        run.press(key_return);
        EXPECT_EQ(run.app->settings.filter, 1);
        settle(run);
        expect_same_text_pixels(before, harness::capture_pass(run), "Display", "after Filtering");

        press_n(run, key_down, 11);  // ... Restore Defaults
        run.press(key_return);
        EXPECT_EQ(run.app->settings.filter, 0);
        EXPECT_TRUE(toast_is(run, "Display settings restored"));
        settle(run);
        expect_same_text_pixels(before, harness::capture_pass(run), "Display", "after Restore Defaults");

        // Filtering on again, then every setting back from the Extras page.
        press_n(run, key_down, 5);  // wraps to Filtering
        run.press(key_return);
        ASSERT_EQ(run.app->settings.filter, 1);
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        press_n(run, key_down, 5);  // from Display Settings to Extras
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_EXTRAS));
        settle(run);
        const harness::frame_capture extras = harness::capture_pass(run);
        const int reset_row = 9;  // Rewind, Limit, three autosave and focus rows, Record, Play, Screenshot, Data Folder
        press_n(run, key_down, reset_row);
        run.press(key_return);
        ASSERT_EQ(run.top(), PAGE_CONFIRM);
        EXPECT_EQ(run.app->menu.dialog.action, CONFIRM_RESET_SETTINGS);
        run.press(key_left);  // Yes
        run.press(key_return);
        EXPECT_EQ(run.app->settings.filter, 0);
        ASSERT_TRUE(run.shown(PAGE_EXTRAS));
        settle(run);
        expect_same_text_pixels(extras, harness::capture_pass(run), "Extras", "after Reset All Settings");
        EXPECT_EQ(run.finish(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(renderers, main_loop_renderers,
                         ::testing::Values(renderer_kind::opengl, renderer_kind::software),
                         [](const auto& info) { return std::string(harness::renderer_name(info.param)); });

namespace {

constexpr int key_lctrl = 224, key_lalt = 226, key_tab = 43, key_right = 79;

// Starts the stand-in game's program without a ROM set on the software renderer.
void start_plain(app_run& run, const temp_folder& home, std::vector<std::string> args = {"--windowed"}) {
    ASSERT_TRUE(run.start(home.path, args, renderer_kind::software, &test_game::descriptor()));
}

// Opens a page of the main menu by its row (no ROM set: Start Game, Continue,
// Load State, ROM Selection, Display, Audio, Controller, Gameplay, Gadgets,
// Extras, About, Exit).
void open_main_row(app_run& run, int row) {
    ASSERT_TRUE(run.shown(PAGE_MAIN));
    run.app->menu.cursor[PAGE_MAIN] = row;
    run.press(key_return);
}

}  // namespace

TEST(main_loop, the_capture_prompt_names_the_hotkey_takes_keys_and_buttons_and_cancels) {
    temp_folder home("fe_loop");
    harness::in_child([&] {
        app_run run;
        start_plain(run, home);
        frontend_app& app = *run.app;
        open_main_row(run, 6);  // Controller Settings
        ASSERT_TRUE(run.shown(PAGE_CONTROLS));
        app.menu.cursor[PAGE_CONTROLS] = 1;  // Hotkeys
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_HOTKEYS));

        const input_binding& quick_save = app.bindings[hotkey_binding_base + HOTKEY_QUICK_SAVE];
        app.menu.cursor[PAGE_HOTKEYS] = HOTKEY_QUICK_SAVE;
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_CAPTURE));
        harness::frame_capture f = harness::capture_pass(run);
        EXPECT_EQ(f.text_after("Press a key for"), "Quick Save") << "the prompt names the hotkey by its label";

        run.press(key_escape);  // cancels
        EXPECT_TRUE(run.shown(PAGE_HOTKEYS));
        EXPECT_EQ(quick_save.key, 62);

        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_CAPTURE));
        run.press(key_tab);  // a key field takes any other key
        EXPECT_TRUE(run.shown(PAGE_HOTKEYS));
        EXPECT_EQ(quick_save.key, key_tab);

        // A modifier on its own is a binding too: it is taken when released.
        run.press(key_return);
        run.key_down(key_lctrl, KMOD_LCTRL);
        run.pass();
        EXPECT_TRUE(run.shown(PAGE_CAPTURE));
        run.key_up(key_lctrl);
        run.pass();
        EXPECT_TRUE(run.shown(PAGE_HOTKEYS));
        EXPECT_EQ(quick_save.key, key_lctrl);

        // The controller field: keys wait, a button is taken.
        run.key(key_tab);
        run.pass();  // action 1: the controller binding
        ASSERT_TRUE(run.shown(PAGE_CAPTURE));
        EXPECT_TRUE(harness::capture_pass(run).has_text("Press a controller button or move a stick for"));
        run.press(key_right);
        EXPECT_TRUE(run.shown(PAGE_CAPTURE));
        run.pad_axis(1, 20000);  // not far enough
        run.pass();
        EXPECT_TRUE(run.shown(PAGE_CAPTURE));
        run.pad_axis(1, -30000);
        run.pass();
        EXPECT_TRUE(run.shown(PAGE_HOTKEYS));
        EXPECT_EQ(quick_save.pad, 102);  // axis 1 pushed negative

        // The menu hotkey's key field takes Escape; its controller field ignores it.
        app.menu.cursor[PAGE_HOTKEYS] = HOTKEY_MENU;
        run.press(key_return);
        run.press(key_escape);
        EXPECT_TRUE(run.shown(PAGE_HOTKEYS));
        EXPECT_EQ(app.bindings[hotkey_binding_base + HOTKEY_MENU].key, key_escape);
        run.key(key_tab);
        run.pass();
        ASSERT_TRUE(run.shown(PAGE_CAPTURE));
        run.press(key_escape);
        EXPECT_TRUE(run.shown(PAGE_CAPTURE));
        run.pad_button(PAD_B);
        run.pass();
        EXPECT_EQ(app.bindings[hotkey_binding_base + HOTKEY_MENU].pad, PAD_B);

        // A game input row names its input.
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_CONTROLS));
        app.menu.cursor[PAGE_CONTROLS] = 4 + 5;  // P1 Button 2
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_CAPTURE));
        EXPECT_EQ(harness::capture_pass(run).text_after("Press a key for"), "P1 Button 2 (bottom middle)");

        // Left alone for five seconds, the prompt goes and the binding stays.
        const input_binding b2 = app.bindings[5];
        app.menu.capture.started -= 6 * app.counter_frequency;
        run.pass();
        EXPECT_TRUE(run.shown(PAGE_CONTROLS));
        EXPECT_EQ(app.bindings[5].key, b2.key);
        EXPECT_EQ(run.finish(), 0);
    });
}

TEST(main_loop, alt_return_toggles_fullscreen_in_the_menu_in_the_game_and_under_the_capture_prompt) {
    temp_folder home("fe_loop");
    test_game::write_rom(home / "vashmere.zip");
    harness::in_child([&] {
        app_run run;
        start_plain(run, home, {"--windowed", "--rom", home / "vashmere.zip"});
        frontend_app& app = *run.app;
        auto alt_return = [&] {
            run.key_down(key_lalt, KMOD_LALT);
            run.key_down(key_return, KMOD_LALT);
            run.key_up(key_return, KMOD_LALT);
            run.key_up(key_lalt);
            run.pass();
        };
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        alt_return();
        EXPECT_EQ(app.settings.fullscreen, 1);
        EXPECT_NE(SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
        EXPECT_TRUE(run.shown(PAGE_MAIN)) << "Alt+Return only toggles: it does not choose the row too";
        EXPECT_FALSE(app.running);
        alt_return();
        EXPECT_EQ(app.settings.fullscreen, 0);

        // Under the capture prompt the prompt stays and nothing is bound.
        open_main_row(run, 6);
        app.menu.cursor[PAGE_CONTROLS] = 4;  // P1 Up
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_CAPTURE));
        const input_binding up = app.bindings[0];
        alt_return();
        EXPECT_EQ(app.settings.fullscreen, 1);
        EXPECT_TRUE(run.shown(PAGE_CAPTURE));
        EXPECT_EQ(app.bindings[0].key, up.key);
        EXPECT_EQ(app.bindings[0].alt_key, up.alt_key);
        run.press(key_escape);
        EXPECT_TRUE(run.shown(PAGE_CONTROLS));

        // In the game, without writing the settings.
        run.press(key_escape);
        app.menu.cursor[PAGE_MAIN] = 0;  // Start Game
        run.press(key_return);
        ASSERT_TRUE(app.running);
        ASSERT_FALSE(app.menu_open);
        alt_return();
        EXPECT_EQ(app.settings.fullscreen, 0);
        EXPECT_EQ(SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
        EXPECT_EQ(run.finish(), 0);
    });
}

namespace {

// Starts the stand-in game's program with a ROM set in the home folder.
std::string start_with_rom(app_run& run, const temp_folder& home, std::vector<std::string> more = {}) {
    const std::string rom = home / "vashmere.zip";
    test_game::write_rom(rom);
    std::vector<std::string> args = {"--windowed", "--rom", rom};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_TRUE(run.start(home.path, args, renderer_kind::software, &test_game::descriptor()));
    return rom;
}

// Chooses "Yes" in the confirmation on top.
void answer_yes(app_run& run) {
    ASSERT_EQ(run.top(), PAGE_CONFIRM);
    run.press(key_left);
    run.press(key_return);
}

}  // namespace

TEST(main_loop, reset_all_settings_resizes_the_window_reopens_the_paused_audio_and_says_so) {
    temp_folder home("fe_loop");
    preset(home, "[display]\nwindow_scale = 2\n[audio]\nvolume = 10\n");
    harness::in_child([&] {
        app_run run;
        start_plain(run, home);
        frontend_app& app = *run.app;
        int w = 0, h = 0;
        SDL_GetWindowSize(app.window, &w, &h);
        ASSERT_EQ(h, 448);
        ASSERT_EQ(app.settings.volume, 10);
        auto audio_opens = [&] {
            const std::string log = run.log();
            int n = 0;
            for (size_t at = 0; (at = log.find("] audio: 48000 Hz", at)) != std::string::npos; at++) n++;
            return n;
        };
        // The start's open goes on in the background; it is over once the device is there.
        ASSERT_TRUE(run.wait_for([&] { return app.audio.device != 0; }));
        ASSERT_EQ(audio_opens(), 1);
        open_main_row(run, 9);  // Extras
        app.menu.cursor[PAGE_EXTRAS] = 9;  // Reset All Settings
        run.press(key_return);
        answer_yes(run);
        EXPECT_EQ(app.settings.volume, 80);
        EXPECT_EQ(app.settings.window_scale, 3);
        SDL_GetWindowSize(app.window, &w, &h);
        EXPECT_EQ(w, 896);
        EXPECT_EQ(h, 672);
        // The old device's close goes on in the background; the new one opens
        // once it is done (the dummy driver has one device).
        EXPECT_TRUE(run.wait_for([&] { return app.audio.device != 0; }));
        EXPECT_EQ(audio_opens(), 2) << "the audio output is opened again";
        // Paused under the menu: at once where the open came back after the
        // pause was asked for; where it came back within the reset itself, once
        // the device has played out the pause's fade.
        EXPECT_TRUE(run.wait_for([&] { return SDL_GetAudioDeviceStatus(app.audio.device) == SDL_AUDIO_PAUSED; }))
            << "and paused under the menu";
        EXPECT_TRUE(toast_is(run, "All settings restored")) << app.menu.toast.text;
        EXPECT_TRUE(contains(get(app.paths.settings_file), "window_scale = 3"));
        EXPECT_TRUE(run.shown(PAGE_EXTRAS));
        EXPECT_EQ(run.finish(), 0);
    });
}

TEST(main_loop, state_file_given_at_start) {
    temp_folder home("fe_loop");
    harness::in_child([&] {
        std::string slot;
        {
            app_run first;
            start_with_rom(first, home, {"--no-menu"});
            ASSERT_TRUE(first.wait_for([&] { return test_game::machine.frames >= 7; }));
            first.press(key_f5);
            ASSERT_TRUE(toast_is(first, "Saved to slot 1"));
            char p[fe_path_max];
            ASSERT_TRUE(slot_path(first.app->paths.states_dir, first.app->game, 1, p, sizeof p));
            slot = p;
            EXPECT_EQ(first.finish(), 0);
        }
        put(home / "junk.fest", "not a save state at all");
        {
            // A good one: the game runs from it, no menu.
            app_run run;
            start_with_rom(run, home, {"--state", slot});
            EXPECT_TRUE(run.app->running);
            EXPECT_FALSE(run.app->menu_open);
            EXPECT_GE(test_game::machine.frames, 7u);
            run.pass(3);
            EXPECT_TRUE(run.app->running);
            EXPECT_EQ(run.finish(), 0);
        }
        struct refused {
            std::string file, reason;
        } cases[] = {{home / "junk.fest", "file is truncated"}, {home / "none.fest", "cannot read file"}};
        for (const refused& c : cases) {
            // A refused one: the reason in the error box over the main menu.
            app_run run;
            start_with_rom(run, home, {"--state", c.file});
            EXPECT_FALSE(run.app->running);
            run.pass();
            ASSERT_TRUE(run.shown(PAGE_ERROR)) << c.file;
            EXPECT_EQ(run.app->menu.depth, 2);
            EXPECT_EQ(run.app->menu.page_stack[0], PAGE_MAIN);
            EXPECT_TRUE(contains(run.app->menu.error_box.text, c.reason)) << run.app->menu.error_box.text;
            EXPECT_TRUE(contains(run.log(), "--state " + c.file + " rejected: " + c.reason)) << run.log();
            run.press(key_escape);  // closes the box
            EXPECT_TRUE(run.shown(PAGE_MAIN));
            run.press(key_escape);  // no game: the main menu stays, no Paused page
            EXPECT_TRUE(run.shown(PAGE_MAIN));
            EXPECT_EQ(run.finish(), 0);
        }
        {
            // Without a ROM set the state cannot be loaded, and the user is told.
            temp_folder empty("fe_loop");
            app_run run;
            start_plain(run, empty, {"--windowed", "--state", slot});
            run.pass();
            ASSERT_TRUE(run.shown(PAGE_ERROR));
            EXPECT_EQ(run.app->menu.page_stack[0], PAGE_MAIN);
            EXPECT_TRUE(contains(run.app->menu.error_box.text, "no ROM set is loaded")) << run.app->menu.error_box.text;
            EXPECT_EQ(run.finish(), 0);
        }
    });
}

TEST(main_loop, the_slot_list_is_read_when_a_page_needs_it_not_during_play) {
    temp_folder home("fe_loop");
    harness::in_child([&] {
        app_run run;
        start_with_rom(run, home, {"--no-menu"});
        frontend_app& app = *run.app;
        EXPECT_FALSE(app.slots_stale);
        EXPECT_EQ(app.slots[1].present, 0);
        run.press(key_f5);
        ASSERT_TRUE(toast_is(run, "Saved to slot 1"));
        const uint64_t at = app.frame_count;
        ASSERT_TRUE(run.wait_for([&] { return app.frame_count >= at + 4; }));
        EXPECT_TRUE(app.slots_stale) << "no slot file is read while the game runs";
        EXPECT_EQ(app.slots[1].present, 0);
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        app.menu.cursor[PAGE_PAUSE] = 3;  // Load State
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_LOAD_STATE));
        run.pass();  // the page's first frame
        EXPECT_FALSE(app.slots_stale);
        EXPECT_EQ(app.slots[1].present, 1);
        EXPECT_EQ(app.slots[1].usable, 1);
        EXPECT_EQ(run.finish(), 0);
    });
}

TEST(main_loop, a_dropped_file_is_checked_and_its_question_shown) {
    temp_folder home("fe_loop");
    harness::in_child([&] {
        app_run run;
        const std::string rom = start_with_rom(run, home);
        frontend_app& app = *run.app;
        test_game::write_rom(home / "other.zip");
        put(home / "notes.txt", "no ROM set");

        // In the menu, without a game: a bad file says why, a good one loads.
        run.drop(home / "notes.txt");
        run.pass();
        ASSERT_TRUE(run.shown(PAGE_ERROR));
        EXPECT_STREQ(app.menu.error_box.title, "ROM not usable");
        EXPECT_TRUE(contains(app.menu.error_box.text, "notes.txt")) << app.menu.error_box.text;
        run.press(key_return);
        EXPECT_TRUE(run.shown(PAGE_ROM_SELECTION));
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        run.drop(home / "other.zip");
        run.pass();
        EXPECT_TRUE(app.rom_ready);
        EXPECT_STREQ(app.rom_path, (home / "other.zip").c_str());
        EXPECT_TRUE(toast_is(run, "ROM ready: other.zip")) << app.menu.toast.text;
        EXPECT_TRUE(run.shown(PAGE_MAIN));
        EXPECT_EQ(app.menu.depth, 1);

        // During play: the menu opens with the question in sight.
        app.menu.cursor[PAGE_MAIN] = 0;  // Start Game
        run.press(key_return);
        ASSERT_TRUE(app.running);
        ASSERT_FALSE(app.menu_open);
        run.drop(rom);
        run.pass();
        ASSERT_TRUE(run.shown(PAGE_CONFIRM));
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_SWITCH_ROM);
        EXPECT_STREQ(app.menu.dialog.message, "Switch to vashmere.zip? The current game will end.");
        EXPECT_EQ(app.menu.page_stack[0], PAGE_PAUSE);
        run.press(key_escape);  // "No" by back: the question goes, the menu stays
        EXPECT_TRUE(run.shown(PAGE_ROM_SELECTION));
        EXPECT_TRUE(app.running);
        // Yes: the game that ends is autosaved first (as the setting has it by default).
        char autosave[fe_path_max];
        ASSERT_TRUE(slot_path(app.paths.states_dir, app.game, 0, autosave, sizeof autosave));
        fs::remove(autosave);
        run.drop(rom);
        run.pass();
        answer_yes(run);
        EXPECT_FALSE(app.running);
        EXPECT_TRUE(fs::exists(autosave)) << "the game ended by the switch was not autosaved";
        EXPECT_STREQ(app.rom_path, rom.c_str());
        EXPECT_TRUE(toast_is(run, "ROM ready: vashmere.zip")) << app.menu.toast.text;
        EXPECT_TRUE(run.shown(PAGE_MAIN));
        EXPECT_EQ(app.menu.depth, 1);

        // With every place of the page stack taken the file is still checked.
        for (int i = 1; i < menu_stack_size; i++) menu_push(app.menu, PAGE_ABOUT);
        ASSERT_EQ(app.menu.depth, menu_stack_size);
        run.drop(home / "notes.txt");
        run.pass();
        EXPECT_TRUE(run.shown(PAGE_ERROR));
        EXPECT_STREQ(app.menu.error_box.title, "ROM not usable");
        EXPECT_EQ(run.finish(), 0);
    });
}

TEST(main_loop, with_vsync_on_and_a_present_that_does_not_wait_the_loop_sleeps_to_the_frame_time) {
    // The offscreen driver's present returns at once, though it reports a 60 Hz display.
    temp_folder notes("fe_loop_notes");
    const std::string unjudged = notes / "unjudged.txt";
    for (const char* pacing : {"0", "1"}) {
        temp_folder home("fe_loop");
        preset(home, std::string("[display]\nvsync = 1\npacing = ") + pacing + "\n");
        harness::in_child([&] {
            app_run run;
            // A small window: the measured passes are the loop's, not the drawing's.
            start_with_rom(run, home, {"--no-menu", "--window", "320x240"});
            frontend_app& app = *run.app;
            ASSERT_EQ(app.settings.vsync, 1);
            ASSERT_TRUE(run.pass_until([&] { return app.present_pacing.done; }, 60));
            // The device's start is over: while the game waits for it, each pass
            // uploads the picture (frame_pacing.cpp), which the count below leaves out.
            // The device opens in the background: no device yet is not the end of
            // its start.
            const auto may_hold = [&] { return app.audio.opening || (app.audio.device && !app.audio.released); };
            ASSERT_TRUE(run.wait_for([&] { return !may_hold(); }));
            // The probe takes passes of half a refresh or more (by their median) for a
            // present that waits. A host too busy to run them faster looks the same to
            // it, and then the loop rightly does not sleep: that host is not judged.
            // The median is of the passes the probe measured, every one of them.
            std::vector<double> times(std::begin(app.present_pacing.times_ms), std::end(app.present_pacing.times_ms));
            ASSERT_EQ(times.size(), size_t(present_probe_passes));
            for (double t : times) ASSERT_GT(t, 0.0) << "a pass the probe measured, present end to present end";
            std::nth_element(times.begin(), times.begin() + ptrdiff_t(times.size() / 2), times.end());
            const double median_ms = times[times.size() / 2];
            SDL_DisplayMode mode{};
            const int hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
            if (median_ms >= 500.0 / hz) {
                put(unjudged, "pacing " + std::string(pacing) + ": the host ran the probe's passes at a median of " +
                                  std::to_string(median_ms) + " ms, as slow as a present that waits");
                EXPECT_TRUE(app.present_pacing.paces);
                return;
            }
            EXPECT_FALSE(app.present_pacing.paces) << "the present was measured as not waiting";
            const uint64_t f0 = app.frame_count, u0 = app.picture.uploads, t0 = SDL_GetPerformanceCounter();
            // A device opened again (a busy host can make the dummy device look
            // lost) holds the game again for its start: those passes are left out.
            int passes = 0, held_passes = 0;
            uint64_t held_uploads = 0;
            while (app.frame_count < f0 + 20 && passes + held_passes < 4000) {
                const bool held = may_hold();
                const uint64_t before = app.picture.uploads;
                run.pass();
                if (held || may_hold()) {
                    held_passes++;
                    held_uploads += app.picture.uploads - before;
                } else {
                    passes++;
                }
            }
            const double elapsed_ms = double(SDL_GetPerformanceCounter() - t0) * 1000.0 / double(app.counter_frequency);
            const uint64_t frames = app.frame_count - f0;
            ASSERT_GE(frames, 20u);
            EXPECT_LE(passes, int(2 * frames + 5)) << "passes that sleep to the frame time, pacing " << pacing;
            EXPECT_LE(app.picture.uploads - u0 - held_uploads, frames) << "a picture is uploaded only after a frame ran";
            EXPECT_LE(double(frames), elapsed_ms / app.frame_period_ms + 5) << "never faster than the game's rate";
            EXPECT_EQ(run.finish(), 0);
        });
    }
    if (std::filesystem::exists(unjudged)) GTEST_SKIP() << get(unjudged);
}

TEST(main_loop, a_failed_start_writes_no_file) {
    temp_folder home("fe_loop");
    preset(home, "[display]\nwindow_scale = 2\n");
    const std::string ini = settings_dir(home) + "/settings.ini";
    harness::in_child([&] {
        // A picture larger than any texture: the picture buffers cannot be made.
        game_descriptor huge = test_game::descriptor();
        huge.width = 100000;
        app_run run;
        EXPECT_FALSE(run.start(home.path, {"--windowed"}, renderer_kind::software, &huge));
        EXPECT_EQ(run.start_code, 1);
        EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL is shut down";
        const std::string log = get(settings_dir(home) + "/frontend.log");
        EXPECT_TRUE(contains(log, "out of memory")) << log;
        EXPECT_FALSE(contains(log, "exit:")) << log;
    });
    EXPECT_EQ(get(ini), "[display]\nwindow_scale = 2\n") << "settings.ini is left as it was";
}

TEST(main_loop, a_rom_path_that_cannot_be_opened_is_not_remembered) {
    temp_folder home("fe_loop");
    test_game::write_rom(home / "stored.zip");
    fs::create_directories(home / "folder.zip");
    ASSERT_EQ(mkfifo((home / "pipe.zip").c_str(), 0600), 0);
    struct row {
        std::string path, reason;
    } rows[] = {
        {home / "missing.zip", home / "missing.zip was not found."},
        {home / "folder.zip", home / "folder.zip is a folder, not a ROM archive."},
        {home / "pipe.zip", home / "pipe.zip is not a regular file."},
    };
    for (const row& r : rows) {
        // The stored set is gone for the time of the run, so nothing else loads.
        preset(home, "[paths]\nrom = " + (home / "stored.zip") + "\n");
        fs::rename(home / "stored.zip", home / "away.zip");
        harness::in_child([&] {
            app_run run;
            ASSERT_TRUE(run.start(home.path, {"--windowed", "--rom", r.path}, renderer_kind::software,
                                  &test_game::descriptor()));
            EXPECT_FALSE(run.app->rom_ready);
            EXPECT_STREQ(run.app->status_message, r.reason.c_str());
            EXPECT_TRUE(contains(run.log(), "ROM " + r.path + " rejected: " + r.reason)) << run.log();
            run.pass();
            EXPECT_EQ(run.finish(), 0);
        });
        fs::rename(home / "away.zip", home / "stored.zip");
        EXPECT_TRUE(contains(get(settings_dir(home) + "/settings.ini"), "rom = " + (home / "stored.zip")))
            << r.path;
    }
    // A path that loads is remembered.
    harness::in_child([&] {
        app_run run;
        test_game::write_rom(home / "good.zip");
        ASSERT_TRUE(run.start(home.path, {"--windowed", "--rom", home / "good.zip"}, renderer_kind::software,
                              &test_game::descriptor()));
        EXPECT_TRUE(run.app->rom_ready);
        EXPECT_EQ(run.finish(), 0);
    });
    EXPECT_TRUE(contains(get(settings_dir(home) + "/settings.ini"), "rom = " + (home / "good.zip")));
}

TEST(main_loop, what_cannot_be_written_at_exit_is_said_and_the_run_still_ends_with_0) {
    temp_folder home("fe_loop");
    harness::in_child([&] {
        app_run run;
        start_with_rom(run, home, {"--no-menu"});
        frontend_app& app = *run.app;
        ASSERT_TRUE(app.running);
        ASSERT_EQ(app.settings.autosave_exit, 1);
        // A file where the states folder was, a folder where settings.ini
        // was: neither the autosave nor settings.ini can be written.
        fs::remove_all(app.paths.states_dir);
        put(app.paths.states_dir, "in the way");
        fs::remove(app.paths.settings_file);
        fs::create_directories(std::string(app.paths.settings_file) + "/in_the_way");
        run.quit();
        run.pass();
        EXPECT_TRUE(app.quit);
        EXPECT_EQ(run.finish(), 0) << "a normal end, whatever could not be written";
        const std::string log = get(settings_dir(home) + "/frontend.log");
        EXPECT_TRUE(contains(log, "exit: the game could not be autosaved")) << log;
        EXPECT_TRUE(contains(log, "exit: the settings could not be saved to " + settings_dir(home) + "/settings.ini"))
            << log;
    });
    // Everything writable: exit code 0.
    harness::in_child([&] {
        temp_folder fine("fe_loop");
        app_run run;
        start_with_rom(run, fine, {"--no-menu"});
        run.quit();
        run.pass();
        EXPECT_EQ(run.finish(), 0);
        EXPECT_TRUE(fs::exists(settings_dir(fine) + "/states"));
    });
}

namespace {

// Puts the cursor of the page on top on a row, lets the list scroll to it
// and presses Return.
void choose_row(app_run& run, int row) {
    run.app->menu.cursor[run.top()] = row;
    run.pass();
    run.press(key_return);
}

// Opens the Pause page over the running game.
void pause_menu(app_run& run) {
    ASSERT_TRUE(run.app->running);
    ASSERT_FALSE(run.app->menu_open);
    run.press(key_escape);
    ASSERT_TRUE(run.shown(PAGE_PAUSE));
}

void run_frames(app_run& run, uint64_t n) {
    const uint64_t at = run.app->frame_count;
    ASSERT_TRUE(run.wait_for([&] { return run.app->frame_count >= at + n; }));
}

}  // namespace

TEST(main_loop, every_confirmation_of_the_pages_runs_its_action) {
    temp_folder home("fe_loop");
    harness::in_child([&] {
        app_run run;
        start_with_rom(run, home, {"--no-menu"});
        frontend_app& app = *run.app;
        char slot1[fe_path_max], autosave[fe_path_max];
        ASSERT_TRUE(slot_path(app.paths.states_dir, app.game, 1, slot1, sizeof slot1));
        ASSERT_TRUE(slot_path(app.paths.states_dir, app.game, 0, autosave, sizeof autosave));
        run_frames(run, 5);

        // Pause, Save State, slot 1 (empty): saved at once, back in the game.
        pause_menu(run);
        choose_row(run, 2);
        ASSERT_TRUE(run.shown(PAGE_SAVE_STATE));
        run.pass();
        choose_row(run, 0);
        EXPECT_TRUE(fs::exists(slot1));
        EXPECT_FALSE(app.menu_open);
        const uint32_t saved_frames = test_game::machine.frames;

        // CONFIRM_SAVE_SLOT: slot 1 again asks; "No" keeps the file, "Yes" writes it.
        run_frames(run, 5);
        pause_menu(run);
        choose_row(run, 2);
        run.pass();
        choose_row(run, 0);
        ASSERT_EQ(run.top(), PAGE_CONFIRM);
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_SAVE_SLOT);
        run.press(key_return);  // "No" is selected first
        EXPECT_TRUE(run.shown(PAGE_SAVE_STATE));
        choose_row(run, 0);
        answer_yes(run);
        EXPECT_FALSE(app.menu_open) << "saved from the Pause page: back to the game";
        EXPECT_EQ(app.current_slot, 1);

        // CONFIRM_LOAD_SLOT from the Load State page.
        run_frames(run, 5);
        pause_menu(run);
        choose_row(run, 3);
        ASSERT_TRUE(run.shown(PAGE_LOAD_STATE));
        run.pass();
        choose_row(run, 1);  // slot 1 (row 0 is the autosave)
        ASSERT_EQ(run.top(), PAGE_CONFIRM);
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_LOAD_SLOT);
        // The question names the slot without the current slot's mark of its row.
        EXPECT_STREQ(app.menu.dialog.message, "Load Slot 1? Unsaved progress will be lost.");
        answer_yes(run);
        EXPECT_FALSE(app.menu_open);
        EXPECT_TRUE(toast_is(run, "Loaded slot 1")) << app.menu.toast.text;
        EXPECT_GT(test_game::machine.frames, saved_frames) << "slot 1 holds the second save";

        // CONFIRM_RESTART from the Pause page.
        const int resets = test_game::machine.resets;
        pause_menu(run);
        choose_row(run, 1);
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_RESTART);
        answer_yes(run);
        EXPECT_EQ(test_game::machine.resets, resets + 1);
        EXPECT_EQ(app.frame_count, 0u);
        EXPECT_FALSE(app.menu_open);

        // CONFIRM_DEFAULT_CONTROLS from the Controls page.
        pause_menu(run);
        app.bindings[0].key = 4;
        app.settings.deadzone = 55;
        choose_row(run, 6);
        ASSERT_TRUE(run.shown(PAGE_CONTROLS));
        choose_row(run, 4 + 27);  // after the 27 inputs
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_DEFAULT_CONTROLS);
        answer_yes(run);
        EXPECT_EQ(app.bindings[0].key, 82);
        EXPECT_EQ(app.settings.deadzone, 30);
        EXPECT_TRUE(toast_is(run, "Default controls restored"));
        EXPECT_TRUE(run.shown(PAGE_CONTROLS));
        run.press(key_escape);
        run.press(key_escape);
        ASSERT_FALSE(app.menu_open);

        // CONFIRM_PLAY_MOVIE: record a few frames, stop, play the latest.
        pause_menu(run);
        choose_row(run, 8);
        ASSERT_TRUE(run.shown(PAGE_EXTRAS));
        choose_row(run, 5);  // Record Input Movie
        EXPECT_FALSE(app.menu_open);
        EXPECT_TRUE(contains(app.movie.status, "REC movie-")) << app.movie.status;
        run_frames(run, 6);
        pause_menu(run);
        choose_row(run, 8);
        choose_row(run, 5);  // Stop Recording
        EXPECT_TRUE(toast_is(run, "Recording saved"));
        choose_row(run, 6);  // Play Latest Movie
        ASSERT_EQ(run.top(), PAGE_CONFIRM);
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_PLAY_MOVIE);
        answer_yes(run);
        EXPECT_FALSE(app.menu_open);
        EXPECT_TRUE(contains(app.movie.status, "PLAY movie-")) << app.movie.status;
        run_frames(run, 10);
        EXPECT_FALSE(movie_playing(&app.movie)) << "the recorded words ran out";

        // CONFIRM_DELETE_SLOT on the Load State page.
        pause_menu(run);
        choose_row(run, 3);
        run.pass();
        app.menu.cursor[PAGE_LOAD_STATE] = 1;
        run.press(76);  // Delete
        ASSERT_EQ(run.top(), PAGE_CONFIRM);
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_DELETE_SLOT);
        EXPECT_STREQ(app.menu.dialog.message, "Delete slot 1?");
        answer_yes(run);
        EXPECT_FALSE(fs::exists(slot1));
        run.pass();
        EXPECT_EQ(app.slots[1].present, 0);
        run.press(key_escape);
        run.press(key_escape);

        // CONFIRM_NEW_GAME from the main menu while the game runs.
        ASSERT_FALSE(app.menu_open);
        pause_menu(run);
        choose_row(run, 9);  // Return to Main Menu
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_MAIN_MENU);
        run.press(key_escape);  // back out of the question
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        menu_set_only(app.menu, PAGE_MAIN);
        run.pass();
        choose_row(run, 1);  // Start New Game
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_NEW_GAME);
        const int resets2 = test_game::machine.resets;
        answer_yes(run);
        EXPECT_EQ(test_game::machine.resets, resets2 + 1);
        EXPECT_FALSE(app.menu_open);

        // CONFIRM_MAIN_MENU: the game ends with its autosave.
        run_frames(run, 3);
        pause_menu(run);
        choose_row(run, 9);
        answer_yes(run);
        EXPECT_FALSE(app.running);
        EXPECT_TRUE(run.shown(PAGE_MAIN));
        EXPECT_EQ(app.menu.depth, 1);
        EXPECT_TRUE(fs::exists(autosave));
        fs::remove(autosave);

        // CONFIRM_EXIT: Continue from the autosave is gone, so start, then exit.
        choose_row(run, 0);  // Start Game
        ASSERT_TRUE(app.running);
        run_frames(run, 3);
        pause_menu(run);
        choose_row(run, 10);
        EXPECT_EQ(app.menu.dialog.action, CONFIRM_EXIT);
        EXPECT_STREQ(app.menu.dialog.message, "Exit to the desktop? The game will be autosaved.");
        answer_yes(run);
        EXPECT_TRUE(app.quit);
        EXPECT_TRUE(fs::exists(autosave));
        EXPECT_EQ(run.finish(), 0);
    });
}

TEST(main_loop, losing_the_focus_pauses_and_controllers_coming_and_going_are_told) {
    temp_folder home("fe_loop");
    harness::in_child([&] {
        app_run run;
        start_with_rom(run, home, {"--no-menu"});
        frontend_app& app = *run.app;
        run_frames(run, 2);
        SDL_Event ev{};
        ev.type = SDL_CONTROLLERDEVICEADDED;
        app_run::push(ev);
        run.pass();
        EXPECT_TRUE(toast_is(run, "Controller connected"));
        ev.type = SDL_CONTROLLERDEVICEREMOVED;
        app_run::push(ev);
        run.pass();
        EXPECT_TRUE(toast_is(run, "Controller disconnected"));
        EXPECT_FALSE(app.menu_open);
        run.window_event(SDL_WINDOWEVENT_FOCUS_LOST);
        run.pass();
        EXPECT_TRUE(run.shown(PAGE_PAUSE)) << "pause_on_focus_loss is on by default";
        run.press(key_escape);
        ASSERT_FALSE(app.menu_open);
        app.settings.pause_on_focus_loss = 0;
        run.window_event(SDL_WINDOWEVENT_FOCUS_LOST);
        run.pass();
        EXPECT_FALSE(app.menu_open);
        EXPECT_EQ(run.finish(), 0);
    });
}
