#include "tests/frontend/support/x_client.h"

#ifdef FE_TEST_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace x_client {

struct connection {
    Display* display;
};

namespace {

// Errors of the requests made here are the caller's answer, not a reason for
// Xlib's default handler to end the test process.
int errors_seen = 0;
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
    XSync(d, False);
    XSetErrorHandler(previous);
    return errors_seen == 0;
}

bool process_of(Display* d, Window w, Atom pid_atom, int pid) {
    Atom type;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    bool match = false;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &value) ==
            Success &&
        value && items == 1 && format == 32)
        match = int(*reinterpret_cast<unsigned long*>(value)) == pid;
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
    for (int depth = 0; depth < 3 && !found && !level.empty(); depth++) {
        std::vector<Window> next;
        for (Window parent : level) {
            Window root = 0, up = 0, *kids = nullptr;
            unsigned int n = 0;
            // A window that went away meanwhile lists nothing.
            if (!answered(d, [&] { XQueryTree(d, parent, &root, &up, &kids, &n); })) n = 0;
            for (unsigned int i = 0; i < n && !found; i++) {
                bool match = false;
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
    return answered(c->display, [&] { XDestroyWindow(c->display, Window(window)); });
}

bool kill_client(connection* c, unsigned long window) {
    return answered(c->display, [&] { XKillClient(c->display, XID(window)); });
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
}  // namespace x_client

#endif
