// Every number row of the settings pages at both ends of its range: a step
// past either end stops at that end, a step from one step inside reaches it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <memory>

#include "frontend/input/bindings.h"
#include "frontend/pages/page_actions.h"
#include "frontend/pages/pages.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

struct number_row {
    const char* name;
    int page, row;
    int32_t fe_settings::*member;
    int32_t lo, hi, step;
};

// Display: 1 Window Size, 8 Scanlines, 10 Mask Strength, 11 Brightness, 12 Gamma;
// Audio: 0 Master Volume, 3 Latency Target; Controls: 3 Stick Dead Zone;
// Player Controllers: 0 Player 1; Extras: 1 Rewind Memory Limit.
const number_row rows[] = {
    {"Window Size", PAGE_DISPLAY, 1, &fe_settings::window_scale, 1, 8, 1},
    {"Scanlines", PAGE_DISPLAY, 8, &fe_settings::scanlines, 0, 100, 10},
    {"Mask Strength", PAGE_DISPLAY, 10, &fe_settings::mask_strength, 0, 100, 10},
    {"Brightness", PAGE_DISPLAY, 11, &fe_settings::brightness, 50, 150, 5},
    {"Gamma", PAGE_DISPLAY, 12, &fe_settings::gamma, 50, 200, 5},
    {"Master Volume", PAGE_AUDIO, 0, &fe_settings::volume, 0, 100, 5},
    {"Latency Target", PAGE_AUDIO, 3, &fe_settings::latency_ms, 16, 250, 8},
    {"Stick Dead Zone", PAGE_CONTROLS, 3, &fe_settings::deadzone, 5, 90, 5},
    {"Player 1", PAGE_PLAYER_CONTROLLERS, 0, &fe_settings::p1_controller, -1, 7, 1},
    {"Rewind Memory Limit", PAGE_EXTRAS, 1, &fe_settings::rewind_mb, 16, 512, 16},
};

struct page_rows : ::testing::Test {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<frontend_app> app{new frontend_app()};
    temp_folder folder{"fe_numbers"};
    page_actions program_actions = pages_actions();  // put back afterwards for the tests that follow

    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 760, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        app->game_copy = vashmere_game;
        app->game = &app->game_copy;
        app->renderer = renderer;
        settings_defaults(&app->settings, app->game);
        bindings_set_defaults(app->bindings, app->game);
        app->settings.fullscreen = 0;  // Window Size is enabled only in a window
        app->settings.mask = 1;        // Mask Strength only with a mask
        app->settings.rewind = 1;      // the limit only with rewind on
        std::snprintf(app->paths.settings_file, fe_path_max, "%s/settings.ini", folder.path.c_str());
        menu_state_init(app->menu);
        app->menu_open = true;
        pages_set_actions(page_actions{});
    }
    void TearDown() override {
        pages_set_actions(program_actions);
        ini_free(&app->store);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // One frame of the page with the cursor on the row (an idle frame first
    // scrolls it into view), then one with the input.
    void press(int page, int row, int accept, int change) {
        menu_state& m = app->menu;
        menu_set_only(m, PAGE_MAIN);
        menu_push(m, page);
        for (int pass = 0; pass < 2; pass++) {
            menu_input_clear(m.input);
            if (pass == 1) {
                m.input.accept = accept;
                m.input.left = change < 0;
                m.input.right = change > 0;
            }
            m.cursor[page] = row;
            menu_frame_begin(m, renderer, 1280, 760, app->settings.accent, "Vashmere");
            pages_draw(*app);
        }
    }
};

TEST_F(page_rows, every_number_row_stops_at_both_ends_of_its_range) {
    struct move {
        const char* what;
        int from;  // 0 lo, 1 one step above lo, 2 one step below hi, 3 hi
        int accept, change;
        int to;    // 0 lo, 3 hi
    };
    const move moves[] = {
        {"left at the lowest", 0, 0, -1, 0},      {"left from a step above it", 1, 0, -1, 0},
        {"right at the highest", 3, 0, +1, 3},    {"right from a step below it", 2, 0, +1, 3},
        {"activation at the highest", 3, 1, 0, 3}, {"activation from a step below it", 2, 1, 0, 3},
    };
    for (const number_row& r : rows) {
        const int32_t values[4] = {r.lo, r.lo + r.step, r.hi - r.step, r.hi};
        for (const move& mv : moves) {
            app->settings.*r.member = values[mv.from];
            press(r.page, r.row, mv.accept, mv.change);
            EXPECT_EQ(app->settings.*r.member, values[mv.to])
                << r.name << ": " << mv.what << " (from " << values[mv.from] << ")";
        }
    }
}

}  // namespace
