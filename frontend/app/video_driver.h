// Whether the video driver SDL chose can show the program's window. With no
// display to reach (no DISPLAY or WAYLAND_DISPLAY, a remote shell, a headless
// box) SDL falls back to its "offscreen" driver, and the program would run
// unseen. The drivers that show nothing count only when SDL_VIDEODRIVER asks
// for them by name, as the tests and benchmarks do.
#pragma once

// `driver` is SDL's current video driver, `requested` the SDL_VIDEODRIVER
// hint (a comma-separated list of names, or null); names compare without
// regard to case, as SDL compares them.
bool video_driver_usable(const char* driver, const char* requested);

// Whether the driver is one of those that draw into memory only (offscreen,
// dummy, evdev): a present there reaches no display and waits for none.
bool video_driver_shows_nothing(const char* driver);

// What to do about it, one line, printed after the reason.
extern const char video_driver_advice[];
