// Frame composition on a software renderer: overlay panels and their places,
// a failing RAM watch, and the menu that stays when no game runs.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>

#include "frontend/app/app.h"
#include "frontend/vashmere/vashmere_game.h"

namespace {

// Stands for a read that fails: it returns false and leaves the buffer unwritten.
bool watch_fails(char*, size_t) { return false; }
bool watch_text(char* t, size_t n) {
    std::snprintf(t, n, "1P 123");
    return true;
}

// Draws whole frames into a plain memory surface, so a test calls present_frame and then reads the
// result back with pixel(). The app works on its own copy of the game, whose one watch is the
// member here; a test that changes watch.format changes what the next frame shows.
struct overlay : ::testing::Test {
    SDL_Surface* surface = nullptr;
    std::unique_ptr<frontend_app> app{new frontend_app()};
    ram_watch watch{"w", "Watch", watch_text};
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 760, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        app->renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(app->renderer, nullptr);
        app->game_copy = vashmere_game;
        app->game_copy.watches = &watch;
        app->game_copy.watch_count = 1;
        app->game = &app->game_copy;
        settings_defaults(&app->settings, app->game);
        app->settings.border = 0;  // a black background around the picture
        ASSERT_TRUE(picture_init(app->picture, app->renderer, 320, 224, 0));
        app->running = true;
    }
    void TearDown() override {
        // The picture goes before the renderer it was made with, and the surface last, since the
        // renderer draws into it.
        picture_shutdown(app->picture);
        SDL_DestroyRenderer(app->renderer);
        SDL_FreeSurface(surface);
    }
    uint32_t pixel(int x, int y) {
        // The pitch is in bytes and a pixel takes four. The mask drops alpha, so opaque black
        // reads as 0.
        return static_cast<uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x] & 0xFFFFFFu;
    }
};

}  // namespace

TEST_F(overlay, a_gadget_box_sits_at_its_place_with_its_offset) {
    // ui_unit is 100 here: margin 16 px; the frame-time box is 24 + text wide.
    gadget_config& g = app->settings.gadgets[GADGET_FRAME_TIME];
    g.enabled = 1;
    g.position = 0;
    present_frame(*app);
    EXPECT_NE(pixel(22, 22), 0u);
    EXPECT_EQ(pixel(10, 10), 0u);
    EXPECT_EQ(app->present_count, 1u);
    // The corner moves from 16 to 56 on both axes: 22 falls outside the box and must be black
    // again, while 62 is 6 pixels inside.
    g.offset_x = 40;
    g.offset_y = 40;
    present_frame(*app);
    EXPECT_EQ(pixel(22, 22), 0u);
    EXPECT_NE(pixel(62, 62), 0u);
}

TEST_F(overlay, a_ram_watch_that_fails_draws_nothing) {
    gadget_config& g = app->settings.gadgets[GADGET_FIRST_WATCH];
    g.enabled = 1;
    g.position = 3;  // bottom right
    present_frame(*app);
    // The box ends 16 pixels from both edges, so 22 is inside it. Seeing it drawn first gives the
    // later black pixel its meaning.
    EXPECT_NE(pixel(1280 - 22, 760 - 22), 0u);
    watch.format = watch_fails;
    present_frame(*app);
    EXPECT_EQ(pixel(1280 - 22, 760 - 22), 0u);
}

TEST_F(overlay, gadgets_hide_under_a_menu_and_the_main_page_stays_without_a_game) {
    app->settings.gadgets[GADGET_FPS].enabled = 1;
    app->settings.gadgets[GADGET_FPS].position = 0;
    app->running = false;
    app->menu_open = true;
    // An empty menu stack with no game: the frame itself must put the main page back.
    app->menu.depth = 0;
    present_frame(*app);
    EXPECT_EQ(menu_top(app->menu), PAGE_MAIN);
    EXPECT_EQ(app->menu.depth, 1);
    EXPECT_TRUE(app->menu_open);
    // The menu background, not the panel's box colour.
    uint32_t bg = pixel(22, 40);
    app->menu_open = false;
    app->running = true;
    present_frame(*app);
    EXPECT_NE(pixel(22, 40), bg);
}
