// Frame composition on a software renderer, read through the draw records:
// whether the picture is shown under each page of the menu, and where a
// panel's box sits at each of its six places.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "frontend/app/app.h"
#include "frontend/pages/pages.h"
#include "frontend/ui/draw.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

constexpr int out_w = 1280, out_h = 760;  // ui_unit 100: lengths in u are pixels
// The picture fitted at 4:3 into the output: 760 high, (int)(760 x 4/3 + 0.5) wide, centred.
constexpr int pic_w = 1013, pic_x = (out_w - pic_w) / 2;
constexpr uint32_t panel_colour = 0xAA0E0A08;

bool fixed_text(char* t, size_t n) {
    std::snprintf(t, n, "1P    123456");
    return true;
}

struct composed : ::testing::Test {
    SDL_Surface* surface = nullptr;
    std::unique_ptr<frontend_app> app{new frontend_app()};
    ram_watch watch{"score_p1", "Score (Player 1)", fixed_text};
    temp_folder folder{"fe_compose"};
    std::vector<draw_record> records;

    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, out_w, out_h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        app->renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(app->renderer, nullptr);
        app->game_copy = vashmere_game;
        app->game_copy.watches = &watch;
        app->game_copy.watch_count = 1;
        app->game = &app->game_copy;
        settings_defaults(&app->settings, app->game);
        app->settings.border = 0;
        ASSERT_TRUE(picture_init(app->picture, app->renderer, 320, 224, 0));
        menu_state_init(app->menu);
        for (char* p : {app->paths.data_dir, app->paths.states_dir, app->browse_dir})
            std::snprintf(p, fe_path_max, "%s", folder.path.c_str());
        app->running = true;
        page_rom_browser_reset();
        draw_record_set([](void* user, const draw_record& r) { static_cast<composed*>(user)->records.push_back(r); },
                        this);
    }
    void TearDown() override {
        draw_record_set(nullptr, nullptr);
        // The ROM Selection page keeps its listing's state for the program's
        // one record: a later test (or a child it forks) starts it afresh.
        page_rom_browser_reset();
        std::free(app->browser_entries);
        slots_release(app->slots);
        picture_shutdown(app->picture);
        SDL_DestroyRenderer(app->renderer);
        SDL_FreeSurface(surface);
    }
    void compose() {
        records.clear();
        present_frame(*app);
    }
    bool picture_drawn() const {
        for (const draw_record& r : records)
            if (r.kind == draw_record::image_box && r.x0 == pic_x && r.y0 == 0 && r.x1 == pic_x + pic_w &&
                r.y1 == out_h)
                return true;
        return false;
    }
    const draw_record* panel_box() const {
        for (const draw_record& r : records)
            if (r.kind == draw_record::fill_box && r.colour == panel_colour) return &r;
        return nullptr;
    }
};

TEST_F(composed, the_picture_shows_under_the_pause_save_load_confirm_and_error_pages_only) {
    // Each page alone on the stack over a running game.
    const bool shown[menu_page_count] = {
        false,  // PAGE_MAIN
        true,   // PAGE_PAUSE
        false, false, false, false, false, false, false, false, false,  // PAGE_DISPLAY .. PAGE_ABOUT
        true,   // PAGE_SAVE_STATE
        true,   // PAGE_LOAD_STATE
        false,  // PAGE_ROM_SELECTION
        true,   // PAGE_CONFIRM
        true,   // PAGE_ERROR
        false,  // PAGE_CAPTURE
        false,  // PAGE_GADGET_PLACEMENT
    };
    static_assert(menu_page_count == 18);
    for (int page = 0; page < menu_page_count; page++) {
        app->menu_open = true;
        menu_set_only(app->menu, page);
        compose();
        EXPECT_EQ(picture_drawn(), shown[page]) << "page " << page;
    }
    // No menu: the picture, and without a game nothing of it.
    app->menu_open = false;
    app->menu.depth = 0;
    compose();
    EXPECT_TRUE(picture_drawn());
    app->running = false;
    compose();
    EXPECT_FALSE(picture_drawn());
}

TEST_F(composed, a_panel_sits_at_each_of_its_six_places) {
    // Margin 16 u; the centred places put the box's middle on the output's.
    struct row {
        int position;
        const char* name;
        int left, top, right, bottom;  // the edges fixed by the place, -1 where the width decides
        bool centred;
    };
    const row rows[] = {
        {0, "Top left", 16, 16, -1, -1, false},
        {1, "Top right", -1, 16, out_w - 16, -1, false},
        {2, "Bottom left", 16, -1, -1, out_h - 16, false},
        {3, "Bottom right", -1, -1, out_w - 16, out_h - 16, false},
        {4, "Top centre", -1, 16, -1, -1, true},
        {5, "Bottom centre", -1, -1, -1, out_h - 16, true},
    };
    gadget_config& g = app->settings.gadgets[GADGET_FIRST_WATCH];
    g.enabled = 1;
    for (const row& r : rows) {
        g.position = r.position;
        compose();
        const draw_record* box = panel_box();
        ASSERT_NE(box, nullptr) << r.name;
        if (r.left >= 0) {
            EXPECT_EQ(box->x0, r.left) << r.name;
        }
        if (r.top >= 0) {
            EXPECT_EQ(box->y0, r.top) << r.name;
        }
        if (r.right >= 0) {
            EXPECT_EQ(box->x1, r.right) << r.name;
        }
        if (r.bottom >= 0) {
            EXPECT_EQ(box->y1, r.bottom) << r.name;
        }
        if (r.centred) {
            EXPECT_LE(std::abs(box->x0 + box->x1 - out_w), 1) << r.name;
        }
        EXPECT_GT(box->x1 - box->x0, 100) << r.name << ": the box holds its text";
    }
}

}  // namespace
