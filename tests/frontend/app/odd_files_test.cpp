// What the program meets where it looks for a file and finds something else:
// a pipe, a link to a device, a folder. On the program's own event loop
// (OpenGL renderer, offscreen video): settings.ini or a --state file that is
// not a regular file is said to be so (not "No such device or address"),
// and left as it is; a save-state slot that is one lists as unusable with the
// reason, cannot be loaded, and is never replaced by a save without a word.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_return = 40, key_escape = 41, key_delete = 76, key_left = 80, key_down = 81, key_up = 82,
              key_f9 = 66;

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

enum class odd { pipe, device_link, folder };

const char* odd_name(odd k) { return k == odd::pipe ? "a pipe" : k == odd::device_link ? "a link to /dev/zero" : "a folder"; }

// Makes one at the path.
void make_odd(odd k, const std::string& path) {
    if (k == odd::pipe) ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else if (k == odd::device_link) fs::create_symlink("/dev/zero", path);
    else fs::create_directories(path + "/kept");
}

// Whether the path still holds what make_odd made.
// Moves the cursor of a page with the cursor keys until the row is reached
// (a page's rows are at most a few more than its slots).
void cursor_to(harness::app_run& run, int page, int row, int key) {
    for (int i = 0; i < 24 && run.shown(page) && run.app->menu.cursor[page] != row; i++) run.press(key);
    ASSERT_TRUE(run.shown(page)) << "page " << page;
    ASSERT_EQ(run.app->menu.cursor[page], row) << "page " << page;
}

bool still_odd(odd k, const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    if (k == odd::pipe) return S_ISFIFO(st.st_mode);
    if (k == odd::device_link) return S_ISLNK(st.st_mode);
    return S_ISDIR(st.st_mode) && fs::exists(path + "/kept");
}

}  // namespace

TEST(odd_files, a_settings_file_that_is_a_pipe_or_a_device_is_said_to_be_no_regular_file_and_left_alone) {
    for (odd k : {odd::pipe, odd::device_link}) {
        temp_folder home("fe_odd");
        const std::string data = program_runner::data_dir(home.path), file = data + "/settings.ini";
        fs::create_directories(data);
        make_odd(k, file);
        harness::in_child([&] {
            harness::app_run run;
            ASSERT_TRUE(run.start(home.path, {}, harness::renderer_kind::opengl, &test_game::descriptor())) << odd_name(k);
            const std::string toast = run.app->menu.toast.text;
            EXPECT_EQ(toast.rfind("Settings not read from /", 0), 0u) << toast;
            EXPECT_TRUE(ends_with(toast, ": Not a regular file. Defaults used; the file is left as it is.")) << toast;
            run.app->menu.toast.expires_at = UINT64_MAX;
            EXPECT_TRUE(harness::capture_pass(run).has_words(": Not a regular file. Defaults used;")) << odd_name(k);
            EXPECT_TRUE(harness::contains(run.log(), file + " was not read (Not a regular file)")) << run.log();
            EXPECT_FALSE(harness::contains(run.log(), "No such device")) << run.log();
            EXPECT_EQ(run.finish(), 0);
        });
        EXPECT_TRUE(still_odd(k, file)) << odd_name(k) << ": never written over";
    }
}

TEST(odd_files, a_state_file_that_is_a_pipe_or_a_device_is_said_to_be_no_regular_file) {
    for (odd k : {odd::pipe, odd::device_link}) {
        temp_folder home("fe_odd");
        test_game::write_rom(home / "vashmere.zip");
        const std::string state = home / "start.fest";
        make_odd(k, state);
        harness::in_child([&] {
            harness::app_run run;
            ASSERT_TRUE(run.start(home.path, {"--rom", home / "vashmere.zip", "--state", state},
                                  harness::renderer_kind::opengl, &test_game::descriptor()));
            ASSERT_TRUE(run.shown(PAGE_ERROR)) << odd_name(k);
            EXPECT_STREQ(run.app->menu.error_box.title, "Cannot load state");
            EXPECT_STREQ(run.app->menu.error_box.text,
                         "start.fest could not be loaded:\ncannot read file (Not a regular file)");
            EXPECT_TRUE(harness::capture_pass(run).has_text_containing("Not a regular file")) << odd_name(k);
            EXPECT_TRUE(harness::contains(run.log(), "--state " + state + " rejected: cannot read file (Not a regular file)"))
                << run.log();
            EXPECT_EQ(run.finish(), 0);
        });
    }
}

// Slot 3 a pipe, slot 4 a folder, slot 6 a link to /dev/zero.
TEST(odd_files, a_slot_that_is_no_regular_file_is_unusable_with_its_reason_and_never_replaced_unasked) {
    temp_folder home("fe_odd");
    test_game::write_rom(home / "vashmere.zip");
    const std::string data = program_runner::data_dir(home.path);
    const std::string slots = data + "/states/vashmere-7E57AB1E";
    fs::create_directories(slots);
    struct slot_case {
        int slot;
        odd kind;
        const char* reason;
    } cases[] = {{3, odd::pipe, "Not a regular file"}, {4, odd::folder, "Is a directory"},
                 {6, odd::device_link, "Not a regular file"}};
    auto slot_file = [&](int slot) { return slots + "/slot0" + std::to_string(slot) + ".fest"; };
    for (const slot_case& c : cases) make_odd(c.kind, slot_file(c.slot));
    put(data + "/settings.ini", "[ui]\nslot = 3\n");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", home / "vashmere.zip", "--no-menu"}, harness::renderer_kind::opengl,
                              &test_game::descriptor()));
        ASSERT_TRUE(run.app->running);
        // Quick load of the current slot, a pipe: the box says why, the game goes on.
        run.press(key_f9);
        ASSERT_TRUE(run.shown(PAGE_ERROR));
        EXPECT_STREQ(run.app->menu.error_box.text,
                     "Slot 3 could not be loaded:\nslot03.fest cannot be read: Not a regular file\n\nThe running game "
                     "was not changed.");
        run.press(key_return);
        EXPECT_FALSE(run.app->menu_open);

        // Load State lists each as unusable, and the selected row's help says why.
        run.press(key_escape);
        menu_push(run.app->menu, PAGE_LOAD_STATE);
        run.pass();
        for (const slot_case& c : cases) {
            ASSERT_TRUE(run.shown(PAGE_LOAD_STATE));
            cursor_to(run, PAGE_LOAD_STATE, c.slot, key_down);
            const harness::frame_capture f = harness::capture_pass(run);
            const std::string label = "Slot " + std::to_string(c.slot) + (c.slot == 3 ? "  *" : "");
            EXPECT_EQ(f.text_after(label), "Unusable") << label;
            EXPECT_STREQ(run.app->menu.help_text, (std::string("cannot be read: ") + c.reason).c_str()) << label;
            EXPECT_TRUE(f.has_text(std::string("cannot be read: ") + c.reason)) << label;
            EXPECT_EQ(f.text_after("Slot 5"), "Empty");
        }
        // Delete on the folder's row, "Yes": it cannot be removed, and that is said.
        cursor_to(run, PAGE_LOAD_STATE, 4, key_up);
        run.press(key_delete);
        ASSERT_TRUE(run.shown(PAGE_CONFIRM));
        EXPECT_STREQ(run.app->menu.dialog.message, "Delete slot 4?");
        run.press(key_left);
        run.press(key_return);
        EXPECT_EQ(std::string(run.app->menu.toast.text), "Cannot delete " + slot_file(4) + ": Is a directory");
        EXPECT_TRUE(still_odd(odd::folder, slot_file(4)));
        menu_pop(run.app->menu);

        // Save State: each is refused with the reason, asked nothing, left as it is.
        menu_push(run.app->menu, PAGE_SAVE_STATE);
        run.pass();
        for (const slot_case& c : cases) {
            cursor_to(run, PAGE_SAVE_STATE, c.slot - 1, key_down);
            run.press(key_return);
            EXPECT_TRUE(run.shown(PAGE_SAVE_STATE)) << c.slot << ": no question, and the list stays for another slot";
            EXPECT_EQ(std::string(run.app->menu.toast.text),
                      "Save failed: cannot write " + slot_file(c.slot) + ": " + c.reason);
            EXPECT_TRUE(still_odd(c.kind, slot_file(c.slot))) << c.slot;
            EXPECT_EQ(run.app->current_slot, 3);
        }
        // An empty slot saves as ever, and the game goes on.
        cursor_to(run, PAGE_SAVE_STATE, 5 - 1, key_down);
        run.press(key_return);
        EXPECT_EQ(std::string(run.app->menu.toast.text), "Saved to slot 5");
        EXPECT_EQ(run.app->current_slot, 5);
        EXPECT_FALSE(run.app->menu_open);
        EXPECT_EQ(run.finish(), 0);
    });
    for (const slot_case& c : cases) EXPECT_TRUE(still_odd(c.kind, slot_file(c.slot))) << c.slot;
    EXPECT_TRUE(fs::is_regular_file(slot_file(5)));
}
