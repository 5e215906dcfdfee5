// A headless renderer for drawing tests: SDL's offscreen video driver, a
// window of the asked size and a software renderer whose output is read back
// pixel by pixel.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

inline void headless_sdl_env() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

class render_test : public ::testing::Test {
protected:
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    int width = 0, height = 0;

    static void SetUpTestSuite() {
        headless_sdl_env();
        // The window surface is then the driver's own framebuffer, not a GL
        // texture: no GL library is loaded (its drivers leak at exit).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    void open(int w, int h) {
        close();
        width = w;
        height = h;
        window = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        clear(0xFF000000);
    }
    void close() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        renderer = nullptr;
        window = nullptr;
    }
    void TearDown() override { close(); }

    // Clears the whole output to a 0xAABBGGRR colour.
    void clear(uint32_t colour) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF,
                               colour >> 24);
        SDL_RenderClear(renderer);
    }
    // The output as 0x00RRGGBB per pixel, rows top to bottom.
    std::vector<uint32_t> pixels() {
        std::vector<uint32_t> out(size_t(width) * height);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), width * 4),
                  0)
            << SDL_GetError();
        for (auto& p : out) p &= 0xFFFFFF;
        return out;
    }
};
