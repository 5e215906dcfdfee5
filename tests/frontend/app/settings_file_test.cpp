// settings.ini as a user may leave it: a file the program may not read, one
// over the size limit, one with an empty or a broken header, a folder of that
// name; and writes that fail (a read-only data folder, a full disk). The
// program runs pass by pass in a child (the OpenGL renderer on the offscreen
// driver): it says once what it found, on screen and in the log, with the
// reason, and the file's bytes stay as they were or are kept as a copy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/leftover_temporary_files.h"
#include "tests/frontend/support/other_user.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/read_only_folder.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_f11 = 68;

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The toast of the start, drawn in the first frame whatever the host's pace.
harness::frame_capture first_frame_with_the_toast(harness::app_run& run) {
    run.app->menu.toast.expires_at = UINT64_MAX;
    return harness::capture_pass(run);
}

// Whether a frame draws the toast: its first words start a drawn line and its
// last word ends one (a toast too long for one line goes on to a second one).
bool frame_shows_toast(const harness::frame_capture& f, const std::string& toast) {
    const size_t third_space = toast.find(' ', toast.find(' ', toast.find(' ') + 1) + 1);
    const std::string start = toast.substr(0, third_space);
    const std::string last_word = toast.substr(toast.rfind(' ') + 1);
    bool starts = false, ends = false;
    for (const std::string& t : f.texts) {
        starts |= t.rfind(start, 0) == 0;
        ends |= ends_with(t, last_word);
    }
    return starts && ends;
}

std::string lines_of(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += line;
    return out;
}

// `copy_blocked`: a folder of the user's is where the copy settings.ini.bad would go.
enum class made { file, unreadable, folder, copy_blocked };

}  // namespace

TEST(settings_file, what_the_start_finds_in_settings_ini_is_said_once_and_nothing_of_it_is_lost) {
    // 90 settings a user has set, then comments past the size limit.
    std::string settings = "[display]\nwindow_scale = 2\n[audio]\nvolume = 55\n[ui]\naccent = 2\nslot = 4\n";
    settings += lines_of("[custom]\nkey = value\n", 41);
    const std::string large = settings + lines_of("# a comment line of the user's own making\n", 30000);
    ASSERT_GT(large.size(), size_t(1) << 20);
    struct row {
        const char* what;
        made kind;
        std::string text;
        std::string toast_start, toast_end;  // of the start's toast
        std::string log_line;                // said once (with the file's path after "settings: ")
        bool rewritten;                      // the exit rewrites the file (its copy keeps the original)
        bool copied;                         // a copy "settings.ini.bad" holds the original
        int32_t window_scale, volume;        // the settings the run used
        const char* never_in_rewrite;
    } rows[] = {
        {"a file the program may not read", made::unreadable, settings, "Settings not read from ",
         ": Permission denied. Defaults used; the file is left as it is.",
         " was not read (Permission denied): the defaults are used, and the file is left as it is", false, false, 3,
         80, nullptr},
        {"a file over the size limit", made::file, large, "Settings not read from ",
         ": larger than 1 MiB. Defaults used; the file is left as it is (copy: settings.ini.bad).",
         " was not read (larger than 1 MiB): the defaults are used, and the file is left as it is; a copy is kept",
         false, true, 3, 80, nullptr},
        {"a folder named settings.ini", made::folder, "", "Settings not read from ",
         ": Is a directory. Defaults used; the file is left as it is.",
         " was not read (Is a directory): the defaults are used, and the file is left as it is", false, false, 3, 80,
         nullptr},
        {"an empty header", made::file, "[display]\nwindow_scale = 2\n[]\nwindow_scale = 4\n = novalue\n[audio]\nvolume = 55\n",
         "settings.ini: 3 lines could not be read; the file was kept as settings.ini.bad", "",
         "3 line(s) of ", true, true, 2, 55, "[]"},
        {"a header without its ]", made::file, "[display]\nwindow_scale = 2\n[audio\nvolume = 55\n",
         "settings.ini: 2 lines could not be read; the file was kept as settings.ini.bad", "", "2 line(s) of ", true,
         true, 2, 80, "volume = 55"},
        {"unreadable lines and no copy possible", made::copy_blocked,
         "[display]\nwindow_scale = 2\nwindow_scale 4\n[audio]\nvolume = loud\n",
         "settings.ini: 2 lines could not be read and no copy could be kept, so the file is left as it is",
         ": changes are not saved",
         ".bad (Is a directory): the file is left as it is, and changes to the settings in this run are not saved",
         false, false, 2, 80, nullptr},
    };
    for (const row& r : rows) {
        temp_folder root("fe_ini");
        const std::string home = root / "home";
        const std::string data = program_runner::data_dir(home);
        const std::string file = data + "/settings.ini";
        fs::create_directories(data);
        if (r.kind == made::folder) {
            fs::create_directories(file);
            put(file + "/notes.txt", "a folder of the user's");
        } else {
            put(file, r.text);
        }
        if (r.kind == made::copy_blocked) {
            fs::create_directories(file + ".bad");
            put(file + ".bad/notes.txt", "a folder of the user's");
        }
        if (r.kind == made::unreadable) other_user::prepare(root.path, {file});
        harness::in_child([&] {
            if (r.kind == made::unreadable) other_user::become();
            if (r.kind == made::unreadable && access(file.c_str(), R_OK) == 0) {
                ADD_FAILURE() << "the settings file can still be read";
                return;
            }
            harness::app_run run;
            ASSERT_TRUE(run.start(home, {}, harness::renderer_kind::opengl)) << r.what;
            const std::string toast = run.app->menu.toast.text;
            EXPECT_EQ(toast.rfind(r.toast_start, 0), 0u) << r.what << ": " << toast;
            EXPECT_TRUE(ends_with(toast, r.toast_end)) << r.what << ": " << toast;
            EXPECT_LE(toast.size(), 159u);
            EXPECT_TRUE(frame_shows_toast(first_frame_with_the_toast(run), toast)) << r.what << ": " << toast;
            EXPECT_EQ(run.app->settings.window_scale, r.window_scale) << r.what;
            EXPECT_EQ(run.app->settings.volume, r.volume) << r.what;
            // A settings page left with back writes the file (or leaves it alone) as the exit does.
            menu_push(run.app->menu, PAGE_AUDIO);
            run.pass();
            run.press(SDL_SCANCODE_ESCAPE);
            EXPECT_TRUE(run.shown(PAGE_MAIN)) << r.what;
            const std::string log = run.log();
            EXPECT_EQ(count(log, "settings: "), 1u) << r.what << ": said once: " << log;
            EXPECT_EQ(count(log, r.log_line), 1u) << r.what << ": " << log;
            EXPECT_EQ(count(log, "could not write settings"), 0u) << r.what << ": " << log;
            EXPECT_EQ(run.finish(), 0) << r.what;
        });
        if (r.kind == made::unreadable) other_user::restore({file});
        if (r.kind == made::folder) {
            EXPECT_TRUE(fs::is_directory(file)) << r.what;
            EXPECT_EQ(get(file + "/notes.txt"), "a folder of the user's") << r.what;
        } else if (r.rewritten) {
            const std::string written = get(file);
            EXPECT_EQ(written.find(r.never_in_rewrite), std::string::npos) << r.what << ":\n" << written;
            EXPECT_EQ(count(written, "\n[audio]\n"), 1u) << r.what << ":\n" << written;
            EXPECT_NE(written.find("window_scale = 2\n"), std::string::npos) << r.what << ":\n" << written;
        } else {
            EXPECT_TRUE(get(file) == r.text) << r.what << ": the file's bytes are as they were";
        }
        if (r.kind == made::copy_blocked) {
            EXPECT_TRUE(fs::is_directory(file + ".bad")) << r.what;
            EXPECT_EQ(get(file + ".bad/notes.txt"), "a folder of the user's") << r.what;

        } else {
            EXPECT_EQ(fs::exists(file + ".bad"), r.copied) << r.what;
        }
        if (r.copied) {
            EXPECT_TRUE(get(file + ".bad") == r.text) << r.what << ": the copy holds the file as it was";
        }
        EXPECT_EQ(leftover_temporary_files(data), std::vector<std::string>{}) << r.what;
    }
}

// A write of settings.ini that fails says why, on screen and in the log: a
// read-only data folder, a full disk. The game goes on; the exit code stays 0.
namespace {

struct failed_write {
    const char* what;
    bool full_disk;
    std::vector<std::string> reasons;  // either, by how the folder is made read-only here
};

// Whether a small file system can be mounted over a folder here (a mount
// namespace of a child's own): the full disk's case needs one.
bool small_file_system_possible(const std::string& folder) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0)
        _exit(read_only_folder::own_mount_namespace() && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0
                  ? 0
                  : 1);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The folders of one case: the home, whose data folder holds settings.ini, and
// a folder for the child's standard error.
struct failed_write_folders {
    temp_folder home{"fe_ini_w"};
    temp_folder out{"fe_ini_out"};
    std::string data = program_runner::data_dir(home.path);
    std::string file = data + "/settings.ini";
    std::string before = "[display]\nwindow_scale = 2\n";
    failed_write_folders() {
        fs::create_directories(data);
        put(file, before);
    }
};

void check_failed_write(const failed_write& r, failed_write_folders& f) {
    const std::string set = program_runner::idle_set();
    const std::string& data = f.data;
    const std::string& file = f.file;
    const std::string& before = f.before;
    harness::in_child([&] {
        if (r.full_disk) {
            // A small file system of its own over the data folder, filled up.
            ASSERT_TRUE(read_only_folder::own_mount_namespace()) << r.what;
            ASSERT_EQ(mount("tmpfs", data.c_str(), "tmpfs", 0, "size=64k"), 0) << r.what;
            put(file, before);
            const std::string block(4096, 'x');
            FILE* filler = std::fopen((data + "/filler").c_str(), "wb");
            ASSERT_NE(filler, nullptr);
            std::setvbuf(filler, nullptr, _IONBF, 0);
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
            }
            std::fclose(filler);
        } else {
            ASSERT_TRUE(read_only_folder::make(data));
        }
        const std::string err = f.out / "stderr.txt";
        if (FILE* e = std::fopen(err.c_str(), "w")) {
            dup2(fileno(e), 2);
            std::fclose(e);
        }
        harness::app_run run;
        ASSERT_TRUE(run.start(f.home.path, {"--rom", set, "--no-menu"}, harness::renderer_kind::opengl)) << r.what;
        ASSERT_TRUE(run.app->running) << r.what;
        EXPECT_EQ(run.app->settings.window_scale, 2) << r.what << ": the file was read";
        // The fullscreen hotkey writes the settings.
        run.press(key_f11);
        const std::string toast = run.app->menu.toast.text;
        bool reason_given = false;
        for (const std::string& why : r.reasons) reason_given |= ends_with(toast, ": " + why);
        EXPECT_EQ(toast.rfind("Settings not saved to /", 0), 0u) << r.what << ": " << toast;
        EXPECT_TRUE(reason_given) << r.what << ": " << toast;
        EXPECT_TRUE(frame_shows_toast(first_frame_with_the_toast(run), toast)) << r.what << ": " << toast;
        EXPECT_TRUE(run.app->running) << r.what << ": the game goes on";
        EXPECT_EQ(run.finish(), 0) << r.what;
        std::fflush(stderr);
        const std::string said = get(err);
        EXPECT_NE(said.find("could not write settings to " + file + ": " + toast.substr(toast.rfind(": ") + 2)),
                  std::string::npos)
            << r.what << ": " << said;
        EXPECT_NE(said.find("exit: the settings could not be saved to " + file), std::string::npos) << said;
        EXPECT_EQ(get(file), before) << r.what << ": the old file stays whole";
        EXPECT_EQ(leftover_temporary_files(data), std::vector<std::string>{}) << r.what;
    });
    EXPECT_TRUE(read_only_folder::restore(data)) << r.what << ": the clean-up can remove the folder";
}

}  // namespace

// Where the folder cannot be made read-only, or no file system mounted, the
// case is skipped through the test framework, so the run shows it was not checked.
TEST(settings_file, a_write_that_fails_says_the_system_s_reason) {
    failed_write_folders f;
    if (!read_only_folder::possible(f.data)) GTEST_SKIP() << "no read-only folder can be made here";
    check_failed_write({"a read-only data folder", false, {"Read-only file system", "Permission denied"}}, f);
}

TEST(settings_file, a_write_to_a_full_disk_says_the_system_s_reason) {
    failed_write_folders f;
    if (!small_file_system_possible(f.data)) GTEST_SKIP() << "no file system can be mounted here";
    check_failed_write({"a full disk", true, {"No space left on device"}}, f);
}
