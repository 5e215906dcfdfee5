// A session of the stand-in game (test_game.h) on a bare state record, without
// SDL's video or audio: its folders in a temporary folder, the set loaded and a
// game started, so a test drives the frame step and the pacing rule itself,
// frame by frame, with no clock in the verdict.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "frontend/app/app.h"
#include "frontend/input/bindings.h"
#include "frontend/session/game_session.h"
#include "frontend/session/rom_loading.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

struct stand_in_session {
    temp_folder dir{"fe_session"};
    std::unique_ptr<frontend_app> app{new frontend_app()};

    // rewind: the game starts with a rewind ring.
    explicit stand_in_session(bool rewind = false) {
        frontend_app& a = *app;
        a.game_copy = test_game::descriptor();
        a.game = &a.game_copy;
        settings_defaults(&a.settings, a.game);
        a.settings.rewind = rewind ? 1 : 0;
        bindings_set_defaults(a.bindings, a.game);
        a.current_slot = 1;
        a.audio_buffer.assign(size_t(2 * a.game->max_audio_frames + 16), 0);
        a.frame_period_ms = 1000.0 / a.game->fps;
        a.counter_frequency = 1000;
        place(a.paths.data_dir, "");
        place(a.paths.settings_file, "/settings.ini");
        place(a.paths.nvram_dir, "/nvram");
        place(a.paths.states_dir, "/states");
        place(a.paths.movies_dir, "/movies");
        for (const char* sub : {"nvram", "states", "movies"}) std::filesystem::create_directories(dir / sub);
        menu_state_init(a.menu);
        app_connect_hooks(a);
        test_game::machine = {};
        test_game::write_rom(dir / "vashmere.zip");
        loaded = rom_load(a, (dir / "vashmere.zip").c_str());
        if (loaded) game_start(a);
    }
    ~stand_in_session() {
        rewind_free(&app->rewind);
        if (app->game->unload) app->game->unload();
        ini_free(&app->store);
    }
    stand_in_session(const stand_in_session&) = delete;
    stand_in_session& operator=(const stand_in_session&) = delete;

    // The NVRAM file of the stand-in set (its fingerprint is 0x7E57AB1E).
    std::string nvram_file() const { return dir / "nvram/vashmere-7E57AB1E.nv"; }

    bool loaded = false;

private:
    void place(char (&field)[fe_path_max], const char* name) {
        std::snprintf(field, sizeof field, "%s%s", dir.path.c_str(), name);
    }
};
