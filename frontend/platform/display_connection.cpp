#include "frontend/platform/display_connection.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "frontend/platform/log.h"

destroy_meaning display_destroy_meaning(unsigned long destroyed, unsigned long watched, unsigned long sdl_names) {
    if (!watched || destroyed != watched) return destroy_meaning::another_window;
    return sdl_names && sdl_names != watched ? destroy_meaning::made_anew : destroy_meaning::lost;
}

#ifdef FE_HAVE_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

// Set from the main thread, read in the handlers (Xlib calls them on the
// thread whose request met the error, which may be one of the GL driver's).
std::atomic<unsigned long> watched_window{0};
std::atomic<bool> window_lost{false};
SDL_Window* watched_sdl_window = nullptr;

void (*lost_hook)(void*) = nullptr;
void* lost_hook_user = nullptr;
int lost_exit_code = 1;

// Errors that are not the window's: said in the log, a few at most, and
// passed over; none of them is a reason to end the program with its work unsaved.
constexpr int other_errors_logged_max = 8;
std::atomic<int> other_errors{0};

// Whether an error says that the watched window no longer exists: a request
// on it found no window or drawable of its id (the core errors, or an
// extension's own, such as GLX's bad drawable, which carry the id too).
bool names_the_lost_window(const XErrorEvent& e) {
    const unsigned long w = watched_window.load();
    if (!w || e.resourceid != w) return false;
    return e.error_code == BadWindow || e.error_code == BadDrawable || e.error_code >= FirstExtensionError;
}

int on_x_error(Display* display, XErrorEvent* e) {
    if (window_lost.load() || names_the_lost_window(*e)) {
        // Every later request on the window fails the same way; the main
        // loop ends the program as a close does.
        window_lost.store(true);
        return 0;
    }
    if (other_errors.fetch_add(1) < other_errors_logged_max) {
        char text[128] = "";
        XGetErrorText(display, e->error_code, text, sizeof text);
        log_printf("X error ignored: %s (request %d.%d, resource 0x%lx)", text, int(e->request_code),
                   int(e->minor_code), e->resourceid);
    }
    return 0;
}

// Xlib ends the process when this returns, and the connection is of no more
// use: what is still to be written is written here, and the process ends.
int on_x_io_error(Display* display) {
    log_printf("the connection to the display %s was lost", display ? DisplayString(display) : "");
    if (lost_hook) {
        void (*hook)(void*) = lost_hook;
        lost_hook = nullptr;  // once, even if the hook met the loss again
        hook(lost_hook_user);
    }
    log_close();
    std::fflush(nullptr);
    std::_Exit(lost_exit_code);
}

// The X window under an SDL window, 0 when it has none.
unsigned long x_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace

void display_watch_install() {
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
    // A write to a connection the server has closed (the client killed, the server
    // gone) must fail and reach the handler above, which saves and ends the program
    // as a close does; the default SIGPIPE would end it at once, its work unsaved.
    std::signal(SIGPIPE, SIG_IGN);
}

void display_watch_window(SDL_Window* window) {
    const unsigned long w = x_window_of(window);
    if (!w) return;
    watched_sdl_window = window;
    watched_window.store(w);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void display_watch_event(const SDL_Event& ev) {
    if (ev.type != SDL_SYSWMEVENT || !ev.syswm.msg || ev.syswm.msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = ev.syswm.msg->msg.x11.event;
    const unsigned long w = watched_window.load();
    if (!w || x.type != DestroyNotify || x.xdestroywindow.window != w) return;
    // SDL makes a window anew where a change needs it (another renderer):
    // the new one is watched then. Otherwise the window is gone.
    const unsigned long now = x_window_of(watched_sdl_window);
    switch (display_destroy_meaning(x.xdestroywindow.window, w, now)) {
    case destroy_meaning::another_window: break;
    case destroy_meaning::lost: window_lost.store(true); break;
    case destroy_meaning::made_anew: watched_window.store(now); break;
    }
}

bool display_window_lost() { return window_lost.load(); }

void display_on_connection_lost(void (*hook)(void* user), void* user, int exit_code) {
    lost_hook = hook;
    lost_hook_user = user;
    lost_exit_code = exit_code;
}

#else  // no X11: nothing to watch

void display_watch_install() {}
void display_watch_window(SDL_Window*) {}
void display_watch_event(const SDL_Event&) {}
bool display_window_lost() { return false; }
void display_on_connection_lost(void (*)(void*), void*, int) {}

#endif
