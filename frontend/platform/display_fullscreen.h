// Fullscreen as the display can give it. SDL asks the window manager for
// it; on X11 with no window manager running (a cabinet or a kiosk that starts
// X and the game alone) nothing carries that out, yet SDL then takes the
// window to be the display's size while it keeps its own, and the picture and
// the menus are laid out for a screen the window does not have. There the
// window is moved and sized over its display here. Under a window manager
// that has no fullscreen (twm) the window stays a window, and SDL is not told
// otherwise, so that the size it gives the renderer is the window's.
#pragma once
#include <SDL2/SDL.h>

enum class fullscreen_outcome {
    windowed,       // a window, as asked
    fullscreen,     // over the display
    not_available,  // asked for, but the window manager has no fullscreen: a window
};

// Puts the window in fullscreen, or back into a window of w x h (its size
// kept at 0 x 0, and without a window manager in the middle of its display,
// where nothing else would place it); returns what the window got, read back
// from the display where it can be.
fullscreen_outcome display_set_fullscreen(SDL_Window* window, bool fullscreen, int w, int h);
