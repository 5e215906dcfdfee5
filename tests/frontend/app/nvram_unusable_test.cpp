// An NVRAM file that cannot be used (of another size, or one that may not be
// read) is said on screen, and kept aside as "<name>.bad" so that the game's
// writes of this run are kept and nothing of the old file is lost; where it
// cannot be moved aside, it is left as it is and not written over, and the
// screen and the exit's question say so. What is said of one set's NVRAM file
// belongs to that set: a set loaded after it starts afresh, says its own
// failure, and a restore that worked says nothing. The program runs pass by
// pass in a child (the OpenGL renderer on the offscreen driver).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/session/game_session.h"
#include "frontend/state/nvram_file.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/other_user.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;
using other_user::refusal;

namespace {

constexpr int key_return = 40, key_escape = 41, key_left = 80;

void run_frames_to(frontend_app& app, uint64_t count) {
    while (app.frame_count < count && app.running) run_game_frame(app);
    EXPECT_EQ(app.frame_count, count);
}

// What the toast line shows now and what waits for its turn.
std::vector<std::string> toasts(const frontend_app& app) {
    std::vector<std::string> all;
    if (toast_visible(app.menu.toast, SDL_GetPerformanceCounter())) all.push_back(app.menu.toast.text);
    for (int i = 0; i < app.menu.toast.waiting_count; i++) all.push_back(app.menu.toast.waiting[i]);
    return all;
}

// The toasts about NVRAM files.
std::vector<std::string> nvram_toasts(const frontend_app& app) {
    std::vector<std::string> found;
    for (const std::string& t : toasts(app))
        if (t.find("NVRAM") != std::string::npos) found.push_back(t);
    return found;
}

// Shows each toast in turn (the stand-in for its two seconds) until the one
// given is shown, and draws it.
bool drawn_in_its_turn(harness::app_run& run, const std::string& text) {
    for (int i = 0; i < 12; i++) {
        if (run.app->menu.toast.text == text) return harness::capture_with_the_toast(run).has_words(text);
        harness::end_the_toast(run);
    }
    return false;
}

// The Pause page's Exit question, answered No.
std::string exit_question(harness::app_run& run) {
    run.press(key_escape);
    EXPECT_TRUE(run.shown(PAGE_PAUSE));
    EXPECT_TRUE(harness::choose_row(run, "Exit"));
    EXPECT_TRUE(run.shown(PAGE_CONFIRM));
    const std::string asked = run.app->menu.dialog.message;
    run.press(key_escape);
    run.press(key_escape);
    return asked;
}

// The set with another program (another fingerprint), in a folder.
std::string other_set(const std::string& folder) {
    std::vector<uint8_t> program = program_runner::idle_program();
    program[0x412] = 0x4E;  // never run: only the fingerprint differs
    program[0x413] = 0x71;
    const std::string zip = folder + "/other.zip";
    std::string err;
    EXPECT_TRUE(romset::build_program_set(zip, program, {0x00, 0x00, 0xFF, 0xF0, 0x00, 0xC0, 0x00, 0x10, 0x4E, 0x71,
                                                         0x60, 0xFE},
                                          err))
        << err;
    return zip;
}

// The names of the sets' NVRAM files, as the program makes them: from a run
// of its own, whose files are then removed.
std::vector<std::string> nvram_names(const std::string& home, const std::vector<std::string>& sets) {
    const std::string list = home + "/names";
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home, {"--rom", sets[0]}, harness::renderer_kind::opengl));
        std::string names;
        for (const std::string& set : sets) {
            if (set != sets[0]) {
                run.drop(set);
                run.pass();
            }
            char path[fe_path_max];
            ASSERT_TRUE(nvram_file_path(run.app->game, run.app->paths.nvram_dir, path, sizeof path));
            names += fs::path(path).filename().string() + "\n";
        }
        put(list, names);
        EXPECT_EQ(run.finish(), 0);
    });
    std::vector<std::string> names;
    std::string all = get(list), line;
    for (char ch : all) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        names.push_back(line);
        line.clear();
    }
    fs::remove(list);
    fs::remove_all(program_runner::data_dir(home));
    fs::create_directories(program_runner::data_dir(home) + "/nvram");
    EXPECT_EQ(names.size(), sets.size());
    return names;
}

const std::string short_file = "short";  // 5 bytes: not the game's 128

std::string image(char fill) { return std::string(128, fill); }

enum class refused { none, file_not_read, folder_not_written };

struct unusable_case {
    const char* what;
    std::string content;
    refused how;
    // What the screen says, the name of the file put for %1.
    std::string said;
    bool kept_aside;
};

const unusable_case unusable_cases[] = {
    {"of_another_size", short_file, refused::none,
     "NVRAM file %1 not usable (unexpected size 5): kept as %1.bad; the game's records start afresh.", true},
    {"that_may_not_be_read", image('\x5A'), refused::file_not_read,
     "NVRAM file %1 not usable (Permission denied): kept as %1.bad; the game's records start afresh.", true},
    {"of_another_size_in_a_folder_that_may_not_be_written", short_file, refused::folder_not_written,
     "NVRAM file %1 not usable (unexpected size 5) nor movable aside (Permission denied): it is kept, and this run's "
     "records are not saved.",
     false},
};

void PrintTo(const unusable_case& c, std::ostream* os) { *os << c.what; }

std::string with_name(std::string text, const std::string& name) {
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + name.size()))
        text.replace(at, 2, name);
    return text;
}

class nvram_unusable : public ::testing::TestWithParam<unusable_case> {};

}  // namespace

TEST_P(nvram_unusable, is_said_on_screen_and_nothing_of_it_or_of_the_run_is_lost) {
    const unusable_case& c = GetParam();
    temp_folder root("fe_nvbad");
    const std::string home = root / "home", data = program_runner::data_dir(home), nvram = data + "/nvram";
    fs::create_directories(nvram);
    const std::string set = other_user::give(root.path, program_runner::idle_set(), "set.zip");
    const std::string name = nvram_names(home, {set})[0], file = nvram + "/" + name, bad = file + ".bad";
    put(file, c.content);
    std::vector<other_user::kept_path> kept;
    if (c.how == refused::file_not_read) kept.push_back({file, refusal::not_read});
    if (c.how == refused::folder_not_written) kept.push_back({nvram, refusal::not_written});
    other_user::prepare(root.path, kept);
    const std::string said = with_name(c.said, name);
    harness::in_child([&] {
        other_user::become();
        harness::app_run run;
        ASSERT_TRUE(run.start(home, {"--rom", set, "--no-menu"}, harness::renderer_kind::opengl));
        frontend_app& app = *run.app;
        app.menu.toast.expires_at = UINT64_MAX;  // shown however slow the host
        EXPECT_EQ(nvram_toasts(app), std::vector<std::string>{said});
        EXPECT_LE(said.size(), 159u);
        EXPECT_TRUE(drawn_in_its_turn(run, said)) << said;
        // The game's records change; the first NVRAM interval writes them (or,
        // with the file left in place, does not write over it), and says
        // nothing more.
        app.nvram_dirty = true;
        run_frames_to(app, 240);
        if (!c.kept_aside) {
            EXPECT_EQ(harness::count_of(run.log(), "NVRAM save failed"), 0u) << "not even tried";
        }
        EXPECT_TRUE(nvram_toasts(app).empty() || nvram_toasts(app) == std::vector<std::string>{said})
            << nvram_toasts(app)[0];
        const std::string asked = exit_question(run);
        const std::string nvram_clause = "The NVRAM file cannot be written (";
        if (c.kept_aside) {
            EXPECT_EQ(asked, "Exit to the desktop? The game will be autosaved.");
        } else {
            EXPECT_EQ(asked, "Exit to the desktop? The game will be autosaved. The NVRAM file cannot be written "
                             "(Permission denied): the game's records and settings will be lost.");
        }
        EXPECT_EQ(run.finish(), 0);
        // The log says where the old file went; the exit, what it did not write.
        EXPECT_EQ(harness::count_of(run.log(), "NVRAM file " + file + " kept as " + bad + "\n"), c.kept_aside ? 1u : 0u)
            << run.log();
        EXPECT_EQ(harness::count_of(run.log(), "exit: the NVRAM file could not be written"), c.kept_aside ? 0u : 1u);
    });
    other_user::restore(kept);
    if (c.kept_aside) {
        EXPECT_EQ(get(bad), c.content) << "the old file, kept whole";
        EXPECT_EQ(get(file).size(), 128u) << "the game's records of the run, written";
    } else {
        EXPECT_EQ(get(file), c.content) << "left as it was";
        EXPECT_FALSE(fs::exists(bad));
    }
}

INSTANTIATE_TEST_SUITE_P(nvram, nvram_unusable, ::testing::ValuesIn(unusable_cases),
                         [](const ::testing::TestParamInfo<unusable_case>& i) { return std::string(i.param.what); });

namespace {

// The second set's NVRAM file.
enum class second_file { none_yet, usable, a_pipe };

struct next_set_case {
    const char* what;
    second_file file;
};

const next_set_case next_set_cases[] = {
    {"with_no_file_yet", second_file::none_yet},
    {"whose_file_is_restored", second_file::usable},
    {"whose_file_is_a_pipe", second_file::a_pipe},
};

void PrintTo(const next_set_case& c, std::ostream* os) { *os << c.what; }

class nvram_of_the_next_set : public ::testing::TestWithParam<next_set_case> {};

}  // namespace

// The first set's file cannot be used nor moved aside (a folder holds the
// place of its copy), so its records are not saved, which the screen and its
// exit's question say. The set switched to after it has its own file.
TEST_P(nvram_of_the_next_set, starts_without_the_first_set_s_failure) {
    const next_set_case& c = GetParam();
    temp_folder root("fe_nvnext");
    const std::string home = root / "home", nvram = program_runner::data_dir(home) + "/nvram";
    fs::create_directories(nvram);
    const std::string first = program_runner::idle_set(), second = other_set(root.path);
    const std::vector<std::string> names = nvram_names(home, {first, second});
    ASSERT_EQ(names.size(), 2u);
    ASSERT_NE(names[0], names[1]);
    const std::string first_file = nvram + "/" + names[0], second_file_path = nvram + "/" + names[1];
    put(first_file, short_file);
    fs::create_directories(first_file + ".bad");
    put(first_file + ".bad/something", "of the user's");
    if (c.file == second_file::usable) put(second_file_path, image('\x33'));
    // The first set's saves fail too: a file holds the place of its states folder.
    const std::string first_states = program_runner::data_dir(home) + "/states/" + fs::path(names[0]).stem().string();
    fs::create_directories(fs::path(first_states).parent_path());
    put(first_states, "a file of the user's");
    if (c.file == second_file::a_pipe) {
        ASSERT_EQ(mkfifo(second_file_path.c_str(), 0600), 0);
    }
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home, {"--rom", first, "--no-menu"}, harness::renderer_kind::opengl));
        frontend_app& app = *run.app;
        app.menu.toast.expires_at = UINT64_MAX;  // shown however slow the host
        EXPECT_EQ(nvram_toasts(app), std::vector<std::string>{"NVRAM file " + names[0] +
                                                              " not usable (unexpected size 5) nor movable aside (Is a "
                                                              "directory): it is kept, and this run's records are not "
                                                              "saved."});
        // The game's records change: the file left in place is not written over.
        app.nvram_dirty = true;
        run_frames_to(app, 120);
        run.key(SDL_SCANCODE_F5);
        run.pass();
        EXPECT_EQ(std::string(app.menu.toast.text).rfind("Save failed: cannot write ", 0), 0u) << app.menu.toast.text;
        EXPECT_TRUE(harness::ends_with(exit_question(run),
                                       " The NVRAM file cannot be written (Is a directory): the game's records and "
                                       "settings will be lost."));
        // Every toast seen; the second set, switched to while the game runs.
        for (int i = 0; i < 12 && !toasts(app).empty(); i++) harness::end_the_toast(run);
        ASSERT_TRUE(nvram_toasts(app).empty());
        run.drop(second);
        run.pass();
        ASSERT_TRUE(run.shown(PAGE_CONFIRM));
        run.press(key_left);
        run.press(key_return);
        ASSERT_TRUE(app.rom_ready);
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        const std::vector<std::string> said = nvram_toasts(app);
        if (c.file == second_file::a_pipe) {
            EXPECT_EQ(said, std::vector<std::string>{"NVRAM file " + names[1] +
                                                     " cannot be read (Not a regular file): the game's records start "
                                                     "afresh."});
        } else {
            EXPECT_TRUE(said.empty()) << said[0];
        }
        if (c.file == second_file::usable) {
            EXPECT_EQ(harness::count_of(run.log(), "NVRAM restored from " + second_file_path), 1u);
        }
        ASSERT_TRUE(harness::choose_row(run, "Start Game"));
        ASSERT_TRUE(app.running);
        run_frames_to(app, 120);
        const std::string asked = exit_question(run);
        if (c.file == second_file::a_pipe) {
            EXPECT_EQ(asked, "Exit to the desktop? The game will be autosaved. The NVRAM file cannot be written (Not "
                             "a regular file): the game's records and settings will be lost.");
            for (const std::string& t : nvram_toasts(app))
                EXPECT_EQ(t.rfind("NVRAM not saved", 0), std::string::npos) << "said once, at the load: " << t;
        } else {
            EXPECT_EQ(asked, "Exit to the desktop? The game will be autosaved.") << "nothing of the first set's";
        }
        EXPECT_EQ(run.finish(), 0);
    });
    EXPECT_EQ(get(first_file), short_file) << "the first set's file, left as it was";
    if (c.file == second_file::usable) {
        EXPECT_EQ(get(second_file_path), image('\x33')) << "restored, and not changed";
    }
    if (c.file == second_file::none_yet) {
        EXPECT_EQ(get(second_file_path).size(), 128u) << "the second set's records, written";
    }
    EXPECT_FALSE(fs::exists(second_file_path + ".bad"));
}

INSTANTIATE_TEST_SUITE_P(nvram, nvram_of_the_next_set, ::testing::ValuesIn(next_set_cases),
                         [](const ::testing::TestParamInfo<next_set_case>& i) { return std::string(i.param.what); });
