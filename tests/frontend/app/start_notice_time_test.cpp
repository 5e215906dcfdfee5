// The time each notice of the start is seen: its two seconds begin with the
// first frame presented that shows it, never while the start is under way nor
// while a slow present (the first one, at a large size with no window manager,
// on a busy core) keeps the frame off the screen; a notice a key's toast
// covers is seen again after it (one the queue brought on in its turn, the
// data folder's), but one whose two seconds were over never comes back. The
// program runs pass by pass in a child (the OpenGL renderer on the offscreen
// driver); the two seconds stand in: a toast shown ends when the test ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/other_user.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_f7 = 64;

bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The first words of a toast: it wraps in a small window, and where depends on
// the names in it.
std::string first_words(const std::string& toast) {
    size_t at = 0;
    for (int i = 0; i < 3 && at != std::string::npos; i++) at = toast.find(' ', at + 1);
    return toast.substr(0, at);
}

}  // namespace

// settings.ini's notice (said early in the start) and two of the command line
// (said at its end): after the start, however late the first frame comes, the
// one shown is still to be seen whole; each is then seen for two seconds from
// the slow present of the frame that first shows it.
TEST(start_notice_time, each_notice_is_seen_two_seconds_from_the_first_frame_that_shows_it_however_slow_its_present) {
    temp_folder home("fe_time");
    const std::string data = program_runner::data_dir(home.path);
    fs::create_directories(data);
    put(data + "/settings.ini", "[display]\nscanlines: 40\n");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--frobnicate", "--rotate", "7"}, harness::renderer_kind::opengl));
        const Uint64 f = SDL_GetPerformanceFrequency(), started = SDL_GetPerformanceCounter();
        const toast_state& t = run.app->menu.toast;
        ASSERT_TRUE(starts_with(t.text, "settings.ini: 1 lines could not be read")) << t.text;
        // No time of it ran while the start was under way, nor runs before a frame shows it.
        EXPECT_TRUE(toast_visible(t, started + 3600 * f)) << "an hour after the start, no frame yet: still to be seen";
        std::vector<std::string> shown;
        for (int i = 0; i < 6; i++) {
            const harness::frame_capture frame = harness::capture_pass(run, 300);
            const Uint64 after = SDL_GetPerformanceCounter();
            if (!toast_visible(t, 0)) break;
            shown.push_back(t.text);
            EXPECT_TRUE(frame.has_words(first_words(t.text))) << t.text;
            EXPECT_GE(t.expires_at, frame.on_screen_from + 2 * f)
                << t.text << ": its two seconds began before its frame reached the screen";
            EXPECT_LE(t.expires_at, after + 2 * f) << t.text << ": shown longer than two seconds";
            run.app->menu.toast.expires_at = 0;  // its two seconds are over
        }
        ASSERT_EQ(shown.size(), 3u) << ::testing::PrintToString(shown);
        EXPECT_EQ(shown[1], "ignoring unknown option: --frobnicate");
        EXPECT_TRUE(starts_with(shown[2], "--rotate 7 is outside 0-3")) << shown[2];
        EXPECT_EQ(run.finish(), 0);
    });
}

namespace {

// The start's toasts as a game started at once shows them, each drawn in the
// pass that first shows it and then ended (the stand-in for its two seconds),
// with the slot key pressed while the toast numbered `at` (from 1) is shown,
// or, with `after_its_end`, once that one's two seconds are over and before a
// pass has brought on the next.
std::vector<std::string> shown_with_a_key(harness::app_run& run, size_t at, bool after_its_end) {
    std::vector<std::string> shown;
    toast_state& t = run.app->menu.toast;
    for (int i = 0; i < 10; i++) {
        const harness::frame_capture frame = harness::capture_pass(run);
        if (!toast_visible(t, 0)) break;
        shown.push_back(t.text);
        EXPECT_TRUE(frame.has_words(first_words(t.text))) << t.text << " is not drawn";
        if (shown.size() == at) {
            // Still shown when the key comes, however slow the host; or over.
            t.expires_at = after_its_end ? 0 : toast_not_yet_seen - 1;
            run.key(key_f7);  // handled by the next pass, before a frame brings on a toast
        } else {
            t.expires_at = 0;
        }
    }
    return shown;
}

struct covered_case {
    const char* what;
    std::vector<std::string> args;  // after --rom SET --no-menu
    bool data_written;              // the data folder may be written
    size_t at;
    bool after_its_end;
    std::vector<std::string> seen;  // the start of each toast seen, in order
};

void run_covered_case(const covered_case& c) {
    temp_folder root("fe_time");
    const std::string home = root / "home", data = program_runner::data_dir(home);
    fs::create_directories(data);
    const std::string set = other_user::give(root.path, program_runner::idle_set(), "set.zip");
    std::vector<other_user::kept_path> kept;
    if (!c.data_written) kept.push_back({data, other_user::refusal::not_written});
    other_user::prepare(root.path, kept);
    harness::in_child([&] {
        other_user::become();
        std::vector<std::string> args = {"--rom", set, "--no-menu"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        harness::app_run run;
        ASSERT_TRUE(run.start(home, args, harness::renderer_kind::opengl)) << c.what;
        ASSERT_TRUE(run.app->running) << c.what;
        const std::vector<std::string> shown = shown_with_a_key(run, c.at, c.after_its_end);
        bool same = shown.size() == c.seen.size();
        for (size_t i = 0; same && i < shown.size(); i++) same = starts_with(shown[i], c.seen[i]);
        EXPECT_TRUE(same) << c.what << ": " << ::testing::PrintToString(shown);
        EXPECT_EQ(run.finish(), 0) << c.what;
    });
    other_user::restore(kept);
}

const char frobnicate[] = "ignoring unknown option: --frobnicate", rotate[] = "--rotate 7 is outside 0-3",
           data_folder[] = "The data folder /", settings_not_saved[] = "Settings not saved to /", slot[] = "Slot 2";

}  // namespace

// A notice the queue brought on in its turn, and the data folder's (put first,
// over the others), are kept: a key's toast over one is shown at once, and the
// notice it covered again after it, whole, and then the rest.
TEST(start_notice_time, a_notice_the_queue_brought_on_or_the_data_folder_s_comes_back_after_a_key_s_toast_over_it) {
    const covered_case cases[] = {
        {"a notice the queue brought on", {"--frobnicate", "--rotate", "7"}, true, 2, false,
         {frobnicate, rotate, slot, rotate}},
        // (The settings the loaded set is written to are not saved there either.)
        {"the data folder's notice", {"--frobnicate"}, false, 1, false,
         {data_folder, slot, data_folder, settings_not_saved, frobnicate}},
    };
    for (const covered_case& c : cases) run_covered_case(c);
}

// A kept notice whose two seconds are over is done with: a key's toast that
// comes before a frame has brought on the next one does not bring it back.
TEST(start_notice_time, a_notice_whose_two_seconds_are_over_never_comes_back) {
    const covered_case cases[] = {
        {"the first notice, over before the next is brought on", {"--frobnicate", "--rotate", "7"}, true, 1, true,
         {frobnicate, slot, rotate}},
        {"a notice the queue brought on, over", {"--frobnicate", "--rotate", "7"}, true, 2, true,
         {frobnicate, rotate, slot}},
    };
    for (const covered_case& c : cases) run_covered_case(c);
}
