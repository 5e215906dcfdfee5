/*
 * Acts on the tested program's windows from a separate X connection and reads back what the server
 * holds. Nearly every request goes through answered(), which counts X errors around a forced round
 * trip and turns them into a false result. The counter and Xlib's error handler belong to the
 * whole process, so these calls must not nest or overlap between threads. Functions with output
 * arguments leave the caller's values alone when the server refuses a request. Without
 * FE_TEST_HAVE_X11 a second set of the same functions stands in, doing nothing and returning
 * failure values.
 */
#include "tests/frontend/support/x_client.h"

#ifdef FE_TEST_HAVE_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace x_client {

struct connection {
    Display* display;
};

namespace {

// Errors of the requests made here are the caller's answer, not a reason for
// Xlib's default handler to end the test process.
int errors_seen = 0;
// Xlib ignores the return value; returning at all is what keeps the process alive.
int count_error(Display*, XErrorEvent*) {
    errors_seen++;
    return 0;
}

// A request and its round trip; true when the server took it without error.
template <typename Request>
bool answered(Display* d, Request request) {
    XErrorHandler previous = XSetErrorHandler(count_error);
    errors_seen = 0;
    request();
    // Errors arrive asynchronously, so the round trip must end before the previous handler is put
    // back; otherwise a late error would reach that handler and go uncounted.
    XSync(d, False);
    XSetErrorHandler(previous);
    return errors_seen == 0;
}

// Has no error handling of its own, so it must run inside answered(). A window without the
// property gives zero items and does not match.
bool process_of(Display* d, Window w, Atom pid_atom, int pid) {
    Atom type;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    bool match = false;
    // Xlib hands over format 32 items as unsigned long, also where that is 64 bits wide, hence the
    // cast below.
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &value) ==
            Success &&
        value && items == 1 && format == 32)
        match = int(*reinterpret_cast<unsigned long*>(value)) == pid;
    // Xlib can return a buffer even when the checks above fail, so it is freed on either outcome.
    if (value) XFree(value);
    return match;
}

}  // namespace

bool available() { return true; }

connection* open(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    return d ? new connection{d} : nullptr;
}

void close(connection* c) {
    if (!c) return;
    XCloseDisplay(c->display);
    delete c;
}

unsigned long window_of_process(connection* c, int pid) {
    Display* d = c->display;
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    unsigned long found = 0;
    // The root's children and two levels below them: a window manager's frame
    // holds the client's window.
    std::vector<Window> level = {DefaultRootWindow(d)};
    // Searches breadth first, so the match nearest the root wins. With root, frame and client
    // window, the frame is tested at depth 0 and the client at depth 1.
    for (int depth = 0; depth < 3 && !found && !level.empty(); depth++) {
        std::vector<Window> next;
        for (Window parent : level) {
            Window root = 0, up = 0, *kids = nullptr;
            unsigned int n = 0;
            // A window that went away meanwhile lists nothing.
            if (!answered(d, [&] { XQueryTree(d, parent, &root, &up, &kids, &n); })) n = 0;
            for (unsigned int i = 0; i < n && !found; i++) {
                bool match = false;
                // A window may vanish between the listing and this read; the error then counts as
                // no match and the search goes on.
                if (answered(d, [&] { match = process_of(d, kids[i], pid_atom, pid); }) && match) found = kids[i];
                next.push_back(kids[i]);
            }
            if (kids) XFree(kids);
        }
        level = next;
    }
    return found;
}

bool destroy_window(connection* c, unsigned long window) {
    // X lets one client destroy another's window, and after the round trip the request has been
    // carried out.
    return answered(c->display, [&] { XDestroyWindow(c->display, Window(window)); });
}

bool kill_client(connection* c, unsigned long window) {
    // Any resource id names the client that created it, so the window stands for its whole
    // connection.
    return answered(c->display, [&] { XKillClient(c->display, XID(window)); });
}

bool send_destroy_notify(connection* c, unsigned long window) {
    XEvent ev{};
    ev.xdestroywindow.type = DestroyNotify;
    ev.xdestroywindow.display = c->display;
    ev.xdestroywindow.event = Window(window);
    ev.xdestroywindow.window = Window(window);
    // Two failures are possible: a zero status means the event could not be encoded, while a bad
    // window shows only as an X error.
    Status sent = 0;
    return answered(c->display, [&] { sent = XSendEvent(c->display, Window(window), False, StructureNotifyMask, &ev); }) &&
           sent != 0;
}

void map_through_the_process_handler(connection* c, unsigned long window) {
    XMapWindow(c->display, Window(window));
    // Without this round trip the handler would run during some later request, after the caller
    // had looked for its effect.
    XSync(c->display, False);
}

SDL_Event destroy_notify_event(unsigned long window) {
    // The event carries only a pointer to the message, so the message must outlive this call; a
    // second call overwrites what an earlier event points to.
    static SDL_SysWMmsg msg;
    msg = {};
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    msg.msg.x11.event.xdestroywindow.type = DestroyNotify;
    msg.msg.x11.event.xdestroywindow.event = Window(window);
    msg.msg.x11.event.xdestroywindow.window = Window(window);
    SDL_Event ev{};
    ev.type = SDL_SYSWMEVENT;
    ev.syswm.msg = &msg;
    return ev;
}

bool geometry(connection* c, unsigned long window, box* out) {
    Display* d = c->display;
    XWindowAttributes a;
    int x = 0, y = 0;
    Window child = 0;
    bool ok = false;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // origin is translated to the root. With no borders, a window at 4,20 in a frame at 100,50
    // gives 104,70.
    if (!answered(d, [&] {
            ok = XGetWindowAttributes(d, Window(window), &a) != 0 &&
                 XTranslateCoordinates(d, Window(window), DefaultRootWindow(d), 0, 0, &x, &y, &child) != 0;
        }) ||
        !ok)
        return false;
    *out = {x, y, a.width, a.height};
    return true;
}

bool screen_size(connection* c, int* w, int* h) {
    *w = DisplayWidth(c->display, DefaultScreen(c->display));
    *h = DisplayHeight(c->display, DefaultScreen(c->display));
    // Both sizes come from what Xlib keeps about the connection, so no request is sent here.
    return *w > 0 && *h > 0;
}

bool pixels(connection* c, unsigned long window, const box& part, std::vector<uint32_t>* out) {
    Display* d = c->display;
    XImage* image = nullptr;
    // The sizes become unsigned below, where a negative one would turn into a huge request.
    if (part.w <= 0 || part.h <= 0) return false;
    // The server refuses a window that is not viewable or a box reaching outside it, which ends as
    // false with the output untouched.
    if (!answered(d, [&] {
            image =
                XGetImage(d, Window(window), part.x, part.y, unsigned(part.w), unsigned(part.h), AllPlanes, ZPixmap);
        }) ||
        !image) {
        if (image) XDestroyImage(image);
        return false;
    }
    out->clear();
    // Pixel x,y of the box lands at index y * part.w + x; the mask drops the unused high byte.
    for (int y = 0; y < part.h; y++)
        for (int x = 0; x < part.w; x++) out->push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return true;
}

void sync_program(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the structure, so it must be set first.
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        XSync(info.info.x11.display, False);
}

void move_pointer(connection* c, int x, int y) {
    Display* d = c->display;
    // The zero source window lifts any condition on where the pointer is now, and the root as
    // destination makes x and y screen coordinates.
    answered(d, [&] { XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, x, y); });
}

namespace {

// The first 32-bit item of a window's property of that type; false when it has none.
bool first_item(Display* d, Window w, const char* property, Atom type, unsigned long* out) {
    Atom got = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    bool found = false;
    const Atom name = XInternAtom(d, property, False);
    // Asking for one item is enough for lists too, and a property of another type yields no items.
    if (answered(d, [&] {
            XGetWindowProperty(d, w, name, 0, 1, False, type, &got, &format, &items, &after, &value);
        }) &&
        value && got == type && format == 32 && items >= 1) {
        *out = *reinterpret_cast<unsigned long*>(value);
        found = true;
    }
    if (value) XFree(value);
    return found;
}

}  // namespace

unsigned long map_probe(connection* c) {
    Display* d = c->display;
    Window w = 0;
    if (!answered(d, [&] {
            w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 16, 16, 0, 0, 0);
            XSizeHints hints{};
            hints.flags = USPosition | USSize;
            hints.width = hints.height = 16;
            // The hints go out before the map request, since a window manager reads them when it
            // handles that request. The window may still be unmapped on return, so its state is
            // polled with viewable().
            XSetWMNormalHints(d, w, &hints);
            XMapWindow(d, w);
        }))
        return 0;
    return w;
}

bool viewable(connection* c, unsigned long window) {
    Display* d = c->display;
    XWindowAttributes a;
    bool ok = false;
    // Viewable needs every ancestor mapped as well, so a window inside a frame not yet mapped
    // gives false.
    return answered(d, [&] { ok = XGetWindowAttributes(d, Window(window), &a) != 0; }) && ok &&
           a.map_state == IsViewable;
}

bool window_manager_ready(connection* c, bool names_itself) {
    Display* d = c->display;
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    bool redirected = false;
    // Only one client at a time can select this redirection on the root, and all_event_masks joins
    // the selections of all clients, so the bit shows that some manager holds it.
    if (!answered(d, [&] { redirected = XGetWindowAttributes(d, root, &a) != 0; }) || !redirected ||
        !(a.all_event_masks & SubstructureRedirectMask))
        return false;
    if (!names_itself) return true;
    unsigned long check = 0, self = 0, supported = 0;
    // The order matters, as the first read supplies the window for the second. A root property
    // left behind by a manager that ended fails here, because its check window is gone.
    return first_item(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check) &&
           first_item(d, Window(check), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &self) && self == check &&
           first_item(d, root, "_NET_SUPPORTED", XA_ATOM, &supported);
}

}  // namespace x_client

#else  // built without Xlib

namespace x_client {
struct connection {};
bool available() { return false; }
connection* open(const std::string&) { return nullptr; }
void close(connection*) {}
unsigned long window_of_process(connection*, int) { return 0; }
bool destroy_window(connection*, unsigned long) { return false; }
bool kill_client(connection*, unsigned long) { return false; }
bool send_destroy_notify(connection*, unsigned long) { return false; }
void map_through_the_process_handler(connection*, unsigned long) {}
// The event has type 0, so it is not taken for a window-manager event.
SDL_Event destroy_notify_event(unsigned long) { return SDL_Event{}; }
bool geometry(connection*, unsigned long, box*) { return false; }
bool screen_size(connection*, int*, int*) { return false; }
bool pixels(connection*, unsigned long, const box&, std::vector<uint32_t>*) { return false; }
void move_pointer(connection*, int, int) {}
bool window_manager_ready(connection*, bool) { return false; }
unsigned long map_probe(connection*) { return 0; }
bool viewable(connection*, unsigned long) { return false; }
void sync_program(SDL_Window*) {}
}  // namespace x_client

#endif
