// The ROM browser's ".. (parent folder)" row at the top of the file system:
// from a folder right under the root it opens the root itself (listed, named
// "/" and remembered so), and from the root, which has no parent, it shows
// the list of locations. The program's main loop on SDL events (OpenGL
// renderer on the offscreen driver).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/platform/files.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_return = 40;

}  // namespace

TEST(rom_browser_root, the_parent_of_a_folder_under_the_root_is_the_root_and_the_root_s_are_the_locations) {
    temp_folder home("fe_root");
    // A folder right under the root, as the system names it (not a link):
    // the first step of this test's own folder.
    const fs::path real = fs::canonical(home.path);
    ASSERT_GE(std::distance(real.begin(), real.end()), 2) << real;
    const std::string top = "/" + std::next(real.begin())->string();
    ASSERT_TRUE(fs::is_directory(top)) << top;
    const std::string data = program_runner::data_dir(home.path);
    fs::create_directories(data);
    put(data + "/settings.ini", "[paths]\nbrowse_dir = " + top + "\n");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {}, harness::renderer_kind::opengl));
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        menu_push(run.app->menu, PAGE_ROM_SELECTION);
        harness::frame_capture f = harness::capture_pass(run);
        ASSERT_EQ(std::string(run.app->browse_dir), top);
        ASSERT_TRUE(f.has_text(".. (parent folder)"));

        // Up from it: the root, as a folder of its own.
        run.app->menu.cursor[PAGE_ROM_SELECTION] = 0;
        run.press(key_return);
        f = harness::capture_pass(run);
        EXPECT_EQ(std::string(run.app->browse_dir), "/") << "the parent of " << top;
        EXPECT_TRUE(f.has_text("/")) << "the page names the root: " << ::testing::PrintToString(f.texts);
        EXPECT_TRUE(f.has_text(".. (parent folder)")) << ::testing::PrintToString(f.texts);
        EXPECT_FALSE(f.has_text("Drives and locations")) << "the root is a folder, not the locations";
        bool lists_top = false;
        for (int i = 0; i < run.app->browser_count; i++)
            lists_top |= run.app->browser_entries[i].is_dir && top.substr(1) == run.app->browser_entries[i].name;
        EXPECT_TRUE(lists_top) << "the root's listing holds " << top;

        // Up from the root: no parent, the locations.
        run.app->menu.cursor[PAGE_ROM_SELECTION] = 0;
        run.press(key_return);
        f = harness::capture_pass(run);
        EXPECT_TRUE(f.has_text("Drives and locations")) << ::testing::PrintToString(f.texts);
        EXPECT_TRUE(f.has_text("(locations)")) << ::testing::PrintToString(f.texts);
        EXPECT_EQ(run.finish(), 0);
    });
    EXPECT_TRUE(harness::contains(get(data + "/settings.ini"), "browse_dir = /\n")) << get(data + "/settings.ini");
}
