// A --rom that is refused while settings.ini remembers another set: the main
// page says why no set is ready and names the archive it is about, so that
// the message does not read as the remembered set's (the one the ROM
// Selection row and its help name). The name fits the panel, a long one cut
// in its middle with its extension kept, and the message is drawn below it,
// never over it; in a window too narrow for the panel, the first row's help
// says both. The program runs pass by pass in a child (the OpenGL renderer on
// the offscreen driver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tools/romset_builder/romset_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_down = 81;
const char reason[] = "Not the Ostrel 'vashmere' set. Wrong size/CRC: program_02.rom";
constexpr uint32_t message_colour = 0xFFD2C8C8u;  // the message's lines in the panel

int row_of(const std::string& name) {
    for (int row = 0; row < romset::row_count; row++)
        if (name == romset::row_name(row)) return row;
    return -1;
}

struct refused_case {
    const char* what;
    const char* window;
    std::string name;  // of the refused archive
    bool in_panel;     // the window has room for the panel beside the list
};

}  // namespace

TEST(refused_set_named, the_main_page_names_the_archive_its_message_is_about) {
    std::string long_name = "an_archive_of_a_long_name_";
    while (long_name.size() < 150) long_name += "with_more_words_";
    long_name += "bad_crc.zip";
    const refused_case cases[] = {
        {"a window with the panel", "1280x720", "bad_crc.zip", true},
        {"a long name in the panel", "1280x720", long_name, true},
        {"the smallest window with the panel", "640x480", "bad_crc.zip", true},
        {"a long name in a large window", "1920x1080", long_name, true},
        {"a window too narrow for the panel", "320x240", "bad_crc.zip", false},
    };
    const int program_02 = row_of("program_02.rom");
    ASSERT_GE(program_02, 0);
    for (const refused_case& c : cases) {
        temp_folder home("fe_refused");
        const std::string data = program_runner::data_dir(home.path);
        fs::create_directories(data);
        const std::string remembered = home / "sound.zip", refused = home / c.name;
        fs::copy_file(program_runner::idle_set(), remembered);
        romset::content content;
        content.fill = romset::fill_kind::zero;
        romset::variant broken;
        broken.wrong_crc = {program_02};
        std::string err;
        ASSERT_TRUE(romset::build_set(refused, content, broken, err)) << err;
        put(data + "/settings.ini", "[paths]\nrom = " + remembered + "\n");
        harness::in_child([&] {
            harness::app_run run;
            ASSERT_TRUE(run.start(home.path, {"--rom", refused, "--window", c.window}, harness::renderer_kind::opengl))
                << c.what;
            ASSERT_FALSE(run.app->rom_ready) << c.what;
            ASSERT_STREQ(run.app->status_message, reason) << c.what;
            ASSERT_TRUE(run.shown(PAGE_MAIN)) << c.what;
            const harness::frame_capture f = harness::capture_pass(run);
            if (c.in_panel) {
                const draw_record* title = f.text("ROM not ready");
                ASSERT_NE(title, nullptr) << c.what << ": " << ::testing::PrintToString(f.texts);
                const std::string shown = f.text_after("ROM not ready");
                const draw_record* name = f.text(shown);
                ASSERT_NE(name, nullptr);
                if (c.name.size() < 40) {
                    EXPECT_EQ(shown, c.name) << c.what;
                } else {
                    EXPECT_EQ(shown.rfind("an_archive_of", 0), 0u) << c.what << ": " << shown;
                    EXPECT_TRUE(harness::ends_with(shown, "bad_crc.zip")) << c.what << ": " << shown;
                    EXPECT_NE(shown.find("..."), std::string::npos) << c.what << ": " << shown;
                }
                // In the panel: under the title, from its left, inside the window.
                EXPECT_LE(std::abs(name->x0 - title->x0), 4) << c.what;
                EXPECT_GE(name->y0, title->y1) << c.what;
                EXPECT_LE(name->x1, f.width) << c.what;
                EXPECT_TRUE(f.has_words(reason)) << c.what << ": the message below it";
                // Each line of the message (drawn in its own colour) below the
                // name's ink, never over it.
                int message_lines = 0;
                for (const draw_record& r : f.records) {
                    if (r.kind != draw_record::text_box || r.colour != message_colour) continue;
                    message_lines++;
                    EXPECT_GE(r.y0, name->y1) << c.what << ": a line of the message at " << r.y0 << " - " << r.y1
                                              << ", over the name at " << name->y0 << " - " << name->y1;
                }
                EXPECT_GE(message_lines, 1) << c.what << ": no line of the message";
            } else {
                // The first row is selected: its help line names the set.
                EXPECT_TRUE(f.has_words("bad_crc.zip: Not the Ostrel 'vashmere' set."))
                    << c.what << ": " << ::testing::PrintToString(f.texts);
            }
            // The ROM Selection row still names the remembered set, as not in use.
            EXPECT_EQ(f.text_after("ROM Selection"), "remembered: sound.zip") << c.what;
            for (int i = 0; i < 20 && !harness::contains(run.app->menu.help_text, "Remembered, not loaded: "); i++)
                run.press(key_down);
            EXPECT_EQ(std::string(run.app->menu.help_text), "Remembered, not loaded: " + remembered) << c.what;
            EXPECT_EQ(run.finish(), 0) << c.what;
        });
    }
}
