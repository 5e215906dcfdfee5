// A second client of an X server, for the tests that take the program's
// window away from it or look at what the server has of it. Its own source
// holds Xlib, so that Xlib's macros (None, Success, Bool...) reach no test file.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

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
// Sends the window's clients a DestroyNotify of it (as the server sends one
// when the window is destroyed), the window itself left as it is: no request
// of theirs on it then fails.
bool send_destroy_notify(connection* c, unsigned long window);

// Maps the window of this id and waits for the server's answer, with the
// process's own error handler in place (not this file's): where no window has
// the id, the handler takes the server's BadWindow error.
void map_through_the_process_handler(connection* c, unsigned long window);
// An event of SDL's window-manager kind holding an X11 DestroyNotify of the
// window, as SDL hands one on (its message kept here until the next call).
SDL_Event destroy_notify_event(unsigned long window);

// A window's place on the root and its size as the server has them.
struct box {
    int x = 0, y = 0, w = 0, h = 0;
};
bool geometry(connection* c, unsigned long window, box* out);
// The size of the root window (the screen).
bool screen_size(connection* c, int* w, int* h);
// The window's pixels in a box of it, 0x00RRGGBB, rows top to bottom (as the
// server holds them, whatever the program meant to draw).
bool pixels(connection* c, unsigned long window, const box& part, std::vector<uint32_t>* out);
// Whether a window manager runs: a client holds the root's substructure
// redirection; with names_itself, also that its check window
// (_NET_SUPPORTING_WM_CHECK) names itself and the root lists what it supports
// (_NET_SUPPORTED), as a manager of the desktop standards sets them up.
bool window_manager_ready(connection* c, bool names_itself);
// A small window of this client's, placed at the screen's corner as a program
// places its own (USPosition) and asked to be mapped; 0 when it could not be
// made. A window manager that has finished its start maps it.
unsigned long map_probe(connection* c);
// Whether a window is mapped and can be seen (its map state is viewable).
bool viewable(connection* c, unsigned long window);
// Puts the pointer at a point of the screen.
void move_pointer(connection* c, int x, int y);
// Waits until the server has taken every request of an SDL window's own
// connection (this process's program): what it presented is then there.
void sync_program(SDL_Window* window);

}  // namespace x_client
