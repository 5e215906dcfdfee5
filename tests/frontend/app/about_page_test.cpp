// The About page as a user reads it, on the program's own event loop (OpenGL
// renderer, offscreen video) in windows at scale 1 to 8 and at 1280x720 and
// 1920x1080, reached from the Main Menu with the keys and read to its end
// with the Down key:
// - it says the program's version (and its kind) under its title;
// - it names, with its licence, every library the built program links (read
//   from the program file's own list of the libraries it needs), and the font
//   it carries compiled in;
// - no text runs past the window's edges, and the text never reaches the four
//   lines below it: where it is too long for its room it scrolls, and its last
//   line's room says so ("More below" exactly while lines are hidden below),
//   and a text that just fills its room is shown whole, without the sign.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/pages/pages.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

constexpr int key_return = 40, key_down = 81, key_up = 82;
constexpr uint32_t text_colour = 0xFFDCD2CEu;  // the About text's lines
const char heading_start[] = "The frontend's libraries";

// The libraries a program file names as needed (its DT_NEEDED entries), read
// from its dynamic section; empty when the file is not a 64-bit ELF file.
std::vector<std::string> needed_libraries(const std::string& path) {
    const std::string f = program_runner::slurp(path);
    std::vector<std::string> out;
    Elf64_Ehdr eh;
    if (f.size() < sizeof eh || f.compare(0, SELFMAG, ELFMAG) != 0 || f[EI_CLASS] != ELFCLASS64) return out;
    std::memcpy(&eh, f.data(), sizeof eh);
    auto section = [&](size_t i, Elf64_Shdr& sh) {
        const size_t at = size_t(eh.e_shoff) + i * sizeof sh;
        if (i >= eh.e_shnum || at + sizeof sh > f.size()) return false;
        std::memcpy(&sh, f.data() + at, sizeof sh);
        return sh.sh_offset + sh.sh_size <= f.size();
    };
    for (size_t i = 0; i < eh.e_shnum; i++) {
        Elf64_Shdr dyn, str;
        if (!section(i, dyn) || dyn.sh_type != SHT_DYNAMIC || !section(dyn.sh_link, str)) continue;
        for (size_t d = 0; (d + 1) * sizeof(Elf64_Dyn) <= dyn.sh_size; d++) {
            Elf64_Dyn e;
            std::memcpy(&e, f.data() + dyn.sh_offset + d * sizeof e, sizeof e);
            if (e.d_tag == DT_NULL) break;
            if (e.d_tag == DT_NEEDED && e.d_un.d_val < str.sh_size)
                out.emplace_back(f.c_str() + str.sh_offset + e.d_un.d_val);
        }
    }
    return out;
}

// What the page must say of each library the program may link: the start of
// its file name and the words naming it and its licence. The C and C++
// runtime and the maths library are the system's own, not the program's.
struct library_credit {
    const char* file;
    const char* credit;  // "" for the system's own
};
const library_credit credits[] = {
    {"libSDL2-2.0.so", "SDL2: zlib licence"},
    {"libz.so", "zlib: zlib licence"},
    {"libzip.so", "libzip (BSD 3-clause licence"},
    {"libsamplerate.so", "libsamplerate: BSD 2-clause licence"},
    {"libX11.so", "Xlib: X11 licence"},
    {"libc.so", ""},
    {"libm.so", ""},
    {"libstdc++.so", ""},
    {"libgcc_s.so", ""},
};

struct about_page : ::testing::TestWithParam<harness::window_size> {
    temp_folder home{"fe_about"};
    const std::string set = program_runner::idle_set();
};

// From the Main Menu's first row, up past Exit to About, and in.
void open_about(harness::app_run& run) {
    run.press(key_up);
    run.press(key_up);
    run.press(key_return);
}

}  // namespace

TEST(about_page_rig, the_program_file_s_libraries_are_read) {
    const std::vector<std::string> libs = needed_libraries(FE_PROGRAM_PATH);
    ASSERT_FALSE(libs.empty()) << FE_PROGRAM_PATH;
    bool sdl = false, c = false;
    for (const std::string& l : libs) {
        sdl |= l.rfind("libSDL2", 0) == 0;
        c |= l.rfind("libc.so", 0) == 0;
    }
    EXPECT_TRUE(sdl && c) << "SDL2 and the C library are among those read";
    temp_folder dir("fe_about_rig");
    put(dir / "not_elf", "#!/bin/sh\n");
    EXPECT_TRUE(needed_libraries(dir / "not_elf").empty());
}

TEST_P(about_page, says_the_version_and_every_linked_library_s_licence_and_keeps_to_the_window) {
    const std::vector<std::string> libs = needed_libraries(FE_PROGRAM_PATH);
    ASSERT_FALSE(libs.empty()) << "the libraries of " << FE_PROGRAM_PATH << " could not be read";
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--window", GetParam().window}, harness::renderer_kind::opengl));
        run.pass();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(run.app->renderer, &w, &h);
        ASSERT_EQ(std::to_string(w) + "x" + std::to_string(h), GetParam().window);
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        open_about(run);
        ASSERT_TRUE(run.shown(PAGE_ABOUT));

        const std::string version = std::string("Version ") + vashmere_game.version + ", " + vashmere_game.kind;
        std::vector<std::string> read;  // every line of the text shown, in order
        bool ended = false;
        for (int step = 0; step < 200 && !ended; step++) {
            const harness::frame_capture f = harness::texts_of_pass(run);
            ASSERT_TRUE(run.shown(PAGE_ABOUT));
            if (step == 0) {
                EXPECT_TRUE(f.has_text(version)) << "the version under the title";
            }
            int info_top = f.height;
            std::vector<std::string> lines;
            std::vector<int> tops;
            int last_bottom = 0;
            for (size_t i = 0, k = 0; i < f.records.size(); i++) {
                const draw_record& r = f.records[i];
                if (r.kind != draw_record::text_box) continue;
                const std::string& t = f.texts[k++];
                if (r.x0 < 0 || r.y0 < 0 || r.x1 > f.width || r.y1 > f.height)
                    ADD_FAILURE() << GetParam().window << ": past the window's edge: \"" << t << "\"";
                if (t.rfind("Data folder: ", 0) == 0) info_top = std::min(info_top, r.y0);
                if (r.colour == text_colour) {
                    lines.push_back(t);
                    tops.push_back(r.y0);
                    last_bottom = std::max(last_bottom, r.y1);
                }
            }
            ASSERT_FALSE(lines.empty());
            // The licences stand apart from the game's text: an empty line comes before their heading.
            for (size_t k = 1; k < lines.size(); k++)
                if (lines[k].rfind(heading_start, 0) == 0) {
                    EXPECT_GE(tops[k] - tops[k - 1], menu_u(run.app->menu, 30) * 3 / 2)
                        << GetParam().window << ": no empty line before \"" << lines[k] << "\"";
                }
            const draw_record* below = f.text("More below: Up/Down");
            const draw_record* above = f.text("More above: Up/Down");
            for (const draw_record* hint : {below, above})
                if (hint) {
                    EXPECT_GT(hint->y0, last_bottom) << "the sign is below the text's lines";
                    last_bottom = std::max(last_bottom, hint->y1);
                }
            EXPECT_LT(last_bottom, info_top) << GetParam().window << ": the text reaches the lines below it";
            // After the lines read so far, without those seen again.
            size_t overlap = std::min(read.size(), lines.size());
            for (;; overlap--) {
                bool same = true;
                for (size_t k = 0; k < overlap && same; k++) same = read[read.size() - overlap + k] == lines[k];
                if (same || overlap == 0) break;
            }
            for (size_t k = overlap; k < lines.size(); k++) read.push_back(lines[k]);
            // The last licence shown: the end is read.
            ended = harness::contains(lines.back(), "Bitstream, Inc.");
            EXPECT_EQ(below != nullptr, !ended) << GetParam().window << ": \"More below\" exactly while lines are hidden";
            if (ended && step > 0) {
                EXPECT_NE(above, nullptr) << "scrolled to its end, the page says more is above";
            }
            if (step == 0) {
                EXPECT_EQ(above, nullptr);
            }
            run.key(key_down);
        }
        ASSERT_TRUE(ended) << GetParam().window << ": the text's end was never shown";

        std::string all;
        for (const std::string& l : read) all += " " + l;
        all = harness::frame_capture::single_spaced(all);
        for (const std::string& lib : libs) {
            const library_credit* c = nullptr;
            for (const library_credit& k : credits)
                if (lib.rfind(k.file, 0) == 0) c = &k;
            if (!c) {
                ADD_FAILURE() << "the program links " << lib << ", which the About page does not name";
                continue;
            }
            if (c->credit[0]) {
                EXPECT_TRUE(harness::contains(all, c->credit)) << lib << ": \"" << c->credit << "\"\n" << all;
            }
        }
        EXPECT_TRUE(harness::contains(all, "The frontend's libraries and font, each under its own licence:")) << all;
        EXPECT_TRUE(harness::contains(all, "DejaVu Sans, the interface font: Bitstream Vera licence")) << all;
        EXPECT_TRUE(harness::contains(all, harness::frame_capture::single_spaced(vashmere_game.about)))
            << "the game's own About text, whole";
        EXPECT_EQ(run.finish(), 0);
    });
}

// A game that gives no version, or no kind: the page says what it has, and
// nothing that reads as a version left blank.
TEST(about_page_subtitle, says_the_version_and_the_kind_each_only_where_the_game_gives_it) {
    temp_folder home("fe_about_subtitle");
    const std::string set = program_runner::idle_set();
    struct subtitle_case {
        const char* version;
        const char* kind;
        const char* shown;  // null: no subtitle
    } cases[] = {
        {"2.5", "native port", "Version 2.5, native port"},
        {"", "native port", "native port"},
        {"2.5", "", "Version 2.5"},
        {"", "", nullptr},
    };
    for (const subtitle_case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " / " + c.kind);
        harness::in_child([&] {
            static game_descriptor game;
            game = vashmere_game;
            game.version = c.version;
            game.kind = c.kind;
            harness::app_run run;
            ASSERT_TRUE(run.start(home.path, {"--rom", set, "--window", "1280x720"}, harness::renderer_kind::opengl, &game));
            run.pass();
            open_about(run);
            ASSERT_TRUE(run.shown(PAGE_ABOUT));
            const harness::frame_capture f = harness::texts_of_pass(run);
            const int subtitle_size = menu_u(run.app->menu, 18), title_y = menu_u(run.app->menu, 36 + 87);
            std::vector<std::string> subtitles;
            for (size_t i = 0, k = 0; i < f.records.size(); i++) {
                if (f.records[i].kind != draw_record::text_box) continue;
                const std::string& t = f.texts[k++];
                // The subtitle's line: beside the title's accent bar, above the text.
                if (f.records[i].size == subtitle_size && f.records[i].y0 < title_y + subtitle_size &&
                    f.records[i].y1 > title_y)
                    subtitles.push_back(t);
            }
            if (c.shown) {
                EXPECT_EQ(subtitles, std::vector<std::string>{c.shown});
            } else {
                EXPECT_TRUE(subtitles.empty()) << subtitles.front();
            }
            EXPECT_EQ(run.finish(), 0);
        });
    }
}

// The game's text made one line longer at a time, from none to more than the
// page has room for: while the page's last line is shown, nothing says that
// more follows, and while it is not, "More below" does (the text that just
// fits its room is shown whole, without the sign taking a line of it).
TEST(about_page_fit, a_text_is_shown_whole_without_a_sign_up_to_the_line_that_fills_its_room) {
    temp_folder home("fe_about_fit");
    const std::string set = program_runner::idle_set();
    harness::in_child([&] {
        std::string about;
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--window", "1280x720"}, harness::renderer_kind::opengl));
        run.pass();
        // The program's own copy of the game's descriptor, which its pages read.
        ASSERT_EQ(run.app->game, &run.app->game_copy);
        open_about(run);
        ASSERT_TRUE(run.shown(PAGE_ABOUT));
        bool whole_seen = false, cut_seen = false;
        int last_line_top = 0;  // of the longest text shown whole
        for (int n = 0; n <= 30; n++) {
            about.clear();
            for (int k = 1; k <= n; k++) about += (k > 1 ? "\n" : "") + std::string("Line ") + std::to_string(k);
            run.app->game_copy.about = about.c_str();
            const harness::frame_capture f = harness::texts_of_pass(run);
            const bool last_shown = f.has_text_containing("Bitstream, Inc.");
            const bool first_shown = n == 0 ? f.has_text_containing(heading_start) : f.has_text("Line 1");
            EXPECT_TRUE(first_shown) << n << " lines: the text's start";
            EXPECT_EQ(f.has_text("More below: Up/Down"), !last_shown) << n << " lines";
            EXPECT_FALSE(last_shown && f.has_text("More above: Up/Down")) << n << " lines";
            if (last_shown) {
                EXPECT_FALSE(cut_seen) << n << " lines: a longer text is shown whole after a shorter one was not";
                whole_seen = true;
                for (size_t i = 0, k = 0; i < f.records.size(); i++)
                    if (f.records[i].kind == draw_record::text_box && harness::contains(f.texts[k++], "Bitstream, Inc."))
                        last_line_top = f.records[i].y0;
            } else if (!cut_seen && whole_seen) {
                // The first text too long: the sign is where its last line would have been drawn.
                const draw_record* sign = f.text("More below: Up/Down");
                ASSERT_NE(sign, nullptr);
                EXPECT_LT(std::abs(sign->y0 - last_line_top), menu_u(run.app->menu, 30) / 2)
                    << n << " lines: the sign is not in the place of the text's last line";
            }
            if (!last_shown) cut_seen = true;
        }
        EXPECT_TRUE(whole_seen && cut_seen) << "texts that fit and texts that do not";
        EXPECT_EQ(run.finish(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(window_sizes, about_page, ::testing::ValuesIn(harness::window_sizes),
                         [](const auto& info) { return std::string(info.param.name); });
