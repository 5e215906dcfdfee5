/*
 * Recognises, ignoring case, the SDL drivers that draw into memory only, and accepts one as usable
 * only when the requested list names it; other non-empty driver names pass without a look at the
 * list.
 */
#include "frontend/app/video_driver.h"

#include <strings.h>

#include <cstring>

namespace {

// SDL's drivers that draw into memory only.
const char* const unseen_drivers[] = {"offscreen", "dummy", "evdev"};

// Compares whole items: the length test keeps "dummy" from matching "dummy2". Spaces are not
// trimmed, and a null or empty list matches nothing.
bool listed(const char* name, const char* list) {
    const size_t n = std::strlen(name);
    for (const char* p = list; p && *p;) {
        const char* comma = std::strchr(p, ',');
        const size_t len = comma ? size_t(comma - p) : std::strlen(p);
        if (len == n && strncasecmp(p, name, n) == 0) return true;
        p = comma ? comma + 1 : nullptr;
    }
    return false;
}

}  // namespace

bool video_driver_shows_nothing(const char* driver) {
    for (const char* unseen : unseen_drivers)
        if (driver && strcasecmp(driver, unseen) == 0) return true;
    return false;
}

bool video_driver_usable(const char* driver, const char* requested) {
    if (!driver || !driver[0]) return false;
    return !video_driver_shows_nothing(driver) || listed(driver, requested);
}

const char video_driver_advice[] =
    "Start the program in a desktop session (DISPLAY or WAYLAND_DISPLAY set); to run it without a window, "
    "ask for that with SDL_VIDEODRIVER=offscreen.\n";
