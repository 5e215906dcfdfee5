// Movies and save slots as a user meets them on the program's event loop
// (the stand-in game, OpenGL renderer): a movie's long name keeps its start
// and its extension inside the window and on the Pause page; a movie cut
// inside a frame says so when it ends; an empty file, a file cut short and a
// damaged one are each named one way, for a slot as for a movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/session/game_session.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_return = 40, key_escape = 41, key_left = 80, key_down = 81, key_f5 = 62;

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The home of a case, with the stand-in ROM set.
struct home_with_rom {
    temp_folder home{"fe_short"};
    std::string rom = home / "vashmere.zip";
    std::string data = program_runner::data_dir(home.path);
    home_with_rom() { test_game::write_rom(rom); }
};

bool start(harness::app_run& run, const home_with_rom& h, const char* window) {
    return run.start(h.home.path, {"--rom", h.rom, "--no-menu", "--window", window}, harness::renderer_kind::opengl,
                     &test_game::descriptor());
}

// Moves the cursor of the page shown down to the row whose help is this
// (the help is the drawn row's), then chooses it.
void choose(harness::app_run& run, const std::string& help) {
    for (int i = 0; i < 30 && std::string(run.app->menu.help_text) != help; i++) {
        run.press(key_down);
        run.pass();
    }
    ASSERT_EQ(std::string(run.app->menu.help_text), help);
    run.press(key_return);
}

// Pause page, then its Extras page.
void open_extras(harness::app_run& run) {
    ASSERT_FALSE(run.app->menu_open);
    run.press(key_escape);
    ASSERT_TRUE(run.shown(PAGE_PAUSE));
    run.pass();
    choose(run, "Rewind, input movie recording, screenshots.");
    ASSERT_TRUE(run.shown(PAGE_EXTRAS));
    run.pass();
}

// Records a movie of this many frames through the Extras page; its path.
std::string record_movie(harness::app_run& run, int frames) {
    open_extras(run);
    choose(run, "Records your inputs from the current moment; replays exactly.");
    EXPECT_TRUE(movie_recording(&run.app->movie));
    for (int i = 0; i < frames; i++) run_game_frame(*run.app);
    const std::string path = run.app->movie.record_path;
    open_extras(run);
    choose(run, run.app->movie.status);  // Stop Recording: its help is the movie's line
    EXPECT_FALSE(movie_recording(&run.app->movie));
    run.press(key_escape);
    run.press(key_escape);
    EXPECT_FALSE(run.app->menu_open);
    return path;
}

// Plays the newest movie through the Extras page and its question.
void play_latest(harness::app_run& run) {
    open_extras(run);
    choose(run, "Loads the movie's starting point and replays its inputs.");
    ASSERT_TRUE(run.shown(PAGE_CONFIRM));
    run.press(key_left);
    run.press(key_return);
    ASSERT_FALSE(run.app->menu_open);
    ASSERT_TRUE(movie_playing(&run.app->movie));
}

// The movies folder holding only this movie, under this name.
void only_movie(const std::string& folder, const std::string& name, const std::string& bytes) {
    for (auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
    put(folder + "/" + name, bytes);
}

// The first text drawn that starts so.
const draw_record* text_starting(const harness::frame_capture& f, const std::string& start, std::string* text) {
    for (size_t i = 0, k = 0; i < f.records.size(); i++) {
        if (f.records[i].kind != draw_record::text_box) continue;
        if (f.texts[k].rfind(start, 0) == 0) {
            *text = f.texts[k];
            return &f.records[i];
        }
        k++;
    }
    return nullptr;
}

}  // namespace

// A movie of a 227-character name: the label over the game and the Pause
// page's subtitle keep "PLAY", the name's start and its extension, with "..."
// where it is shortened, inside the window's margins at every size; the
// subtitle inside the menu's panel, short of its edge.
TEST(short_files, a_long_movie_name_keeps_its_start_and_extension_inside_the_window) {
    for (const char* window : {"320x240", "640x480", "1280x720", "1920x1080"}) {
        home_with_rom h;
        harness::in_child([&] {
            harness::app_run run;
            ASSERT_TRUE(start(run, h, window));
            const std::string recorded = record_movie(run, 400);
            std::string name = "movie-20990101-000000-";
            while (name.size() < 222) name += "long_name ";
            name = name.substr(0, 222) + ".femv";
            ASSERT_EQ(name.size(), 227u);
            only_movie(h.data + "/movies", name, get(recorded));
            play_latest(run);
            EXPECT_EQ(std::string(run.app->movie.status), "PLAY " + name) << "the name is kept whole";

            harness::frame_capture f = harness::capture_pass(run);
            std::string label;
            const draw_record* r = text_starting(f, "PLAY movie-2099", &label);
            ASSERT_NE(r, nullptr) << window << ": " << ::testing::PrintToString(f.texts);
            EXPECT_TRUE(ends_with(label, ".femv")) << window << ": " << label;
            EXPECT_NE(label.find("..."), std::string::npos) << window << ": " << label;
            // Shortened, it keeps the margin it has on its right on its left too.
            const int margin = menu_u(run.app->menu, 24);
            EXPECT_GE(r->x0, margin) << window << ": " << label << " runs into the left margin";
            EXPECT_LE(r->x1, f.width - margin) << window << ": " << label << " runs into the right margin";

            run.press(key_escape);
            ASSERT_TRUE(run.shown(PAGE_PAUSE));
            f = harness::capture_pass(run);
            std::string subtitle;
            r = text_starting(f, "PLAY movie-2099", &subtitle);
            ASSERT_NE(r, nullptr) << window << ": " << ::testing::PrintToString(f.texts);
            EXPECT_TRUE(ends_with(subtitle, ".femv")) << window << ": " << subtitle;
            EXPECT_NE(subtitle.find("..."), std::string::npos) << window << ": " << subtitle;
            EXPECT_GE(r->x0, 0) << window;
            EXPECT_LE(r->x1, f.width) << window << ": " << subtitle;
            // Inside the menu's panel over the game (a box of the output's
            // height from its left edge): the picture right of it stays clear.
            const draw_record* panel = nullptr;
            for (const draw_record& b : f.records)
                if (!panel && b.kind == draw_record::fill_box && b.x0 == 0 && b.y0 == 0 && b.y1 == f.height &&
                    b.x1 < f.width)
                    panel = &b;
            ASSERT_NE(panel, nullptr) << window;
            EXPECT_LE(r->x1, panel->x1 - menu_u(run.app->menu, 16))
                << window << ": " << subtitle << " runs into the panel's margin";
            // And the list, in the smallest window too: the selected row's
            // highlight (the box its accent bar starts) spans it.
            const menu_state& m = run.app->menu;
            const draw_record *bar = nullptr, *row = nullptr;
            for (const draw_record& b : f.records)
                if (!bar && b.kind == draw_record::fill_box && b.colour == m.view.accent && b.x1 - b.x0 == menu_u(m, 4))
                    bar = &b;
            ASSERT_NE(bar, nullptr) << window;
            for (const draw_record& b : f.records)
                if (!row && b.kind == draw_record::fill_box && b.x0 == bar->x0 && b.y0 <= bar->y0 && b.x1 > bar->x1)
                    row = &b;
            ASSERT_NE(row, nullptr) << window;
            EXPECT_LE(row->x1, panel->x1) << window << ": the list runs past the panel";
            EXPECT_EQ(run.finish(), 0);
        });
    }
}

// While a movie records and while it plays, its label over the game is drawn
// in its red (0xFF5A5A at 86% over the picture): where the ink covers a pixel
// whole, the red is near full and the green and blue near a third. The pixel
// of the label's box that is reddest is such a one: nothing the window shows
// under it there (the border beside the stand-in game's picture) is as red.
TEST(short_files, the_movie_s_label_is_drawn_in_its_red_over_the_game) {
    home_with_rom h;
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(start(run, h, "1920x1080"));
        auto label_is_red = [&](const std::string& start_of_label) {
            const harness::frame_capture f = harness::capture_pass(run);
            std::string label;
            const draw_record* r = text_starting(f, start_of_label, &label);
            ASSERT_NE(r, nullptr) << ::testing::PrintToString(f.texts);
            int best = -1000;
            uint32_t reddest = 0;
            for (uint32_t p : harness::box_pixels(f, *r)) {
                const int red = int(p >> 16 & 0xFF), green = int(p >> 8 & 0xFF), blue = int(p & 0xFF);
                if (red - (green + blue) / 2 > best) best = red - (green + blue) / 2, reddest = p;
            }
            // 0xFF, 0x5A, 0x5A at 0xDC / 0xFF over whatever the picture has there.
            const int red = int(reddest >> 16 & 0xFF), green = int(reddest >> 8 & 0xFF), blue = int(reddest & 0xFF);
            EXPECT_GE(red, 0xFF * 0xDC / 0xFF - 2) << label << ": " << std::hex << reddest;
            EXPECT_GE(green, 0x5A * 0xDC / 0xFF - 2) << label << ": " << std::hex << reddest;
            EXPECT_LE(green, 0x5A * 0xDC / 0xFF + (0xFF - 0xDC) + 2) << label << ": " << std::hex << reddest;
            EXPECT_GE(blue, 0x5A * 0xDC / 0xFF - 2) << label << ": " << std::hex << reddest;
            EXPECT_LE(blue, 0x5A * 0xDC / 0xFF + (0xFF - 0xDC) + 2) << label << ": " << std::hex << reddest;
        };
        open_extras(run);
        choose(run, "Records your inputs from the current moment; replays exactly.");
        ASSERT_TRUE(movie_recording(&run.app->movie));
        ASSERT_FALSE(run.app->menu_open);
        for (int i = 0; i < 30; i++) run_game_frame(*run.app);
        label_is_red("REC movie-");
        open_extras(run);
        choose(run, run.app->movie.status);  // Stop Recording: its help is the movie's line
        run.press(key_escape);
        run.press(key_escape);
        ASSERT_FALSE(run.app->menu_open);
        play_latest(run);
        label_is_red("PLAY movie-");
        EXPECT_EQ(run.finish(), 0);
    });
}

// A movie whose end is cut inside a frame's input (1 byte, or 819: 204
// frames and three bytes of one more) plays every whole frame and then says
// the file is truncated; a whole one just finishes.
TEST(short_files, a_movie_cut_inside_a_frame_says_so_when_it_ends) {
    home_with_rom h;
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(start(run, h, "1280x720"));
        const int frames = 300;
        const std::string movie = get(record_movie(run, frames));
        const size_t words_from = movie.size() - size_t(frames) * 4;
        struct row {
            size_t cut;
            std::string toast;
        } rows[] = {
            {0, "Playback finished"},
            {1, "Playback finished: file is truncated (frame 300's input is cut short)"},
            // 1,200 bytes of words less 819: 95 whole frames and one byte of the 96th.
            {819, "Playback finished: file is truncated (frame 96's input is cut short)"},
        };
        for (const row& r : rows) {
            only_movie(h.data + "/movies", "movie-20990101-000000.femv", movie.substr(0, movie.size() - r.cut));
            play_latest(run);
            const size_t whole_frames = (movie.size() - r.cut - words_from) / 4;
            const uint64_t from = run.app->frame_count;
            for (int i = 0; i < 1000 && movie_playing(&run.app->movie); i++) run_game_frame(*run.app);
            EXPECT_FALSE(movie_playing(&run.app->movie)) << r.cut;
            EXPECT_EQ(run.app->frame_count - from, whole_frames + 1) << r.cut << ": every whole frame, then the end";
            EXPECT_EQ(std::string(run.app->menu.toast.text), r.toast) << r.cut;
            run.app->menu.toast.expires_at = UINT64_MAX;
            const harness::frame_capture f = harness::capture_pass(run);
            std::string spaced;
            for (const std::string& t : f.texts) spaced += t + " ";
            EXPECT_NE(spaced.find(r.cut ? "file is truncated" : "Playback finished"), std::string::npos) << spaced;
        }
        EXPECT_EQ(run.finish(), 0);
    });
}

// Save slots that are empty, cut short or damaged, and the same faults of a
// movie: each fault has one name, on the Load State page, in the box of a
// load and in the movie's toast.
TEST(short_files, an_empty_a_cut_and_a_damaged_file_are_named_alike_for_slots_and_movies) {
    home_with_rom h;
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(start(run, h, "1280x720"));
        for (int i = 0; i < 5; i++) run_game_frame(*run.app);
        run.press(key_f5);  // quick save into slot 1
        std::string folder;
        for (auto& e : fs::directory_iterator(h.data + "/states")) folder = e.path().string();
        const std::string good = get(folder + "/slot01.fest");
        ASSERT_GT(good.size(), 1000u);
        std::string flipped = good;
        flipped[good.size() / 2] ^= 0x10;
        put(folder + "/slot02.fest", "");
        put(folder + "/slot03.fest", good.substr(0, good.size() - 1));
        put(folder + "/slot04.fest", good.substr(0, 1000));
        put(folder + "/slot05.fest", flipped);
        const std::string reasons[] = {
            "file is empty",
            "file is truncated (" + std::to_string(good.size() - 1) + " of " + std::to_string(good.size()) + " bytes)",
            "file is truncated",
            "file is damaged (checksum mismatch)",
        };
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        run.pass();
        choose(run, "Choose a slot to load.");
        ASSERT_TRUE(run.shown(PAGE_LOAD_STATE));
        for (int slot = 2; slot <= 5; slot++) {
            run.app->menu.cursor[PAGE_LOAD_STATE] = slot;  // row 0 is the autosave
            const harness::frame_capture f = harness::capture_pass(run);
            EXPECT_STREQ(run.app->slots[slot].error, reasons[slot - 2].c_str()) << slot;
            EXPECT_TRUE(f.has_text(reasons[slot - 2])) << slot << ": under the preview";
        }
        run.press(key_escape);
        run.press(key_escape);

        // The same faults of a movie, in its toast.
        const std::string movies = h.data + "/movies";
        fs::create_directories(movies);
        const std::string recorded = get(record_movie(run, 4));
        const std::string cut = recorded.substr(0, 100);
        for (const auto& [bytes, reason] : {std::pair<std::string, std::string>{"", "file is empty"},
                                            {cut, "file is truncated (100 of "}}) {
            only_movie(movies, "movie-20990101-000000.femv", bytes);
            open_extras(run);
            choose(run, "Loads the movie's starting point and replays its inputs.");
            run.press(key_left);
            run.press(key_return);
            const std::string toast = run.app->menu.toast.text;
            EXPECT_NE(toast.find("movie-20990101-000000.femv: " + reason), std::string::npos) << toast;
            run.press(key_escape);
            run.press(key_escape);
        }
        EXPECT_EQ(run.finish(), 0);
    });
}
