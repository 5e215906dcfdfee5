// The program's hold on its window and its display where SDL draws through
// X11. Xlib's own handlers end the process at the first protocol error (a
// window that another client destroyed gives one at the next request) and
// when the connection breaks (the X server ended, the client killed), with
// exit code 1 and nothing written. These take their place, so that a lost
// window ends the program as a close does and a lost connection still writes
// what a quit writes. On other video drivers they do nothing.
#pragma once
#include <SDL2/SDL.h>

// Installs the handlers. Called before SDL starts its video: SDL's own error
// handler (which puts a changed display mode back) then passes every error
// on to this one, and puts this one back when its video ends.
void display_watch_install();

// The program's window, once it exists: an error saying it names no window
// any more, or its DestroyNotify among SDL's window-manager events (turned on
// here), marks it lost.
void display_watch_window(SDL_Window* window);

// Looks at one of SDL's events for the watched window's DestroyNotify.
void display_watch_event(const SDL_Event& ev);

// What a DestroyNotify of the X window `destroyed` says while `watched` is the
// program's window and SDL names `sdl_names` as the window under it now (0
// none): another window's end; the program's window lost (SDL still naming
// it, or naming none: SDL learns nothing of a destruction); or, SDL naming
// another, the window SDL made anew in its place, to be watched from then on.
enum class destroy_meaning { another_window, lost, made_anew };
destroy_meaning display_destroy_meaning(unsigned long destroyed, unsigned long watched, unsigned long sdl_names);

// Whether the watched window was destroyed under the program.
bool display_window_lost();

// What a lost connection does: the hook (when set) runs first, on the thread
// whose X call found the loss, and must make no call that reaches the display;
// then the log is closed and the process ends with exit_code. Without a hook
// the loss is logged and the process ends with exit_code at once.
void display_on_connection_lost(void (*hook)(void* user), void* user, int exit_code);
