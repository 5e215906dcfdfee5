// Loaded into the program with LD_PRELOAD: writes one line per main-loop pass to
// the file VASHMERE_PASS_LOG names, so how long each pass took is known from
// outside without a build of the program made for it. The main loop asks SDL
// for the mouse's state once, at the start of every pass, so the time between
// two of those calls is one pass. A pass is written only when the next one
// starts: the one the main loop is still in (stuck, say) the reader times itself.
//
// It also times the SDL calls that may wait on the sound server, and writes each
// that took SLOW_CALL_MS or more, so a long pass can be told apart by its cause.
//
// Lines: "pass START_S LENGTH_MS" (CLOCK_MONOTONIC, the clock Python's
// time.monotonic() reads), "slow NAME main|other START_S LENGTH_MS", then
// "end T_S PASSES LONGEST_MS" when the process ends normally.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <sys/syscall.h>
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

// ---- the calls that may wait on the sound server ----------------------------

enum { SLOW_CALL_MS = 20 };

static void note_call(const char* name, double start_s) {
    const double ms = (monotonic_s() - start_s) * 1000.0;
    if (ms < SLOW_CALL_MS || log_fd < 0) return;
    // The main thread's id is the process's.
    const int main_thread = syscall(SYS_gettid) == getpid();
    dprintf(log_fd, "slow %s %s %.6f %.3f\n", name, main_thread ? "main" : "other", start_s, ms);
}

// Defines NAME with the given return type and parameters: it calls the real one
// and notes how long that took.
#define TIMED(ret, name, params, args)                                  \
    ret name params {                                                   \
        static ret (*real) params;                                      \
        if (!real) *(void**)&real = dlsym(RTLD_NEXT, #name);            \
        const double start_s = monotonic_s();                           \
        ret r = real args;                                              \
        note_call(#name, start_s);                                      \
        return r;                                                       \
    }
#define TIMED_VOID(name, params, args)                                  \
    void name params {                                                  \
        static void (*real) params;                                     \
        if (!real) *(void**)&real = dlsym(RTLD_NEXT, #name);            \
        const double start_s = monotonic_s();                           \
        real args;                                                      \
        note_call(#name, start_s);                                      \
    }

TIMED(int, SDL_InitSubSystem, (uint32_t flags), (flags))
TIMED_VOID(SDL_QuitSubSystem, (uint32_t flags), (flags))
TIMED_VOID(SDL_Quit, (void), ())
TIMED(int, SDL_GetNumAudioDevices, (int capture), (capture))
TIMED(const char*, SDL_GetAudioDeviceName, (int index, int capture), (index, capture))
TIMED(uint32_t, SDL_OpenAudioDevice, (const char* name, int capture, const void* want, void* got, int allowed),
      (name, capture, want, got, allowed))
TIMED_VOID(SDL_CloseAudioDevice, (uint32_t dev), (dev))
TIMED_VOID(SDL_PauseAudioDevice, (uint32_t dev, int on), (dev, on))
TIMED_VOID(SDL_LockAudioDevice, (uint32_t dev), (dev))
TIMED(int, SDL_QueueAudio, (uint32_t dev, const void* data, uint32_t len), (dev, data, len))
TIMED(uint32_t, SDL_GetQueuedAudioSize, (uint32_t dev), (dev))
TIMED_VOID(SDL_ClearQueuedAudio, (uint32_t dev), (dev))
TIMED(int, SDL_GetAudioDeviceStatus, (uint32_t dev), (dev))

__attribute__((destructor)) static void pass_timer_close(void) {
    if (log_fd < 0 || !passes) return;
    dprintf(log_fd, "end %.6f %ld %.3f\n", monotonic_s(), passes, longest_ms);
    close(log_fd);
    log_fd = -1;
}
