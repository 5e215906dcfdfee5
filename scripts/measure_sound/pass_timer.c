// Loaded into the program with LD_PRELOAD: writes one line per main-loop pass to
// the file VASHMERE_PASS_LOG names, so how long each pass took is known from
// outside without a build of the program made for it. The main loop asks SDL
// for the mouse's state once, at the start of every pass, so the time between
// two of those calls is one pass.
//
// Lines: "pass START_S LENGTH_MS" (CLOCK_MONOTONIC, the clock Python's
// time.monotonic() reads), then "end T_S PASSES LONGEST_MS" when the process
// ends normally.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef uint32_t (*get_mouse_state_fn)(int*, int*);

static get_mouse_state_fn real_get_mouse_state;
static int log_fd = -1;
static double last_start_s, longest_ms;
static long passes;

static double monotonic_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

__attribute__((constructor)) static void pass_timer_open(void) {
    const char* path = getenv("VASHMERE_PASS_LOG");
    // Appended to: taskset, which starts the program, loads this library too.
    if (path && path[0]) log_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

uint32_t SDL_GetMouseState(int* x, int* y) {
    if (!real_get_mouse_state) real_get_mouse_state = (get_mouse_state_fn)dlsym(RTLD_NEXT, "SDL_GetMouseState");
    const double now = monotonic_s();
    if (last_start_s > 0) {
        const double ms = (now - last_start_s) * 1000.0;
        passes++;
        if (ms > longest_ms) longest_ms = ms;
        if (log_fd >= 0) dprintf(log_fd, "pass %.6f %.3f\n", last_start_s, ms);
    }
    last_start_s = now;
    return real_get_mouse_state ? real_get_mouse_state(x, y) : 0;
}

__attribute__((destructor)) static void pass_timer_close(void) {
    if (log_fd < 0 || !passes) return;
    dprintf(log_fd, "end %.6f %ld %.3f\n", monotonic_s(), passes, longest_ms);
    close(log_fd);
    log_fd = -1;
}
