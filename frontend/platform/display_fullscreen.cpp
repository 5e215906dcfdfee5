#include "frontend/platform/display_fullscreen.h"

#include "frontend/platform/log.h"

namespace {

// SDL's own fullscreen (borderless, at the desktop's mode) or a window.
bool sdl_fullscreen(SDL_Window* window, bool fullscreen) {
    if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) return true;
    log_printf("%s failed: %s", fullscreen ? "fullscreen" : "leaving fullscreen", SDL_GetError());
    return false;
}

// Out of SDL's fullscreen, into a window of w x h (kept as it is at 0 x 0).
void to_window(SDL_Window* window, int w, int h) {
    sdl_fullscreen(window, false);
    if (w > 0 && h > 0) SDL_SetWindowSize(window, w, h);
}

// Where SDL's fullscreen is had wherever it is asked for.
fullscreen_outcome by_sdl(SDL_Window* window, bool fullscreen, int w, int h) {
    if (fullscreen) return sdl_fullscreen(window, true) ? fullscreen_outcome::fullscreen : fullscreen_outcome::windowed;
    to_window(window, w, h);
    return fullscreen_outcome::windowed;
}

}  // namespace

#ifdef FE_HAVE_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

struct x_window {
    Display* display = nullptr;
    Window window = 0;
};

x_window x_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

// Only one client at a time can hold the root's substructure redirection:
// the window manager. The root's attributes tell whether any client holds it.
bool window_manager_runs(Display* d) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, DefaultRootWindow(d), &a) != 0 &&
           (a.all_event_masks & SubstructureRedirectMask) != 0;
}

// The errors of the look at the window manager's properties are its answer
// (a window named there may be gone), not faults for the display's watch.
int errors_seen = 0;
int count_error(Display*, XErrorEvent*) {
    errors_seen++;
    return 0;
}

// A property of 32-bit items of a type, at most max_items of them.
int property_items(Display* d, Window w, Atom property, Atom type, unsigned long* out, int max_items) {
    Atom got = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    int n = 0;
    const int status =
        XGetWindowProperty(d, w, property, 0, max_items, False, type, &got, &format, &items, &after, &value);
    if (status == Success && value && got == type && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const unsigned long* v = reinterpret_cast<const unsigned long*>(value);
        for (unsigned long i = 0; i < items && n < max_items; i++) out[n++] = v[i];
    }
    if (value) XFree(value);
    return n;
}

// Whether the window manager that runs says it has fullscreen: its check
// window names itself (so it is the one running, not what one that ended
// left on the root), and the root's list of what it supports holds the
// fullscreen state.
bool window_manager_has_fullscreen(Display* d) {
    const Window root = DefaultRootWindow(d);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    const Atom state_fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    XSync(d, False);
    XErrorHandler previous = XSetErrorHandler(count_error);
    errors_seen = 0;
    unsigned long wm = 0, self = 0;
    const bool alive = property_items(d, root, check, XA_WINDOW, &wm, 1) == 1 &&
                       property_items(d, Window(wm), check, XA_WINDOW, &self, 1) == 1 && self == wm;
    XSync(d, False);
    XSetErrorHandler(previous);
    if (!alive || errors_seen) return false;
    constexpr int most = 1024;
    unsigned long atoms[most];
    const int n = property_items(d, root, supported, XA_ATOM, atoms, most);
    for (int i = 0; i < n; i++)
        if (atoms[i] == state_fullscreen) return true;
    return false;
}

// Where the window is on the root and its size, as the X server has it.
bool geometry_of(const x_window& x, SDL_Rect& g) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x.display, x.window, &a)) return false;
    Window child = 0;
    int rx = 0, ry = 0;
    XTranslateCoordinates(x.display, x.window, DefaultRootWindow(x.display), 0, 0, &rx, &ry, &child);
    g = {rx, ry, a.width, a.height};
    return true;
}

// With nothing to carry out SDL's request, the window is put over its display
// here; the server's answer (a configure event) gives SDL the size it has.
// Read back: a window the server did not give the display's size goes back
// to a window, which SDL then takes at its size.
fullscreen_outcome cover_display(SDL_Window* window, const x_window& x, int w, int h) {
    SDL_Rect b{}, got{};
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetDisplayBounds(index, &b) != 0) {
        log_printf("fullscreen: the display's bounds are unknown (%s)", SDL_GetError());
        to_window(window, w, h);
        return fullscreen_outcome::not_available;
    }
    XMoveResizeWindow(x.display, x.window, b.x, b.y, unsigned(b.w), unsigned(b.h));
    XRaiseWindow(x.display, x.window);
    XSync(x.display, False);
    if (geometry_of(x, got) && got.x == b.x && got.y == b.y && got.w == b.w && got.h == b.h) {
        log_printf("fullscreen: no window manager runs; the window is put over the display (%dx%d at %d,%d)", b.w, b.h,
                   b.x, b.y);
        return fullscreen_outcome::fullscreen;
    }
    log_printf("fullscreen: the window was to cover %dx%d at %d,%d and has %dx%d at %d,%d; it stays a window", b.w, b.h,
               b.x, b.y, got.w, got.h, got.x, got.y);
    to_window(window, w, h);
    return fullscreen_outcome::not_available;
}

}  // namespace

fullscreen_outcome display_set_fullscreen(SDL_Window* window, bool fullscreen, int w, int h) {
    if (!window) return fullscreen_outcome::windowed;
    const x_window x = x_window_of(window);
    if (!x.display) return by_sdl(window, fullscreen, w, h);
    const bool managed = window_manager_runs(x.display);
    if (fullscreen && managed && !window_manager_has_fullscreen(x.display)) {
        // Asked of it, SDL would take the window for the display's size all
        // the same. (The caller says that it stays a window.)
        to_window(window, w, h);
        return fullscreen_outcome::not_available;
    }
    if (fullscreen) {
        if (!sdl_fullscreen(window, true)) return fullscreen_outcome::windowed;
        return managed ? fullscreen_outcome::fullscreen : cover_display(window, x, w, h);
    }
    to_window(window, w, h);
    if (!managed) {
        const int index = SDL_GetWindowDisplayIndex(window);
        if (index >= 0)
            SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(index), SDL_WINDOWPOS_CENTERED_DISPLAY(index));
    }
    return fullscreen_outcome::windowed;
}

#else  // no X11

fullscreen_outcome display_set_fullscreen(SDL_Window* window, bool fullscreen, int w, int h) {
    return window ? by_sdl(window, fullscreen, w, h) : fullscreen_outcome::windowed;
}

#endif
