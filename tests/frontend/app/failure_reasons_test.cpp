// A save or a screenshot that cannot be written says which file and why, in
// the toast and in what the smallest window draws of it: the system's reason
// stays whole at the end, and a long path loses its middle, never its file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "frontend/platform/notice.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/other_user.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/read_only_folder.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_f5 = 62, key_f12 = 69;

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string without_spaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The toast's drawn lines of the frame (it wraps in a small window), from the
// one that starts so, joined without the spaces where they break.
std::string drawn_starting(const harness::frame_capture& f, const std::string& start) {
    std::string joined;
    for (size_t i = 0, k = 0; i < f.records.size(); i++) {
        if (f.records[i].kind != draw_record::text_box) continue;
        const std::string& t = f.texts[k++];
        if (f.records[i].colour != 0xFFF6F2F0u || (joined.empty() && t.rfind(start, 0) != 0)) continue;
        joined += t;
    }
    return without_spaces(joined);
}

}  // namespace

TEST(failure_reasons, a_save_and_a_screenshot_in_a_read_only_folder_say_the_file_and_the_reason) {
    temp_folder home("fe_why");
    // A long data folder, as deep per-user folders are.
    const std::string deep = home / "a-rather-long-folder-name-for-a-home/with/several/levels/of/folders/below/it";
    fs::create_directories(deep);
    const std::string data = program_runner::data_dir(deep);
    fs::create_directories(data + "/states");
    fs::create_directories(data + "/screenshots");
    if (!read_only_folder::possible(data)) GTEST_SKIP() << "no read-only folder can be made here";
    const std::string set = program_runner::idle_set();
    harness::in_child([&] {
        ASSERT_TRUE(read_only_folder::make(data));
        harness::app_run run;
        ASSERT_TRUE(run.start(deep, {"--rom", set, "--no-menu", "--window", "320x240"}, harness::renderer_kind::opengl));
        ASSERT_TRUE(run.app->running);
        // Read-only by mount, or without write permission where mounts are refused.
        const std::string reasons[] = {": Read-only file system", ": Permission denied"};
        struct row {
            int key;
            const char* starts;
            const char* file_end;
        } rows[] = {{key_f5, "Save failed: cannot write ", ".fest"}, {key_f12, "Screenshot failed: ", ".png"}};
        for (const row& r : rows) {
            run.press(r.key);
            const std::string toast = run.app->menu.toast.text;
            EXPECT_EQ(toast.rfind(r.starts, 0), 0u) << toast;
            EXPECT_TRUE(ends_with(toast, reasons[0]) || ends_with(toast, reasons[1])) << toast;
            const std::string reason = ends_with(toast, reasons[0]) ? reasons[0] : reasons[1];
            EXPECT_TRUE(ends_with(toast.substr(0, toast.size() - reason.size()), r.file_end)) << toast;
            EXPECT_LE(toast.size(), 159u);
            run.app->menu.toast.expires_at = UINT64_MAX;
            const harness::frame_capture f = harness::capture_pass(run);
            const std::string drawn = drawn_starting(f, std::string(r.starts).substr(0, 10));
            ASSERT_FALSE(drawn.empty()) << toast;
            EXPECT_TRUE(ends_with(drawn, without_spaces(r.file_end + reason))) << "the end stays on screen: " << drawn;
        }
        run.finish();
    });
    EXPECT_TRUE(read_only_folder::restore(data)) << "the clean-up can remove the folder";
}

TEST(failure_reasons, the_failure_text_elides_the_middle_of_the_path_and_keeps_the_reason) {
    const std::string long_path = "/home/someone/" + std::string(300, 'd') + "/states/vashmere-FE8BF1E8/slot01.fest";
    struct row {
        std::string path;
        int error;
        std::string expected_end;
    } rows[] = {
        {"/data/states/slot01.fest", 30, "/data/states/slot01.fest: Read-only file system"},
        {long_path, 13, "/vashmere-FE8BF1E8/slot01.fest: Permission denied"},
        {long_path, 28, "slot01.fest: No space left on device"},
    };
    for (const row& r : rows) {
        char text[160];
        file_failure_text("Save failed: cannot write", r.path.c_str(), r.error, sizeof text - 1, text, sizeof text);
        const std::string t = text;
        EXPECT_EQ(t.rfind("Save failed: cannot write /", 0), 0u) << t;
        EXPECT_TRUE(ends_with(t, r.expected_end)) << t;
        EXPECT_LE(t.size(), 159u) << t;
        if (r.path.size() > 159) {
            EXPECT_NE(t.find("..."), std::string::npos) << t;
        } else {
            EXPECT_EQ(t, "Save failed: cannot write " + r.expected_end);
        }
    }
}

// A notice of something that could not be opened names it and gives the
// system's reason: --state given a folder, the ROM browser at a folder the
// user may not list, the latest movie when it may not be read.
TEST(failure_reasons, what_cannot_be_opened_is_named_with_the_system_s_reason) {
    enum class what { state_folder, browser_folder, movie };
    struct row {
        const char* name;
        what kind;
    } rows[] = {
        {"--state given a folder", what::state_folder},
        {"the ROM browser at a folder that may not be listed", what::browser_folder},
        {"a movie that may not be read", what::movie},
    };
    const std::string set = program_runner::idle_set();
    for (const row& r : rows) {
        temp_folder root("fe_why_open");
        const std::string home = root / "home";
        const std::string data = program_runner::data_dir(home);
        fs::create_directories(data + "/movies");
        const std::string locked = root / "locked";
        fs::create_directories(locked);
        // The set in the case's own folder: a child that becomes another user
        // may not reach the build folder's.
        const std::string rom = other_user::give(root.path, set, "set.zip");
        const std::string movie = data + "/movies/movie-20240101-000000.femv";
        put(movie, "FEMOVIE1");
        if (r.kind == what::browser_folder) put(data + "/settings.ini", "[paths]\nbrowse_dir = " + locked + "\n");
        std::vector<std::string> kept;
        if (r.kind == what::browser_folder) kept = {locked};
        if (r.kind == what::movie) kept = {movie};
        if (!kept.empty()) other_user::prepare(root.path, kept);
        harness::in_child([&] {
            if (!kept.empty()) other_user::become();
            harness::app_run run;
            std::vector<std::string> args = {"--rom", rom};
            if (r.kind == what::state_folder) args.insert(args.end(), {"--state", locked});
            ASSERT_TRUE(run.start(home, args, harness::renderer_kind::opengl)) << r.name;
            const std::string log = run.log();
            std::string said;
            if (r.kind == what::state_folder) {
                ASSERT_TRUE(run.shown(PAGE_ERROR)) << r.name;
                said = run.app->menu.error_box.text;
                EXPECT_NE(said.find("cannot read file (Is a directory)"), std::string::npos) << said;
                EXPECT_TRUE(harness::contains(log, "--state " + locked + " rejected: cannot read file (Is a directory)"))
                    << log;
                const harness::frame_capture f = harness::capture_pass(run);
                EXPECT_TRUE(f.has_words("cannot read file (Is a directory)")) << "in the box";
            } else {
                if (r.kind == what::browser_folder) {
                    menu_push(run.app->menu, PAGE_ROM_SELECTION);
                } else {
                    menu_push(run.app->menu, PAGE_EXTRAS);
                    run.pass();
                    run.app->menu.cursor[PAGE_EXTRAS] = 6;  // Play Latest Movie, with no rewind history shown
                    run.key(SDL_SCANCODE_RETURN);
                }
                run.pass();
                said = run.app->menu.toast.text;
                const std::string start = r.kind == what::movie ? "Cannot play movie /" : "Cannot open /";
                const std::string end = r.kind == what::movie ? "movie-20240101-000000.femv: Permission denied"
                                                              : "/locked: Permission denied";
                EXPECT_EQ(said.rfind(start, 0), 0u) << r.name << ": " << said;
                EXPECT_TRUE(ends_with(said, end)) << r.name << ": " << said;
                EXPECT_TRUE(harness::contains(run.log(), said)) << r.name << ": logged";
                run.app->menu.toast.expires_at = UINT64_MAX;
                const harness::frame_capture f = harness::capture_pass(run);
                // The toast wraps by words, so its first line may end before the path.
                EXPECT_FALSE(drawn_starting(f, start.substr(0, start.size() - 2)).empty()) << r.name << ": on screen";
            }
            EXPECT_EQ(run.finish(), 0);
        });
        other_user::restore(kept);
    }
}
