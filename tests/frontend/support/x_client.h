// A second client of an X server, for the tests that take the program's
// window away from it. Its own source holds Xlib, so that Xlib's macros
// (None, Success, Bool...) reach no test file.
#pragma once
#include <string>

namespace x_client {

struct connection;

// Whether this build has Xlib; without it every call fails.
bool available();

// Null when the display cannot be reached.
connection* open(const std::string& display);
void close(connection* c);

// The top-level window of a process (its _NET_WM_PID), also inside a window
// manager's frame; 0 while it has none.
unsigned long window_of_process(connection* c, int pid);

// XDestroyWindow, and XKillClient as xkill does (the server then closes
// the client's connection), each followed by a round trip. False when the
// server answered with an error (the window was gone already).
bool destroy_window(connection* c, unsigned long window);
bool kill_client(connection* c, unsigned long window);

}  // namespace x_client
