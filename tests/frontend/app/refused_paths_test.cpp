// Every path the program is refused by the system's permissions is named
// with the system's reason, where the failure is shown and in the log: a
// folder that may not be entered, a file that may not be read, a folder that
// may not be written, for the ROM archive (--rom and the search), --state,
// --profile and the profiles folder, movies, NVRAM, screenshots, save states
// and the data folder. Such a path is never said to be missing, and a --rom
// refused so is not replaced by another set as if it were. The program runs
// pass by pass in a child (the OpenGL renderer on the offscreen driver),
// which becomes another user when the test runs as root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/session/game_session.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/other_user.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;
using other_user::refusal;

namespace {

constexpr int key_f5 = 62, key_f12 = 69;

bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The folders of one case: a home (with its data folder) and the set, in a
// tree under /tmp that the other user owns but for what is kept from it.
struct place {
    temp_folder root{"fe_refused"};
    std::string home = root / "home";
    std::string data = program_runner::data_dir(home);
    std::string set;
    std::vector<std::string> args;
    std::vector<other_user::kept_path> kept;
    place() {
        fs::create_directories(data);
        set = other_user::give(root.path, program_runner::idle_set(), "set.zip");
    }
    // A folder of the tree (made) that refuses the program in the case's way.
    std::string refused_folder(const std::string& path, refusal how) {
        fs::create_directories(path);
        kept.push_back({path, how});
        return path;
    }
    // A file of the tree (written) that refuses the program.
    std::string refused_file(const std::string& path, const std::string& content, refusal how) {
        fs::create_directories(fs::path(path).parent_path());
        put(path, content);
        kept.push_back({path, how});
        return path;
    }
    std::string copy_of_set(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(set, path);
        return path;
    }
};

enum class shown_in { status, error_box, toast, log };

struct refused_case {
    const char* what;
    // Makes the case's files and what refuses; sets the command line.
    std::function<void(place&)> make;
    // What the user does once the program has started (null: the start says it).
    std::function<void(harness::app_run&)> act;
    shown_in where;
    // What is said: the whole text (end empty), or its start and end where a
    // time stamp or fingerprint lies between.
    std::function<std::string(const place&)> start;
    std::function<std::string(const place&)> end;
    // Words of it drawn on the screen (not for a log line).
    const char* drawn;
};

std::string nothing(const place&) { return ""; }

// A copy of the program in the case's folder: the other user may not reach
// the build folder's (a private clone's), nor run it from there.
std::string program_copy(const std::string& root) {
    const std::string program = other_user::give(root, FE_PROGRAM_PATH, "bin/vashmere");
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    return program;
}

void run_game_frames(harness::app_run& run, int n) {
    for (int i = 0; i < n && run.app->running; i++) run_game_frame(*run.app);
}

void press_in_extras(harness::app_run& run, int row) {
    if (run.app->menu_open) menu_push(run.app->menu, PAGE_EXTRAS);
    else menu_open(*run.app, PAGE_EXTRAS);
    run.pass();
    run.app->menu.cursor[PAGE_EXTRAS] = row;
    run.key(SDL_SCANCODE_RETURN);
    run.pass();
}

std::string zip_refused(const std::string& path) {
    return "Cannot open \"" + path + "\" as a zip archive (Permission denied).";
}

const refused_case cases[] = {
    {"--rom in a folder that may not be entered",
     [](place& p) {
         const std::string dir = p.refused_folder(p.root / "locked", refusal::not_entered);
         p.copy_of_set(dir + "/set.zip");
         p.args = {"--rom", dir + "/set.zip"};
         // A set remembered from before must not stand in for it.
         put(p.data + "/settings.ini", "[paths]\nrom = " + p.set + "\n");
     },
     nullptr, shown_in::status, [](const place& p) { return zip_refused(p.root / "locked/set.zip"); }, nothing,
     "as a zip archive (Permission denied)."},
    {"--rom that may not be read",
     [](place& p) {
         p.copy_of_set(p.root / "noread.zip");
         p.kept.push_back({p.root / "noread.zip", refusal::not_read});
         p.args = {"--rom", p.root / "noread.zip"};
         put(p.data + "/settings.ini", "[paths]\nrom = " + p.set + "\n");
     },
     nullptr, shown_in::status, [](const place& p) { return zip_refused(p.root / "noread.zip"); }, nothing,
     "as a zip archive (Permission denied)."},
    {"a dropped archive in a folder that may not be entered",
     [](place& p) { p.copy_of_set(p.refused_folder(p.root / "locked", refusal::not_entered) + "/set.zip"); },
     [](harness::app_run& run) {
         const std::string root = run.home.substr(0, run.home.rfind('/'));
         run.drop(root + "/locked/set.zip");
         run.pass(2);
     },
     shown_in::error_box,
     [](const place& p) {
         return "set.zip\n\n" + zip_refused(p.root / "locked/set.zip") +
                "\n\nExpected: vashmere.zip (Ostrel set, unmodified).";
     },
     nothing, "as a zip archive (Permission denied)."},
    {"the search's roms folder that may not be entered",
     [](place& p) {
         p.copy_of_set(p.refused_folder(p.data + "/roms", refusal::not_entered) + "/vashmere.zip");
     },
     nullptr, shown_in::log,
     [](const place& p) { return "ROM search passed over " + p.data + "/roms/vashmere.zip: Permission denied"; },
     nothing, nullptr},
    {"the search's find that may not be read",
     [](place& p) {
         p.copy_of_set(p.data + "/roms/vashmere.zip");
         p.kept.push_back({p.data + "/roms/vashmere.zip", refusal::not_read});
     },
     nullptr, shown_in::status, [](const place& p) { return zip_refused(p.data + "/roms/vashmere.zip"); }, nothing,
     "as a zip archive (Permission denied)."},
    {"--state in a folder that may not be entered",
     [](place& p) {
         const std::string dir = p.refused_folder(p.root / "locked", refusal::not_entered);
         put(dir + "/start.fest", "FESTATE1");
         p.args = {"--rom", p.set, "--state", dir + "/start.fest"};
     },
     nullptr, shown_in::error_box,
     [](const place&) { return std::string("start.fest could not be loaded:\ncannot read file (Permission denied)"); },
     nothing, "cannot read file (Permission denied)"},
    {"--state that may not be read",
     [](place& p) {
         p.args = {"--rom", p.set, "--state", p.refused_file(p.root / "start.fest", "FESTATE1", refusal::not_read)};
     },
     nullptr, shown_in::error_box,
     [](const place&) { return std::string("start.fest could not be loaded:\ncannot read file (Permission denied)"); },
     nothing, "cannot read file (Permission denied)"},
    {"--profile in a folder that may not be entered",
     [](place& p) {
         const std::string dir = p.refused_folder(p.root / "locked", refusal::not_entered);
         put(dir + "/mine.json", "{\"id\": \"vashmere\"}");
         // A profile of the data folder must not stand in for it.
         fs::create_directories(p.data + "/profiles");
         put(p.data + "/profiles/vashmere.json", "{\"id\": \"vashmere\"}");
         p.args = {"--profile", dir + "/mine.json"};
     },
     nullptr, shown_in::log,
     [](const place& p) {
         const std::string file = p.root / "locked/mine.json";
         return "profile " + file + " rejected: cannot read " + file + ": Permission denied (using adapter defaults)";
     },
     nothing, nullptr},
    {"--profile that may not be read",
     [](place& p) {
         p.args = {"--profile", p.refused_file(p.root / "mine.json", "{\"id\": \"vashmere\"}", refusal::not_read)};
     },
     nullptr, shown_in::log,
     [](const place& p) {
         const std::string file = p.root / "mine.json";
         return "profile " + file + " rejected: cannot read " + file + ": Permission denied (using adapter defaults)";
     },
     nothing, nullptr},
    {"the profiles folder that may not be entered",
     [](place& p) {
         put(p.refused_folder(p.data + "/profiles", refusal::not_entered) + "/vashmere.json", "{\"id\": \"vashmere\"}");
     },
     nullptr, shown_in::log,
     [](const place& p) { return "profile search passed over " + p.data + "/profiles/vashmere.json: Permission denied"; },
     nothing, nullptr},
    {"the movies folder that may not be listed",
     [](place& p) {
         put(p.refused_folder(p.data + "/movies", refusal::not_read) + "/movie-20240101-000000.femv", "FEMOVIE1");
         p.args = {"--rom", p.set};
     },
     [](harness::app_run& run) { press_in_extras(run, 6); },  // Play Latest Movie
     shown_in::toast, [](const place& p) { return "Cannot play movie " + p.data + "/movies: Permission denied"; },
     nothing, "Permission denied"},
    {"the movies folder that may not be written",
     [](place& p) {
         p.refused_folder(p.data + "/movies", refusal::not_written);
         p.args = {"--rom", p.set, "--no-menu"};
     },
     [](harness::app_run& run) { press_in_extras(run, 5); },  // Record Input Movie
     shown_in::toast, [](const place& p) { return "Cannot write " + p.data + "/movies/movie-"; },
     [](const place&) { return std::string(".femv: Permission denied"); }, "Permission denied"},
    {"the nvram folder that may not be written",
     [](place& p) {
         p.refused_folder(p.data + "/nvram", refusal::not_written);
         p.args = {"--rom", p.set, "--no-menu"};
     },
     [](harness::app_run& run) { run_game_frames(run, 130); }, shown_in::log,
     [](const place& p) { return "NVRAM save failed: " + p.data + "/nvram/vashmere-"; },
     [](const place&) { return std::string(".nv: Permission denied"); }, nullptr},
    {"the nvram folder that may not be entered",
     [](place& p) {
         p.refused_folder(p.data + "/nvram", refusal::not_entered);
         p.args = {"--rom", p.set};
     },
     nullptr, shown_in::log, [](const place& p) { return "NVRAM file " + p.data + "/nvram/vashmere-"; },
     [](const place&) { return std::string(".nv could not be read (Permission denied); the EEPROM starts erased"); },
     nullptr},
    {"the screenshots folder that may not be written",
     [](place& p) {
         p.refused_folder(p.data + "/screenshots", refusal::not_written);
         p.args = {"--rom", p.set, "--no-menu"};
     },
     [](harness::app_run& run) { run.press(key_f12); }, shown_in::toast,
     [](const place& p) { return "Screenshot failed: " + p.data + "/screenshots/shot-"; },
     [](const place&) { return std::string(".png: Permission denied"); }, "Permission denied"},
    {"the states folder that may not be written",
     [](place& p) {
         p.refused_folder(p.data + "/states", refusal::not_written);
         p.args = {"--rom", p.set, "--no-menu"};
     },
     [](harness::app_run& run) { run.press(key_f5); }, shown_in::toast,
     [](const place& p) { return "Save failed: cannot write " + p.data + "/states/vashmere-"; },
     [](const place&) { return std::string("/slot01.fest: Permission denied"); }, "Permission denied"},
    // Subfolders the start could not make in a data folder that may not be
    // written: the write that needs one says why it could not be made.
    {"no screenshots folder in a data folder that may not be written",
     [](place& p) {
         p.kept.push_back({p.data, refusal::not_written});
         p.args = {"--rom", p.set, "--no-menu"};
     },
     [](harness::app_run& run) { run.press(key_f12); }, shown_in::toast,
     [](const place& p) { return "Screenshot failed: " + p.data + "/screenshots/shot-"; },
     [](const place&) { return std::string(".png: Permission denied"); }, "Permission denied"},
    {"no movies folder in a data folder that may not be written",
     [](place& p) {
         p.kept.push_back({p.data, refusal::not_written});
         p.args = {"--rom", p.set, "--no-menu"};
     },
     [](harness::app_run& run) { press_in_extras(run, 5); }, shown_in::toast,
     [](const place& p) { return "Cannot write " + p.data + "/movies/movie-"; },
     [](const place&) { return std::string(".femv: Permission denied"); }, "Permission denied"},
    {"no nvram folder in a data folder that may not be written",
     [](place& p) {
         p.kept.push_back({p.data, refusal::not_written});
         p.args = {"--rom", p.set, "--no-menu"};
     },
     [](harness::app_run& run) { run_game_frames(run, 130); }, shown_in::toast,
     [](const place&) { return std::string("NVRAM not saved to /"); },
     [](const place&) { return std::string(".nv: Permission denied. The game's records and settings are not kept."); },
     "Permission denied."},
    {"no states folder in a data folder that may not be written",
     [](place& p) {
         p.kept.push_back({p.data, refusal::not_written});
         p.args = {"--rom", p.set, "--no-menu"};
     },
     [](harness::app_run& run) { run.press(key_f5); }, shown_in::toast,
     [](const place& p) { return "Save failed: cannot write " + p.data + "/states/vashmere-"; },
     [](const place&) { return std::string("/slot01.fest: Permission denied"); }, "Permission denied"},
    {"the data folder that may not be entered",
     [](place& p) { p.kept.push_back({p.data, refusal::not_entered}); }, nullptr, shown_in::error_box,
     [](const place& p) {
         return "The data folder " + p.data +
                " cannot be written to (Permission denied): settings, save states, NVRAM and the log will not be kept.";
     },
     nothing, "cannot be written to (Permission denied)"},
};

// What the case says, where it says it.
std::string said(harness::app_run& run, shown_in where, const std::string& start, const std::string& log) {
    switch (where) {
    case shown_in::status: return run.app->status_message;
    case shown_in::error_box: return run.shown(PAGE_ERROR) ? run.app->menu.error_box.text : "";
    case shown_in::toast: return run.app->menu.toast.text;
    case shown_in::log: break;
    }
    const size_t at = log.find(start);
    return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
}

}  // namespace

TEST(refused_paths, each_refused_path_is_named_with_the_system_s_reason_and_never_as_missing) {
    for (const refused_case& c : cases) {
        place p;
        c.make(p);
        other_user::prepare(p.root.path, p.kept);
        harness::in_child([&] {
            other_user::become();
            for (const auto& k : p.kept) {
                // Decided before the case is judged: the refusal holds for the program.
                const int wanted = k.how == refusal::not_written ? W_OK : R_OK;
                ASSERT_NE(access(k.path.c_str(), wanted), 0) << c.what << ": " << k.path << " is not refused";
            }
            std::vector<std::string> args = p.args;
            args.insert(args.end(), {"--window", "1280x720"});
            harness::app_run run;
            ASSERT_TRUE(run.start(p.home, args, harness::renderer_kind::opengl)) << c.what;
            if (c.act) c.act(run);
            const std::string start = c.start(p), end = c.end(p);
            // The log of a data folder that may not be used is on standard error only.
            const bool logged = p.kept.empty() || p.kept[0].path != p.data;
            const std::string log = logged ? run.log() : "";
            const std::string text = said(run, c.where, start, log);
            if (end.empty()) {
                EXPECT_EQ(text, start) << c.what;
            } else {
                EXPECT_TRUE(starts_with(text, start)) << c.what << ": " << text;
                EXPECT_TRUE(ends_with(text, end)) << c.what << ": " << text;
            }
            if (logged) {
                // On screen or not, the log has it (a --rom's in its "rejected" line).
                const std::string first_line = text.substr(0, text.find('\n'));
                // (An error box's first line names the file; its reason follows.)
                std::string reason = text;
                const size_t first_end = text.find('\n');
                const size_t reason_at = first_end == std::string::npos ? first_end : text.find_first_not_of('\n', first_end);
                if (reason_at != std::string::npos) reason = text.substr(reason_at, text.find('\n', reason_at) - reason_at);
                EXPECT_TRUE(harness::contains(log, c.where == shown_in::error_box ? reason : first_line))
                    << c.what << ": " << log;
                EXPECT_FALSE(harness::contains(log, "not found")) << c.what << ": never said missing: " << log;
                EXPECT_FALSE(harness::contains(log, "No such file or directory")) << c.what << ": " << log;
                EXPECT_FALSE(harness::contains(log, "profile: /")) << c.what << ": no profile stands in for it: " << log;
            }
            if (c.where == shown_in::status) {
                EXPECT_FALSE(run.app->rom_ready) << c.what << ": no other set was loaded in its place";
                EXPECT_FALSE(harness::contains(log, "ROM loaded")) << c.what << ": " << log;
            }
            if (c.drawn) {
                run.app->menu.toast.expires_at = UINT64_MAX;
                const harness::frame_capture f = harness::capture_pass(run);
                EXPECT_TRUE(f.has_words(c.drawn)) << c.what << ": on screen";
            }
            EXPECT_EQ(run.finish(), 0) << c.what;
        });
        other_user::restore(p.kept);
    }
}

// The per-user data folder below a folder the user may not write in (or
// enter): the folder where the making stopped is named with its reason, not
// the data folder said to be missing. The program then keeps its files beside
// itself, so a copy of it runs from the case's own folder.
TEST(refused_paths, the_data_folder_that_cannot_be_made_names_the_folder_that_refused) {
    struct row {
        const char* what;
        const char* kept;     // below the home
        refusal how;
        const char* refused;  // the step named, below the home
    } rows[] = {
        {"a parent that may not be written", ".local/share", refusal::not_written, ".local/share/Brindlewood"},
        {"a parent that may not be entered", ".local", refusal::not_entered, ".local/share"},
    };
    for (const row& r : rows) {
        temp_folder root("fe_refused");
        const std::string home = root / "home", bin = root / "bin";
        fs::create_directories(home + "/" + r.kept);
        program_copy(root.path);
        const std::vector<other_user::kept_path> kept = {{home + "/" + r.kept, r.how}};
        other_user::prepare(root.path, kept);
        program_runner::run_result run{-1, ""};
        harness::in_child([&] {
            other_user::become();
            run = program_runner::run_command(root.path, home, "'" + bin + "/vashmere' --frames 3");
            EXPECT_EQ(run.exit_code, 0) << r.what << ": " << run.output;
            const std::string notice = "The per-user data folder could not be made (" + home + "/" + r.refused +
                                       ": Permission denied). Settings, save states and the log are kept in " + bin +
                                       "/ instead.";
            const std::string log = program_runner::slurp(bin + "/frontend.log");
            // In the error box (which the log shows as it is shown) and on standard error.
            EXPECT_TRUE(harness::contains(log, "Data folder: " + notice)) << r.what << ": " << log;
            EXPECT_TRUE(harness::contains(run.output, notice)) << r.what << ": " << run.output;
            EXPECT_FALSE(harness::contains(log, "No such file or directory")) << r.what << ": " << log;
        });
        other_user::restore(kept);
    }
}

// The per-user data folder cannot be made, and the program's own folder, which
// stands in for it, may not be written either: the box says both, once, and
// never that the files are kept there.
TEST(refused_paths, a_stand_in_data_folder_that_may_not_be_written_is_said_once_as_it_is) {
    temp_folder root("fe_refused");
    const std::string home = root / "home", bin = root / "bin";
    fs::create_directories(home + "/.local/share");
    program_copy(root.path);
    const std::vector<other_user::kept_path> kept = {{home + "/.local/share", refusal::not_written},
                                                     {bin, refusal::not_written}};
    other_user::prepare(root.path, kept);
    harness::in_child([&] {
        other_user::become();
        const program_runner::run_result run =
            program_runner::run_command(root.path, home, "'" + bin + "/vashmere' --frames 3");
        EXPECT_EQ(run.exit_code, 0) << run.output;
        const std::string notice = "The per-user data folder could not be made (" + home +
                                   "/.local/share/Brindlewood: Permission denied). The data folder " + bin +
                                   ", which stands in for it, cannot be written to (Permission denied): settings, "
                                   "save states, NVRAM and the log will not be kept.";
        // The error box's text, as the log line on standard error shows it.
        EXPECT_EQ(harness::count_of(run.output, "Data folder: " + notice + "\n"), 1u) << run.output;
        EXPECT_FALSE(harness::contains(run.output, "kept in")) << run.output;
        EXPECT_FALSE(fs::exists(bin + "/frontend.log")) << "nothing written there";
    });
    other_user::restore(kept);
}

// The exit's screenshot (--screenshot) into a folder that may not be written
// is said with the system's reason on standard error and in the log.
TEST(refused_paths, the_exit_screenshot_into_a_folder_that_may_not_be_written_says_why) {
    temp_folder root("fe_refused");
    const std::string home = root / "home", locked = root / "locked";
    fs::create_directories(home);
    fs::create_directories(locked);
    const std::string set = other_user::give(root.path, program_runner::idle_set(), "set.zip");
    const std::string program = program_copy(root.path);
    const std::vector<other_user::kept_path> kept = {{locked, refusal::not_written}};
    other_user::prepare(root.path, kept);
    program_runner::run_result run{-1, ""};
    harness::in_child([&] {
        other_user::become();
        run = program_runner::run_command(home, home, "'" + program + "' --rom '" + set +
                                                          "' --no-menu --frames 5 --screenshot '" + locked + "/out.png'");
        EXPECT_EQ(run.exit_code, 0) << run.output;
        const std::string line = "--screenshot " + locked + "/out.png could not be written: Permission denied";
        EXPECT_TRUE(harness::contains(run.output, line)) << run.output;
        EXPECT_TRUE(harness::contains(program_runner::slurp(program_runner::data_dir(home) + "/frontend.log"), line));
    });
    other_user::restore(kept);
    EXPECT_FALSE(fs::exists(locked + "/out.png"));
}
