// On a video driver that shows nothing (offscreen), a present reaches no display
// and waits for none: the program waits itself until each frame is drawn, so that
// the GL driver holds no queue of frames that grows with the run (and that the
// end of the program would draw, frame after frame, before the renderer goes).
// Watched through the GL driver's own threads (Mesa's llvmpipe draws in threads
// named llvmpipe-N): after frames presented one behind another as fast as the
// program composes them, in the largest window, a read of one pixel (which waits
// until everything presented is drawn) leaves those threads nothing to draw.
// Judged by the CPU time those threads spend, the work they do, never by how
// long anything took.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_escape = 41;

// The ids of this process's threads whose name begins so.
std::vector<std::string> threads_named(const std::string& start) {
    std::vector<std::string> out;
    DIR* d = opendir("/proc/self/task");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string id = e->d_name;
        if (id == "." || id == "..") continue;
        if (get("/proc/self/task/" + id + "/comm").rfind(start, 0) == 0) out.push_back(id);
    }
    closedir(d);
    return out;
}

// The CPU time the threads have spent so far, in nanoseconds (the first field
// of their schedstat); false when one cannot be read.
bool cpu_ns(const std::vector<std::string>& ids, uint64_t* total) {
    *total = 0;
    for (const std::string& id : ids) {
        const std::string s = get("/proc/self/task/" + id + "/schedstat");
        if (s.empty()) return false;
        *total += std::stoull(s);
    }
    return true;
}

// Waits until everything presented so far is drawn.
void read_one_pixel(SDL_Renderer* r) {
    const SDL_Rect one{0, 0, 1, 1};
    uint32_t pixel = 0;
    ASSERT_EQ(SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel), 0) << SDL_GetError();
}

}  // namespace

TEST(unseen_present, each_frame_is_drawn_before_the_next_is_made) {
    temp_folder home("fe_unseen");
    const std::string rom = home / "set.zip";
    test_game::write_rom(rom);
    fs::create_directories(program_runner::data_dir(home.path));
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", rom, "--no-menu", "--window", "2389x1792"},
                              harness::renderer_kind::opengl, &test_game::descriptor()));
        // The Paused page over the game: the picture, the panel and the list.
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        run.pass(3);
        ASSERT_NO_FATAL_FAILURE(read_one_pixel(run.app->renderer));
        const std::vector<std::string> drawing = threads_named("llvmpipe");
        uint64_t before = 0, after = 0;
        if (drawing.empty() || !cpu_ns(drawing, &before))
            GTEST_SKIP() << "the GL driver has no drawing threads of its own to watch here (not Mesa's llvmpipe)";
        // What one frame takes them: a present, then a read that waits for it.
        present_frame(*run.app);
        ASSERT_NO_FATAL_FAILURE(read_one_pixel(run.app->renderer));
        ASSERT_TRUE(cpu_ns(drawing, &after));
        const uint64_t one_frame = after - before;
        ASSERT_GT(one_frame, 0u) << "the GL driver's threads drew nothing of a frame";
        // Frames one behind another, faster than a CPU draws them in this window.
        constexpr int frames = 30;
        for (int i = 0; i < frames; i++) present_frame(*run.app);
        ASSERT_TRUE(cpu_ns(drawing, &before));
        ASSERT_NO_FATAL_FAILURE(read_one_pixel(run.app->renderer));
        ASSERT_TRUE(cpu_ns(drawing, &after));
        EXPECT_LT(after - before, one_frame / 2)
            << "after " << frames << " presents the GL driver still had " << (after - before) / 1000
            << " us of drawing to do (one frame: " << one_frame / 1000 << " us): the presents did not wait for it";
        EXPECT_EQ(run.finish(), 0);
    });
}
