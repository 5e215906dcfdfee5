// The confirmation box fits its question: as tall as the wrapped text needs
// (760 u x 250 u at least, as far as the window allows), the text inside it,
// the buttons below the text's last line with a margin and inside the box, at
// every window size down to the smallest. Drawn by the program's own frame
// composition, read from what the draw layer records, in a child (the OpenGL
// renderer on the offscreen driver).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/session/game_session.h"
#include "frontend/ui/dialogs.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

struct window_case {
    int w, h;
};

const window_case windows[] = {{320, 240}, {640, 480}, {1024, 600}, {1280, 720}, {1920, 1080}};

void PrintTo(const window_case& c, std::ostream* os) { *os << c.w << "x" << c.h; }

class question_box : public ::testing::TestWithParam<window_case> {};

// Questions of one to many lines: the exit's with the NVRAM clause (three
// lines at 1280 x 720), one with both of its clauses, and one far longer.
const char* const questions[] = {
    "Exit the game?",
    "Exit to the desktop? The game will be autosaved. The NVRAM file cannot be written (Permission denied): the "
    "game's records and settings will be lost.",
    "Exit to the desktop? The game cannot be autosaved (Read-only file system): its progress will be lost, and "
    "Continue resumes the older autosave. The NVRAM file cannot be written (Read-only file system): the game's "
    "records and settings will be lost.",
    "Switch to another-revision-of-the-set.zip? The current game will end. The "
    "game cannot be autosaved (Permission denied): its progress will be lost, and Continue resumes the older "
    "autosave.",
};

}  // namespace

TEST_P(question_box, fits_its_wrapped_text_with_the_buttons_below_it) {
    const window_case& c = GetParam();
    temp_folder home("fe_qbox");
    harness::in_child([&] {
        harness::app_run run;
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        ASSERT_TRUE(run.start(home.path, {"--rom", program_runner::idle_set(), "--no-menu", "--window", size},
                              harness::renderer_kind::opengl));
        frontend_app& app = *run.app;
        menu_open(app, PAGE_PAUSE);
        run.pass();
        for (const char* q : questions) {
            dialog_open(app.menu, CONFIRM_EXIT, 0, "%s", q);
            const harness::frame_capture f = harness::capture_pass(run);
            ASSERT_TRUE(run.shown(PAGE_CONFIRM));
            const menu_state& m = app.menu;
            ASSERT_EQ(f.width, m.view.width);
            const int W = f.width, H = f.height;
            // The box, the question's lines and the two buttons, as drawn.
            const draw_record* box = nullptr;
            std::vector<const draw_record*> lines, buttons;
            for (const draw_record& r : f.records) {
                if (r.kind == draw_record::text_box) {
                    if (r.colour == 0xFFF0EAE8u) lines.push_back(&r);
                } else if (r.kind == draw_record::fill_box && r.colour == 0xFC261B18u) {
                    box = &r;
                } else if (r.kind == draw_record::fill_box && box && r.y1 - r.y0 == menu_u(m, 56)) {
                    buttons.push_back(&r);
                }
            }
            ASSERT_NE(box, nullptr) << q;
            ASSERT_FALSE(lines.empty()) << q;
            ASSERT_EQ(buttons.size(), 2u) << q;
            const std::string where = size + ": " + q;
            // The box: inside the window, 760 u x 250 u at least where the window has room.
            EXPECT_GE(box->x0, 0) << where;
            EXPECT_GE(box->y0, 0) << where;
            EXPECT_LE(box->x1, W) << where;
            EXPECT_LE(box->y1, H) << where;
            EXPECT_GE(box->x1 - box->x0, std::min(menu_u(m, 760), W - menu_u(m, 32))) << where;
            EXPECT_GE(box->y1 - box->y0, menu_u(m, 250)) << where;
            // Every line inside it; the buttons 36 u below the lowest, inside it too.
            int text_bottom = 0;
            for (const draw_record* l : lines) {
                EXPECT_GE(l->x0, box->x0) << where;
                EXPECT_LE(l->x1, box->x1) << where;
                EXPECT_GE(l->y0, box->y0) << where;
                text_bottom = std::max(text_bottom, l->y1);
            }
            for (const draw_record* b : buttons) {
                EXPECT_GE(b->y0 - text_bottom, menu_u(m, 36)) << where << ": the text touches its buttons";
                EXPECT_GE(b->x0, box->x0) << where;
                EXPECT_LE(b->x1, box->x1) << where;
                EXPECT_LE(b->y1 + menu_u(m, 36), box->y1) << where;
            }
            // A box taller than its least is no taller than its text needs:
            // the buttons then follow the text at about the margin.
            if (box->y1 - box->y0 > menu_u(m, 250)) {
                EXPECT_LE(buttons[0]->y0 - text_bottom, menu_u(m, 36) + menu_u(m, 12)) << where;
            }
            EXPECT_TRUE(f.has_words(app.menu.dialog.message)) << where << ": the question whole";
            run.press(SDL_SCANCODE_ESCAPE);
        }
        EXPECT_EQ(run.finish(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(dialog, question_box, ::testing::ValuesIn(windows),
                         [](const ::testing::TestParamInfo<window_case>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });
