// Texts longer than their room, on the program's own event loop (OpenGL
// renderer, offscreen video): a toast, a question and an error box each hold
// a fixed number of characters (159, 255, 63 for the box's title and 699 for
// its text); one cut there ends with a mark that says so, on the screen and
// in the log. Where a text is made of parts, the parts that matter stay
// whole: the ROM check's box keeps what was expected at its end and its list
// of files says how many it left out; the question of a switch to another
// ROM set keeps its end; a movie that cannot play is named with the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/ui/dialogs.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"
#include "tools/romset_builder/romset_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_return = 40, key_escape = 41, key_down = 81;
const std::string mark = "... (cut)";

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// A file name of 241 characters, made of words a line can break after.
std::string long_name() {
    std::string name;
    while (name.size() < 237) name += "long_name-part_";
    name.resize(237);
    return name + ".zip";
}

// The folders of a case: the home, and a folder the ROM browser starts in.
struct folders {
    temp_folder root{"fe_cut"};
    std::string home = root / "home", roms = root / "roms";
    std::string data = program_runner::data_dir(home);
    folders() {
        fs::create_directories(roms);
        fs::create_directories(data);
        put(data + "/settings.ini", "[paths]\nbrowse_dir = " + roms + "\n");
    }
};

// The frame a pass draws with the toast held on screen whatever the host's pace.
harness::frame_capture frame_with_the_toast(harness::app_run& run) {
    run.app->menu.toast.expires_at = UINT64_MAX;
    return harness::capture_pass(run);
}

// The texts of a frame drawn in a colour, in order.
std::vector<std::string> texts_in(const harness::frame_capture& f, uint32_t colour) {
    std::vector<std::string> out;
    for (size_t i = 0, k = 0; i < f.records.size(); i++) {
        if (f.records[i].kind != draw_record::text_box) continue;
        if (f.records[i].colour == colour) out.push_back(f.texts[k]);
        k++;
    }
    return out;
}

// Opens ROM Selection and, with the cursor keys, chooses the first row whose
// label starts so (the selected row's label is drawn in white).
void choose_in_browser(harness::app_run& run, const std::string& start) {
    menu_push(run.app->menu, PAGE_ROM_SELECTION);
    for (int i = 0; i < 40 && run.shown(PAGE_ROM_SELECTION); i++) {
        for (const std::string& t : texts_in(harness::capture_pass(run), 0xFFFFFFFFu)) {
            if (t.rfind(start, 0) != 0) continue;
            run.press(key_return);
            return;
        }
        run.press(key_down);
    }
    ADD_FAILURE() << "no row " << start;
}

// Every line of an error box's text (drawn in its colour), read to its end
// with the cursor keys.
std::vector<std::string> error_box_lines(harness::app_run& run) {
    std::vector<std::string> lines;
    for (int step = 0; step < 60; step++) {
        for (const std::string& t : texts_in(harness::capture_pass(run), 0xFFDED6D2u))
            if (t.rfind("More ", 0) != 0 && std::find(lines.begin(), lines.end(), t) == lines.end())
                lines.push_back(t);
        run.key(key_down);
    }
    return lines;
}

}  // namespace

// A toast over 159 characters, "ROM ready: " and a 241-character name, keeps
// its words and the name's start and end, shortened in its middle; a toast
// that is one long text of its own is cut at its size and ends with the
// mark. Each on the screen and in the log as shown.
TEST(cut_texts, a_toast_too_long_shortens_the_name_in_it_and_one_cut_ends_with_the_mark) {
    for (const char* window : {"320x240", "1280x720"}) {
        folders f;
        const std::string name = long_name();
        test_game::write_rom(f.roms + "/" + name);
        harness::in_child([&] {
            harness::app_run run;
            ASSERT_TRUE(run.start(f.home, {"--window", window}, harness::renderer_kind::opengl, &test_game::descriptor()));
            choose_in_browser(run, "long_name-part_");
            ASSERT_TRUE(run.app->rom_ready) << window;
            std::string toast = run.app->menu.toast.text;
            EXPECT_EQ(toast.size(), 159u) << toast;
            EXPECT_EQ(toast.rfind("ROM ready: long_name-part_", 0), 0u) << toast;
            EXPECT_TRUE(ends_with(toast, name.substr(name.size() - 20))) << toast << ": the name's end";
            EXPECT_TRUE(harness::contains(toast, "...")) << toast;
            EXPECT_FALSE(harness::contains(toast, mark)) << toast;
            EXPECT_EQ(count(run.log(), "] " + toast + "\n"), 1u) << "the log says it as shown: " << run.log();
            harness::frame_capture shown = frame_with_the_toast(run);
            bool start = false, end = false;
            for (const std::string& t : shown.texts) {
                start |= t.rfind("ROM ready: ", 0) == 0;
                end |= ends_with(t, ".zip");
            }
            EXPECT_TRUE(start && end) << window << ": the toast's lines keep its start and the name's end";

            std::string words;
            while (words.size() < 300) words += "word" + std::to_string(words.size()) + " ";
            toast_show(run.app->menu.toast, "%s", words.c_str());
            toast = run.app->menu.toast.text;
            EXPECT_EQ(toast.size(), 159u) << toast;
            EXPECT_EQ(toast.rfind("word0 word6 ", 0), 0u) << toast;
            EXPECT_TRUE(ends_with(toast, mark)) << toast;
            EXPECT_EQ(count(run.log(), "] " + toast + "\n"), 1u) << "the log says it as shown: " << run.log();
            shown = frame_with_the_toast(run);
            end = false;
            for (const std::string& t : shown.texts) end |= ends_with(t, mark);
            EXPECT_TRUE(end) << window << ": the toast's last line ends with the mark";
            EXPECT_EQ(run.finish(), 0);
        });
    }
}

// settings.ini names a sound device of 200 characters that does not open:
// the start toast says what happened, the name shortened in its middle.
TEST(cut_texts, the_start_toast_of_a_long_device_name_keeps_what_happened) {
    folders f;
    const std::string device = "Speakers-" + std::string(181, 'Z') + "-end-of-it";
    ASSERT_EQ(device.size(), 200u);
    put(f.data + "/settings.ini", "[audio]\ndevice = " + device + "\n");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(f.home, {"--window", "1280x720"}, harness::renderer_kind::opengl));
        // The device is opened beside the loop: passes until it has answered.
        ASSERT_TRUE(run.pass_until([&] { return harness::contains(run.app->menu.toast.text, "Audio device"); }, 20000))
            << run.log();
        const std::string toast = run.app->menu.toast.text;
        EXPECT_LE(toast.size(), 159u) << toast;
        EXPECT_EQ(toast.rfind("Audio device 'Speakers-ZZ", 0), 0u) << toast;
        EXPECT_TRUE(ends_with(toast, "-end-of-it' unavailable; using the default")) << toast;
        EXPECT_TRUE(harness::contains(toast, "...")) << toast;
        const harness::frame_capture shown = frame_with_the_toast(run);
        std::string spaced;
        for (const std::string& t : shown.texts) spaced += t + " ";
        EXPECT_TRUE(harness::contains(spaced, "unavailable; using the default")) << spaced;
        EXPECT_TRUE(harness::contains(run.log(), "audio device '" + device + "' unavailable (")) << "the log names it whole";
        EXPECT_EQ(run.finish(), 0);
    });
}

// An archive with every file of the set, each the wrong size, under a long
// name: the box keeps the name, the reason's start, what was expected (at its
// end), and the list of files says how many it does not show.
TEST(cut_texts, the_rom_check_s_box_keeps_its_end_and_says_how_many_files_it_left_out) {
    folders f;
    const std::string name = long_name();
    std::vector<romset::entry> entries;
    for (int row = 0; row < romset::row_count; row++) entries.push_back({romset::row_name(row), {uint8_t(row)}});
    std::string err;
    ASSERT_TRUE(romset::write_zip(f.roms + "/" + name, entries, err)) << err;
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(f.home, {"--window", "1280x720"}, harness::renderer_kind::opengl));
        choose_in_browser(run, "long_name-part_");
        ASSERT_TRUE(run.shown(PAGE_ERROR));
        const std::string text = run.app->menu.error_box.text;
        EXPECT_STREQ(run.app->menu.error_box.title, "ROM not usable");
        EXPECT_LE(text.size(), 699u);
        EXPECT_EQ(text.rfind(name + "\n\nNot the Ostrel 'vashmere' set. Wrong size/CRC: ", 0), 0u) << text;
        const std::string expected = "\n\nExpected: vashmere.zip (Ostrel set, unmodified).";
        EXPECT_TRUE(ends_with(text, expected)) << text;
        EXPECT_EQ(text.find("(cut)"), std::string::npos) << text;
        // The names shown and the number left out make the 27 files.
        const size_t list_at = text.find("Wrong size/CRC: ") + 16, more_at = text.find(" (and ");
        ASSERT_NE(more_at, std::string::npos) << text;
        int shown_names = 0;
        for (int row = 0; row < romset::row_count; row++) {
            const std::string n = romset::row_name(row);
            const size_t at = text.find(n, list_at);
            if (at != std::string::npos && at < more_at) shown_names++;
        }
        const int left_out = std::atoi(text.c_str() + more_at + 6);
        EXPECT_GT(left_out, 0) << text;
        EXPECT_GT(shown_names, 10) << "most of the list is shown: " << text;
        EXPECT_EQ(shown_names + left_out, romset::row_count) << text;
        EXPECT_EQ(text.find(" more)", more_at), more_at + 6 + std::to_string(left_out).size()) << text;
        EXPECT_TRUE(harness::contains(run.log(), "ROM not usable: " + text)) << run.log();
        // On the screen, read to its end: the last line is what was expected,
        // and the count is there.
        const std::vector<std::string> lines = error_box_lines(run);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Expected: vashmere.zip (Ostrel set, unmodified).");
        bool counted = false;
        for (const std::string& l : lines) counted |= harness::contains(l, "(and " + std::to_string(left_out) + " more)");
        EXPECT_TRUE(counted);
        EXPECT_EQ(run.finish(), 0);
    });
}

// The question of a switch to a set with a long name keeps its end (the
// game ends); a question, an error box's title and its text cut at their
// sizes end with the mark, drawn.
TEST(cut_texts, a_question_keeps_its_end_and_texts_cut_at_their_sizes_end_with_the_mark) {
    folders f;
    const std::string name = long_name();
    test_game::write_rom(f.roms + "/" + name);
    test_game::write_rom(f.root / "vashmere.zip");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(f.home, {"--rom", f.root / "vashmere.zip", "--no-menu", "--window", "1280x720"},
                              harness::renderer_kind::opengl, &test_game::descriptor()));
        ASSERT_TRUE(run.app->running);
        run.press(key_escape);
        choose_in_browser(run, "long_name-part_");
        ASSERT_TRUE(run.shown(PAGE_CONFIRM));
        const std::string question = run.app->menu.dialog.message;
        EXPECT_TRUE(ends_with(question, "? The current game will end.")) << question;
        EXPECT_EQ(question.rfind("Switch to long_name-part_", 0), 0u) << question;
        harness::frame_capture shown = harness::capture_pass(run);
        EXPECT_TRUE(shown.has_text_containing("The current game will end.")) << "drawn whole";
        run.press(key_escape);

        // Over their sizes: a question of 400 characters, a title of 100, a text of 1,000.
        std::string words;
        while (words.size() < 1000) words += "word" + std::to_string(words.size()) + " ";
        dialog_open(run.app->menu, CONFIRM_NEW_GAME, 0, "%s", words.substr(0, 400).c_str());
        const std::string cut_question = run.app->menu.dialog.message;
        EXPECT_EQ(cut_question.size(), 255u);
        EXPECT_TRUE(ends_with(cut_question, mark)) << cut_question;
        shown = harness::capture_pass(run);
        bool drawn = false;
        for (const std::string& t : shown.texts) drawn |= ends_with(t, mark);
        EXPECT_TRUE(drawn) << "the question's last line ends with the mark";
        run.press(key_escape);

        error_box_show(run.app->menu, std::string(100, 'T').c_str(), "%s", words.c_str());
        const std::string title = run.app->menu.error_box.title, text = run.app->menu.error_box.text;
        EXPECT_EQ(title, std::string(63 - mark.size(), 'T') + mark);
        EXPECT_EQ(text.size(), 699u);
        EXPECT_TRUE(ends_with(text, mark)) << text;
        const std::string log = run.log();
        EXPECT_TRUE(harness::contains(log, title + ": " + text + "\n")) << "logged as shown";
        shown = harness::capture_pass(run);
        drawn = false;
        for (const std::string& t : shown.texts) drawn |= ends_with(t, mark) && t.find('T') != std::string::npos;
        EXPECT_TRUE(drawn) << "the title ends with the mark";
        std::string all;
        for (const std::string& l : error_box_lines(run)) all += l + " ";
        EXPECT_TRUE(ends_with(all, mark + " ")) << "the text read to its end ends with the mark: " << all;
        EXPECT_EQ(run.finish(), 0);
    });
}

// Extras -> Play Latest Movie with a newest movie that is empty, not a
// movie, or cut short: the toast names the file and says why.
TEST(cut_texts, a_movie_that_cannot_play_is_named_with_the_reason) {
    const std::string movie(std::string("FEMOVIE1") + std::string("\x40\x00\x00\x00", 4) + std::string(20, 'c'));
    struct row {
        const char* what;
        std::string bytes;
        std::string reason;
    } rows[] = {
        {"an empty file", "", "file is empty"},
        {"garbage", "not a movie at all", "not a movie file"},
        {"a file cut short", movie, "file is truncated (32 of 76 bytes)"},
    };
    for (const row& r : rows) {
        temp_folder home("fe_cut");
        test_game::write_rom(home / "vashmere.zip");
        const std::string movies = program_runner::data_dir(home.path) + "/movies";
        fs::create_directories(movies);
        const std::string file = movies + "/movie-20990101-000000.femv";
        put(movies + "/movie-20240101-000000.femv", "older");
        put(file, r.bytes);
        harness::in_child([&] {
            harness::app_run run;
            ASSERT_TRUE(run.start(home.path, {"--rom", home / "vashmere.zip", "--window", "1280x720"},
                                  harness::renderer_kind::opengl, &test_game::descriptor()));
            ASSERT_TRUE(run.shown(PAGE_MAIN));
            menu_push(run.app->menu, PAGE_EXTRAS);
            run.pass();
            // Down to the row (the help is the drawn row's: a pass without
            // a key draws the row the cursor moved to), then Return.
            for (int i = 0; i < 20 && std::string(run.app->menu.help_text) !=
                                          "Loads the movie's starting point and replays its inputs.";
                 i++) {
                run.press(key_down);
                run.pass();
            }
            run.press(key_return);
            // The path whole where the toast holds it, else cut in its middle.
            const std::string toast = run.app->menu.toast.text;
            const std::string whole = "Cannot play movie " + file + ": " + r.reason;
            if (whole.size() <= 159) {
                EXPECT_EQ(toast, whole) << r.what;
            }
            EXPECT_EQ(toast.rfind("Cannot play movie /", 0), 0u) << toast;
            EXPECT_TRUE(ends_with(toast, "movie-20990101-000000.femv: " + r.reason)) << toast;
            EXPECT_TRUE(harness::contains(run.log(), "] " + toast + "\n")) << r.what;
            const harness::frame_capture shown = frame_with_the_toast(run);
            // The toast's lines, run together (a path breaks after a '/', '-'
            // or '_'), and with a blank between them (words break at a blank).
            std::string joined, spaced;
            for (const std::string& t : shown.texts) {
                joined += t;
                spaced += t + " ";
            }
            EXPECT_TRUE(harness::contains(joined, "movie-20990101-000000.femv")) << r.what << ": the file is named";
            EXPECT_TRUE(harness::contains(spaced, r.reason)) << r.what << ": the reason is shown";
            EXPECT_FALSE(run.app->running) << r.what;
            EXPECT_EQ(run.finish(), 0);
        });
    }
}
