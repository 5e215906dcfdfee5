// Each step of the ROM search, the current folder's too, at a place that
// holds something other than the archive: what the system will not look at
// (a folder that may not be entered, a link into one) and a folder of the
// archive's name are said in the log with the system's reason; a path
// through a file where a folder should be holds nothing, as a folder that is
// not there holds nothing, and is passed over without a word. Either way the
// search goes on to the next step. A given --rom through a file is missing
// as one through nothing is, and the remembered set that stands in for it is
// a place as the search's are. A copy of the built program runs headless from
// the case's own folder (so that its folder is the search's first step), as
// another user when the test runs as root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/other_user.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;
using other_user::refusal;

namespace {

// The search's steps, in its order.
enum class step { program_folder, data_folder, data_roms, home_downloads, home_roms, current_folder, none };
constexpr step steps[] = {step::program_folder, step::data_folder,  step::data_roms,
                          step::home_downloads, step::home_roms,    step::current_folder};

// What a step's place holds in the archive's stead.
enum class held {
    link_into_a_refused_folder,  // vashmere.zip, a link to one in a folder that may not be entered
    refused_folder,              // the step's own folder may not be entered (the archive in it)
    folder_of_the_name,          // a folder named vashmere.zip
    link_through_a_file,         // vashmere.zip, a link to <file>/vashmere.zip
    file_for_the_folder,         // a file where the step's own folder should be
};

// A case's tree: the program's copy in bin, the home with its data folder,
// the current folder, a folder that refuses the program and a plain file.
struct tree {
    temp_folder root{"fe_search"};
    std::string bin = root / "bin", home = root / "home", data = program_runner::data_dir(home),
                cwd = root / "cwd", locked = root / "locked", plain = root / "plain";
    std::string program, set;
    std::vector<other_user::kept_path> kept;
    tree() {
        fs::create_directories(data);
        fs::create_directories(cwd);
        fs::create_directories(locked);
        put(plain, "a file, not a folder");
        set = other_user::give(root.path, program_runner::idle_set(), "set.zip");
        program = other_user::give(root.path, FE_PROGRAM_PATH, "bin/vashmere");
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::copy_file(set, locked + "/vashmere.zip");
        kept.push_back({locked, refusal::not_entered});
    }
    std::string place(step s) const {
        switch (s) {
        case step::program_folder: return bin;
        case step::data_folder: return data;
        case step::data_roms: return data + "/roms";
        case step::home_downloads: return home + "/Downloads";
        case step::home_roms: return home + "/roms";
        case step::current_folder: return cwd;
        case step::none: break;
        }
        return "";
    }
    std::string archive_at(step s) const { return place(s) + "/vashmere.zip"; }
    std::string copy_at(step s) {
        fs::create_directories(place(s));
        fs::copy_file(set, archive_at(s));
        return archive_at(s);
    }
    // The place of a step made to hold what the case says.
    void make(step s, held h) {
        const std::string at = place(s), archive = archive_at(s);
        switch (h) {
        case held::link_into_a_refused_folder:
            fs::create_directories(at);
            fs::create_symlink(locked + "/vashmere.zip", archive);
            break;
        case held::refused_folder:
            copy_at(s);
            kept.push_back({at, refusal::not_entered});
            break;
        case held::folder_of_the_name: fs::create_directories(archive); break;
        case held::link_through_a_file:
            fs::create_directories(at);
            fs::create_symlink(plain + "/vashmere.zip", archive);
            break;
        case held::file_for_the_folder: put(at, "a file where a folder should be"); break;
        }
    }
    // Runs the program's copy from the current folder (or another), as the
    // other user; its log.
    std::string run(const std::string& args, const std::string& from = "") {
        other_user::prepare(root.path, kept);
        std::string log;
        harness::in_child([&] {
            other_user::become();
            for (const auto& k : kept) ASSERT_NE(access(k.path.c_str(), X_OK), 0) << k.path << " is not refused";
            const program_runner::run_result r =
                program_runner::run_command(from.empty() ? cwd : from, home, "'" + program + "' " + args + " --frames 2");
            EXPECT_EQ(r.exit_code, 0) << r.output;
            // For the parent: the log is read once the refusals are given back.
        });
        other_user::restore(kept);
        return get(data + "/frontend.log");
    }
};

step next_of(step s) {
    for (size_t i = 0; i + 1 < std::size(steps); i++)
        if (steps[i] == s) return steps[i + 1];
    return step::none;
}

const char* step_name(step s) {
    switch (s) {
    case step::program_folder: return "the program's folder";
    case step::data_folder: return "the data folder";
    case step::data_roms: return "the data folder's roms";
    case step::home_downloads: return "the home's Downloads";
    case step::home_roms: return "the home's roms";
    case step::current_folder: return "the current folder";
    case step::none: break;
    }
    return "";
}

const char* held_name(held h) {
    switch (h) {
    case held::link_into_a_refused_folder: return "a link into a folder that may not be entered";
    case held::refused_folder: return "a folder that may not be entered";
    case held::folder_of_the_name: return "a folder of the archive's name";
    case held::link_through_a_file: return "a link through a file";
    case held::file_for_the_folder: return "a file for the folder";
    }
    return "";
}

struct search_case {
    step at;
    held what;
    const char* reason;  // the system's reason said in the log; null: nothing said
};

const search_case search_cases[] = {
    {step::program_folder, held::link_into_a_refused_folder, "Permission denied"},
    {step::data_folder, held::link_into_a_refused_folder, "Permission denied"},
    {step::data_roms, held::link_into_a_refused_folder, "Permission denied"},
    {step::home_downloads, held::link_into_a_refused_folder, "Permission denied"},
    {step::home_roms, held::link_into_a_refused_folder, "Permission denied"},
    {step::current_folder, held::link_into_a_refused_folder, "Permission denied"},
    {step::data_roms, held::refused_folder, "Permission denied"},
    {step::home_downloads, held::refused_folder, "Permission denied"},
    {step::home_roms, held::refused_folder, "Permission denied"},
    {step::program_folder, held::folder_of_the_name, "Is a directory"},
    {step::data_folder, held::folder_of_the_name, "Is a directory"},
    {step::home_downloads, held::folder_of_the_name, "Is a directory"},
    {step::current_folder, held::folder_of_the_name, "Is a directory"},
    {step::program_folder, held::link_through_a_file, nullptr},
    {step::data_folder, held::link_through_a_file, nullptr},
    {step::data_roms, held::link_through_a_file, nullptr},
    {step::home_downloads, held::link_through_a_file, nullptr},
    {step::home_roms, held::link_through_a_file, nullptr},
    {step::current_folder, held::link_through_a_file, nullptr},
    {step::data_roms, held::file_for_the_folder, nullptr},
    {step::home_downloads, held::file_for_the_folder, nullptr},
    {step::home_roms, held::file_for_the_folder, nullptr},
};

}  // namespace

TEST(rom_search_places, each_step_says_a_place_it_passes_over_and_goes_on_past_a_path_through_a_file) {
    for (const search_case& c : search_cases) {
        tree t;
        t.make(c.at, c.what);
        const step next = next_of(c.at);
        const std::string found = next == step::none ? "" : t.copy_at(next);
        const std::string what = std::string(step_name(c.at)) + ", " + held_name(c.what);
        const std::string log = t.run("");
        const size_t said = harness::count_of(log, "ROM search passed over ");
        if (c.reason) {
            EXPECT_EQ(said, 1u) << what << ": " << log;
            EXPECT_TRUE(harness::contains(log, "ROM search passed over " + t.archive_at(c.at) + ": " + c.reason + "\n"))
                << what << ": " << log;
        } else {
            EXPECT_EQ(said, 0u) << what << ": nothing is there, as where no folder is: " << log;
        }
        if (found.empty()) {
            EXPECT_FALSE(harness::contains(log, "found ROM at")) << what << ": " << log;
            EXPECT_FALSE(harness::contains(log, "ROM loaded")) << what << ": " << log;
        } else {
            EXPECT_TRUE(harness::contains(log, "found ROM at " + found + "\n")) << what << ": the search went on: " << log;
            EXPECT_TRUE(harness::contains(log, "ROM loaded: " + found + " (")) << what << ": " << log;
        }
        EXPECT_FALSE(harness::contains(log, "Not a directory")) << what << ": " << log;
        EXPECT_FALSE(harness::contains(log, "rejected")) << what << ": " << log;
    }
}

// A --rom that runs through a file is missing, as one through a folder that
// is not there: the set remembered from the last run, else the search, stands
// in for it and says so, or, finding nothing, the start says it was not
// found. A remembered set the system will not look at is said as a place of
// the search is, and passed over for the search's copy.
TEST(rom_search_places, a_given_rom_through_a_file_is_not_found_and_searched_past_as_one_through_nothing) {
    enum class asked { through_a_file, through_nothing, one_letter_off, one_character };
    enum class remembered { none, usable, refused, one_character };
    struct row {
        const char* what;
        asked given_as;
        remembered set_before;
        bool copy_in_the_search;
    } rows[] = {
        {"through a file, a copy in the search", asked::through_a_file, remembered::none, true},
        {"through a file, no copy", asked::through_a_file, remembered::none, false},
        {"through nothing, a copy in the search", asked::through_nothing, remembered::none, true},
        {"through nothing, no copy", asked::through_nothing, remembered::none, false},
        {"through a file, the remembered set", asked::through_a_file, remembered::usable, true},
        {"through a file, the remembered set refused, a copy in the search", asked::through_a_file,
         remembered::refused, true},
        {"through a file, the remembered set refused, no copy", asked::through_a_file, remembered::refused, false},
        // The stand-in whatever the two names are: one letter apart, one of a single character.
        {"one letter off the remembered name", asked::one_letter_off, remembered::usable, false},
        {"a name of one character, the remembered set", asked::one_character, remembered::usable, false},
        {"through a file, the remembered set named by one character", asked::through_a_file,
         remembered::one_character, false},
    };
    for (const row& r : rows) {
        tree t;
        std::string given;
        switch (r.given_as) {
        case asked::through_a_file: given = t.plain + "/vashmere.zip"; break;
        case asked::through_nothing: given = t.root / "nothing/vashmere.zip"; break;
        case asked::one_letter_off: given = t.root / "ses.zip"; break;  // set.zip, one letter down
        case asked::one_character: given = "x"; break;
        }
        std::string before = t.set, found;
        if (r.set_before == remembered::refused) before = t.locked + "/vashmere.zip";
        if (r.set_before == remembered::one_character) {
            before = "y";  // the current folder's, as a path remembered relative by an older run
            fs::copy_file(t.set, t.cwd + "/y");
            found = t.cwd + "/y";
        }
        if (r.set_before == remembered::usable) found = before;
        if (r.set_before != remembered::none) put(t.data + "/settings.ini", "[paths]\nrom = " + before + "\n");
        if (r.copy_in_the_search && found.empty()) found = t.copy_at(step::home_roms);
        const std::string log = t.run("--rom '" + given + "'");
        if (!found.empty()) {
            EXPECT_TRUE(harness::contains(log, "ROM " + given + " not found; using " + found + "\n")) << r.what << ": " << log;
            EXPECT_TRUE(harness::contains(log, "ROM loaded: " + found + " (")) << r.what << ": " << log;
        } else {
            EXPECT_TRUE(harness::contains(log, "ROM " + given + " not found; no other copy of the set was found\n"))
                << r.what << ": " << log;
            EXPECT_TRUE(harness::contains(log, "ROM not found: vashmere.zip\n")) << r.what << ": the toast: " << log;
            EXPECT_TRUE(harness::contains(log, "ROM " + given + " rejected: " + given + " was not found.\n"))
                << r.what << ": the status: " << log;
        }
        if (r.set_before == remembered::refused) {
            EXPECT_EQ(harness::count_of(log, "passed over"), 1u) << r.what << ": " << log;
            EXPECT_TRUE(harness::contains(log, "ROM search passed over " + before + ": Permission denied\n"))
                << r.what << ": " << log;
        } else {
            EXPECT_FALSE(harness::contains(log, "passed over")) << r.what << ": " << log;
        }
        EXPECT_FALSE(harness::contains(log, "Not a directory")) << r.what << ": " << log;
        EXPECT_FALSE(harness::contains(log, "Cannot open")) << r.what << ": " << log;
    }
}

// A current folder too deep for its whole path to be held (over the 2,048
// bytes of a path) is still the search's last step: the archive there is
// found by its bare name, as the folder is where the system looks.
TEST(rom_search_places, the_current_folder_too_deep_for_its_whole_path_is_searched_by_the_bare_name) {
    tree t;
    std::string deep = t.cwd;
    while (deep.size() <= 2100) deep += "/" + std::string(100, 'd');
    fs::create_directories(deep);
    fs::copy_file(t.set, deep + "/vashmere.zip");
    const std::string log = t.run("", deep);
    EXPECT_TRUE(harness::contains(log, "found ROM at vashmere.zip\n")) << log;
    EXPECT_TRUE(harness::contains(log, "ROM loaded: vashmere.zip (")) << log;
    EXPECT_FALSE(harness::contains(log, "passed over")) << log;
}
