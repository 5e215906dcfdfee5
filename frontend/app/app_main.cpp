// Program start and shutdown.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frontend/app/app.h"
#include "frontend/app/command_line.h"
#include "frontend/app/data_folder.h"
#include "frontend/app/video_driver.h"
#include "frontend/input/bindings.h"
#include "frontend/media/screenshot.h"
#include "frontend/media/window_size.h"
#include "frontend/platform/display_connection.h"
#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/notice.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"
#include "frontend/session/app_settings.h"
#include "frontend/session/app_window.h"
#include "frontend/session/game_session.h"
#include "frontend/session/rom_loading.h"
#include "frontend/state/state_container.h"
#include "frontend/ui/dialogs.h"
#include "frontend/ui/font.h"

// Loads the --state file into the machine; false with the reason when it was refused.
static bool load_state_file(frontend_app& app, const char* file, char* err, size_t err_size) {
    size_t size = 0;
    errno = 0;
    unsigned char* data = read_file(file, &size);
    if (!data) {
        // With the system's reason: "No such file or directory" and
        // "Permission denied" call for different fixes.
        std::snprintf(err, err_size, "cannot read file (%s)", plat_error_text(errno ? errno : EIO));
        log_printf("--state %s rejected: %s", file, err);
        return false;
    }
    err[0] = 0;
    size_t blob_size = 0;
    const uint8_t* blob = state_parse(data, size, app.game, nullptr, &blob_size, err, err_size);
    bool ok = blob && app.game->load_state && app.game->load_state(blob, blob_size, err, err_size);
    std::free(data);
    if (!ok) {
        if (!err[0]) str_copy(err, err_size, "the game refused the state");
        log_printf("--state %s rejected: %s", file, err);
        return false;
    }
    app_resume_after_load(app);
    app_refresh_slots(app);
    return true;
}

// Releases everything start-up made, in reverse order, and shuts SDL down;
// writes no file. The audio output goes last, after the window: a sound server
// that does not answer gets a bounded while, and past it the process ends
// (exit_code) without SDL's shutdown, which would wait for it for good.
static void release_all(frontend_app& app, int exit_code) {
    rewind_free(&app.rewind);
    slots_release(app.slots);
    controllers_close(&app.controllers);
    if (app.game->unload) app.game->unload();
    font_shutdown();
    if (app.glow_texture) SDL_DestroyTexture(app.glow_texture);
    app.glow_texture = nullptr;
    picture_shutdown(app.picture);
    if (app.renderer) SDL_DestroyRenderer(app.renderer);
    if (app.window) SDL_DestroyWindow(app.window);
    app.renderer = nullptr;
    app.window = nullptr;
    app.audio_buffer.clear();
    app.audio_buffer.shrink_to_fit();
    std::free(app.browser_entries);
    app.browser_entries = nullptr;
    ini_free(&app.store);
    if (!audio_close(app.audio)) {
        log_printf("exit: the audio device was still waiting on the sound server after %d ms; ending without waiting for it",
                   audio_shutdown_wait_ms);
        log_close();
        std::fflush(nullptr);
        std::_Exit(exit_code);
    }
    log_close();
    SDL_Quit();
}

// What every end of the program writes, in order: the exit screenshot, the
// exit line, the settings and the NVRAM file; a movie that runs is ended.
// Makes no call that reaches the display: it also runs when the display's
// connection is lost.
static void write_back(frontend_app& app) {
    if (app.exit_screenshot_path[0] && !app.picture.frame_xrgb.empty()) {
        errno = 0;
        if (!picture_write_png(app.picture, 0, app.exit_screenshot_path))
            log_printf("--screenshot %s could not be written: %s", app.exit_screenshot_path,
                       plat_error_text(errno ? errno : EIO));
    }
    log_printf("exit: %llu frames, %d audio underruns, %d drops", (unsigned long long)app.frame_count,
               app.audio.underruns, app.audio.drops);
    // What could not be written back is said (the log lines also go to
    // standard error, with the system's reason); the run itself ended
    // normally, so the exit code stays 0.
    if (app.exit_autosave_failed) log_printf("exit: the game could not be autosaved (see above)");
    if (app.paths.settings_file[0] && !app_write_settings(app))
        log_printf("exit: the settings could not be saved to %s", app.paths.settings_file);
    if (!nvram_save(app)) log_printf("exit: the NVRAM file could not be written (see above)");
    movie_stop(&app.movie, &app.notify);
}

int app_shutdown(frontend_app& app) {
    // A display lost from here on finds everything written.
    display_on_connection_lost(nullptr, nullptr, 0);
    write_back(app);
    release_all(app, 0);
    return 0;
}

// The display's connection is gone (the X server ended, the program's client
// killed): the game ends as at a quit and everything is written; the
// process then ends without the window's teardown, which would need the
// display.
static void end_without_display(void* user) {
    frontend_app& app = *static_cast<frontend_app*>(user);
    app_end_game_for_quit(app);
    write_back(app);
}

// A failed start-up: the reason in the log, everything made so far released,
// nothing written.
static int fail_start(frontend_app& app, const char* format, const char* detail) {
    log_printf(format, detail);
    release_all(app, 1);
    return 1;
}

// What the command line asked for and did not get, on the screen as in the
// log (a program started from a launcher has no terminal to read): each
// notice in its turn, after the start's own toast. Where they are more than
// four (eight seconds of toasts), the fourth says how many more the log holds.
static void tell_command_line(frontend_app& app, const command_line& cli, const char* scale_notice) {
    const char* notices[command_line::max_ignored + 1];
    int n = 0;
    for (int i = 0; i < cli.ignored_count && i < command_line::max_ignored; i++) notices[n++] = cli.ignored[i];
    if (scale_notice[0]) notices[n++] = scale_notice;
    const int more = cli.ignored_count - std::min(cli.ignored_count, int(command_line::max_ignored));
    constexpr int room = 4;
    for (int i = 0; i < n; i++) {
        if (i == room - 1 && n + more > room) {
            char rest[notice_toast_size];
            std::snprintf(rest, sizeof rest, "%d more notices about the command line are in the log", n + more - i);
            toast_post_after(app.menu.toast, rest);
            return;
        }
        toast_post_after(app.menu.toast, notices[i]);
    }
}

int app_start(frontend_app& app, const game_descriptor* game, int argc, char** argv) {
    app.game_copy = *game;
    app.game = &app.game_copy;
    command_line cli;
    command_line_defaults(&cli);
    command_line_parse(&cli, argc, argv);
    if (cli.help) {
        command_line_report_ignored(&cli);
        usage_print(argc > 0 && argv[0] ? argv[0] : "vashmere", game->rom_archive);
        return 0;
    }
    audio_prepare_environment();
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    SDL_SetHint("SDL_APP_NAME", game->title ? game->title : "");
    // SDL keeps its hints in a list it walks unlocked: SDL's audio, started on a
    // thread of its own below, reads it, while SDL's software renderer, created
    // meanwhile, adds this hint for the while it sets itself up unless it is
    // there already. Made here, before any other thread runs, with the value
    // that means "unset"; the renderer then only changes its value.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "");
    display_watch_install();
    // Video first: without a display the program says so and ends before it
    // writes anything or opens the sound device.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n%s", SDL_GetError(), video_driver_advice);
        return 1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!video_driver_usable(driver, SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
        std::fprintf(stderr, "No usable display: SDL could only fall back to its \"%s\" driver, which shows nothing.\n%s",
                     driver ? driver : "", video_driver_advice);
        SDL_Quit();
        return 1;
    }
    app.output_unseen = video_driver_shows_nothing(driver);
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    // Sound is not the program's main job: without it (no sound server, say) the
    // program starts silent and the audio output keeps trying. Its start is made
    // in the background, since a sound server that does not answer holds it.
    audio_start(app.audio);
    data_folder_notice folder_notice;
    data_folder_choose(app, cli.portable != 0, folder_notice);
    log_open(app.paths.log_file);
    log_printf("%s starting; data folder %s", app.game->title, app.paths.data_dir);
    command_line_report_ignored(&cli);
    app_connect_hooks(app);
    // Until the start is over, each toast waits for the one before it: the
    // start's notices (settings.ini, the ROM set, the sound, the command
    // line) are each seen, not one in the place of another, each for two
    // seconds from the first frame that shows it.
    app.menu.toast.in_turn = true;

    profile_places places{cli.profile[0] ? cli.profile : nullptr, app.paths.data_dir,
                          app.base_path[0] ? app.base_path : nullptr};
    profile_load(places, &app.game_copy, &app.profile, app.features, app.feature_summary,
                 sizeof app.feature_summary);
    settings_defaults(&app.settings, app.game);
    bindings_set_defaults(app.bindings, app.game);
    app.current_slot = 1;
    settings_damage damage;
    settings_load(app_settings_context(app), &damage);
    app_tell_settings_read(app, damage);
    if (!app.features[FEATURE_REWIND]) app.settings.rewind = 0;
    if (cli.rotate >= 0) app.settings.rotation = cli.rotate & 3;
    if (cli.fullscreen >= 0) app.settings.fullscreen = cli.fullscreen;
    // Not held to the menu's 1-8: the desktop-fit rule below bounds the window.
    if (cli.scale > 0) app.settings.window_scale = cli.scale;
    if (app.current_slot < 1 || app.current_slot > 10) app.current_slot = 1;
    app.frames_limit = cli.frames;
    str_copy(app.exit_screenshot_path, sizeof app.exit_screenshot_path, cli.screenshot);

    app.counter_frequency = SDL_GetPerformanceFrequency();
    app.picture.gamma_dirty = true;

    SDL_DisplayMode desk;
    char scale_notice[notice_toast_size] = "";
    if (SDL_GetDesktopDisplayMode(0, &desk) == 0 && desk.w > 0 && desk.h > 0) {
        app.settings.window_scale = scale_fitting_desktop(app.settings.window_scale, app.game->height,
                                                          app.game->aspect, app.settings.rotation, desk.w, desk.h);
        // A --scale that was asked for and is not what the window gets is said.
        if (cli.scale > 0 && cli.window_w == 0 && app.settings.window_scale < cli.scale) {
            std::snprintf(scale_notice, sizeof scale_notice, "--scale %d: the window would not fit the %dx%d desktop; using %d",
                          int(cli.scale), desk.w, desk.h, int(app.settings.window_scale));
            log_printf("%s", scale_notice);
        }
    }
    int w, h;
    app_window_size(app, app.settings.window_scale, &w, &h);
    if (cli.window_w >= 320 && cli.window_h >= 240) {
        w = cli.window_w;
        h = cli.window_h;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (app.settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    app.window = SDL_CreateWindow(app.game->title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!app.window) return fail_start(app, "SDL_CreateWindow failed: %s", SDL_GetError());
    SDL_SetWindowMinimumSize(app.window, 320, 240);
    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (app.settings.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    app.renderer = SDL_CreateRenderer(app.window, -1, rflags);
    if (!app.renderer) app.renderer = SDL_CreateRenderer(app.window, -1, SDL_RENDERER_SOFTWARE);
    if (!app.renderer) return fail_start(app, "SDL_CreateRenderer failed: %s", SDL_GetError());
    // Watched once the renderer is made: for OpenGL, SDL makes the window anew.
    display_watch_window(app.window);
    // SDL asked for fullscreen as it made the window; where nothing carried
    // that out (no window manager, or one without fullscreen), it is had here
    // or the window stays the size it was made.
    if (app.settings.fullscreen) app_set_window_mode(app, w, h);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(app.renderer, &info) == 0) log_printf("renderer: %s", info.name);
    if (!font_init(app.renderer)) log_printf("font atlas failed to initialise");

    int max_frames = app.game->max_audio_frames > 0 ? app.game->max_audio_frames : 0;
    app.audio_buffer.assign(size_t(2 * max_frames + 16), 0);
    if (!picture_init(app.picture, app.renderer, app.game->width, app.game->height, app.settings.filter))
        return fail_start(app, "%s", "out of memory");
    picture_apply_filter(app.picture, app.settings.filter);

    controllers_open(&app.controllers);
    audio_open(app.audio, app.settings, app.game->audio_rate, &app.notify);

    // A path from the command line or the search is remembered only once it
    // loaded: one that fails leaves the stored rom setting as it was.
    char stored_rom[fe_path_max];
    str_copy(stored_rom, sizeof stored_rom, app.rom_path);
    if (cli.rom[0]) str_copy(app.rom_path, sizeof app.rom_path, cli.rom);
    rom_find(app, stored_rom);
    if (app.rom_path[0]) {
        // Only a --rom that is itself the file loaded is remembered; a set
        // found in its place leaves [paths] rom as it was.
        char given[fe_path_max] = "";
        if (cli.rom[0] && !path_make_absolute(cli.rom, given, sizeof given)) given[0] = 0;
        if (rom_load(app, app.rom_path)) {
            if (cli.rom[0] && std::strcmp(given, app.rom_path) != 0) {
                app.rom_stand_in = true;
                str_copy(app.remembered_rom, sizeof app.remembered_rom, stored_rom);
            }
            app_write_settings(app);
        } else {
            str_copy(app.rom_path, sizeof app.rom_path, stored_rom);
        }
    } else {
        std::snprintf(app.status_message, sizeof app.status_message,
                      "No ROM selected. Choose ROM Selection and pick %s.",
                      app.game->rom_archive ? app.game->rom_archive : "");
        app.status_rom[0] = 0;
    }
    frame_upload(app.picture, app.settings);

    // A refused --state is shown in the error box over the main menu, as
    // when no game runs at all.
    char state_error[200] = "";
    if (cli.state[0] && app.rom_ready) {
        load_state_file(app, cli.state, state_error, sizeof state_error);
    } else if (cli.state[0]) {
        str_copy(state_error, sizeof state_error, "no ROM set is loaded");
        log_printf("--state %s rejected: %s", cli.state, state_error);
    } else if (cli.no_menu && app.rom_ready) {
        game_start(app);
    }
    if (!app.running) menu_open(app, PAGE_MAIN);
    if (app.rom_ready && app.slots_stale) app_refresh_slots(app);
    // Said once, on screen and on standard error. A box would stop a game
    // that was asked to start at once: over one, a toast says it short.
    if (folder_notice.text[0] && app.running) {
        log_printf("Data folder: %s", folder_notice.text);
        toast_post_first(app.menu.toast, folder_notice.brief);
    } else if (folder_notice.text[0]) {
        error_box_show(app.menu, "Data folder", "%s", folder_notice.text);
    }
    if (state_error[0])
        error_box_show(app.menu, "Cannot load state", "%s could not be loaded:\n%s", path_basename(cli.state),
                       state_error);
    tell_command_line(app, cli, scale_notice);
    // From here on a toast is shown at once; a notice of the start it takes
    // the place of is shown again after it (the sound's open, say, may end
    // after the start has).
    app.menu.toast.in_turn = false;
    app.last_pass_time = app.second_start = SDL_GetPerformanceCounter();
    app.frame_period_ms = app.game->fps > 0 ? 1000.0 / app.game->fps : 1000.0 / 60.0;
    display_on_connection_lost(end_without_display, &app, 0);
    return -1;
}

int frontend_main(const game_descriptor* game, int argc, char** argv) {
    if (!game) return 1;
    // Value-initialised: every member starts zeroed.
    std::unique_ptr<frontend_app> app(new frontend_app());
    int code = app_start(*app, game, argc, argv);
    if (code >= 0) return code;
    while (!app->quit) main_loop_pass(*app);
    return app_shutdown(*app);
}
