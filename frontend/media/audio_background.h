// The SDL audio calls that can hold their caller for seconds, made on a
// short-lived thread of their own so the window never waits for them:
//
// - Opening a device connects to the sound server and waits for its stream to
//   be ready; a server that has stopped answering holds that until it answers.
// - Closing a device joins SDL's audio thread, which sleeps until the backend
//   asks for more sound. A PulseAudio server whose sink is idle (a null sink, or
//   any sink just woken) asks for the next buffer only at the end of its current
//   block, up to 2 s after a stream started, and SDL 2.26 does not wake its
//   thread at a close: each close within about 2 s of the open waited that long.
//   A server that has stopped answering holds it for good.
// - Starting SDL's audio subsystem again (so a sound server started after the
//   program is found) connects to the server and lists its devices; a server
//   that accepts the connection and then does not answer holds that forever.
//
// While a restart runs, the program makes no other SDL audio call that could
// meet it (audio_output and the Audio page ask audio_background_restarting
// first); one open runs at a time. SDL's own audio calls for other devices
// (queueing, a close) may go on meanwhile.
#pragma once
#include <SDL.h>

#include <cstddef>

// What an open came to: the device (0 when none could be opened) and the format
// SDL gave it, and why the named device, then the default, were refused.
struct audio_open_result {
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec obtained = {};
    bool named_refused = false;  // a name was asked for and refused: `device` is the default's
    char named_error[256] = {};
    char error[256] = {};        // why the default was refused too
};

using audio_open_call = SDL_AudioDeviceID (*)(const char* name, int iscapture, const SDL_AudioSpec* desired,
                                               SDL_AudioSpec* obtained, int allowed_changes);
// Opens the named device (null or empty: the default), the default when that is
// refused, through open_call, with SDL's error text taken on the calling thread.
void audio_open_named_or_default(audio_open_call open_call, const char* (*error)(), const char* name,
                                 const SDL_AudioSpec* desired, int allowed_changes, audio_open_result& r);

// The SDL calls the background threads make, and the making and the detach
// of each thread; tests put calls in their place that wait until they are
// let go, as a server that stopped answering would.
struct audio_background_calls {
    audio_open_call open;
    void (*close)(SDL_AudioDeviceID dev);
    void (*quit_audio)();
    int (*init_audio)();
    const char* (*error)();
    void (*detach)(SDL_Thread* thread);  // the thread's work starts once this returns
    // Makes the thread (null: SDL_CreateThread).
    SDL_Thread* (*create)(SDL_ThreadFunction run, const char* name, void* data);
};
// Null: SDL's own.
void audio_background_use(const audio_background_calls* calls);
// SDL's own calls (what a stand-in may pass on to).
const audio_background_calls& audio_background_sdl_calls();

// Closes the device on a thread of its own (at once, on this thread, when no
// thread can be made).
void audio_background_close(SDL_AudioDeviceID device);
// Quits and starts SDL's audio subsystem again on a thread of its own, through
// the calls that touch only audio's own state (never SDL's subsystem counts,
// which the events share). SDL_Quit then leaves it alone: it is quit by
// audio_background_quit_audio.
void audio_background_restart();
// Whether SDL's audio runs: its last start worked and no restart is under way.
bool audio_background_audio_up();
// Quits SDL's audio on this thread once nothing is under way (shutdown).
void audio_background_quit_audio();
// Opens the named device (null: the default), the default when that is refused,
// on a thread of its own; false when an open is under way or its result not yet
// taken, or no thread could be made (then nothing was started).
bool audio_background_open(const char* name, const SDL_AudioSpec* desired, int allowed_changes);
// Whether a close, a restart or an open is still under way.
bool audio_background_closing();
bool audio_background_restarting();
bool audio_background_opening();
// Hands over the result of the last open once it is done (true), once.
bool audio_background_open_done(audio_open_result* result);
// The error of the last restart that failed, empty when it worked; read only
// while nothing is under way.
const char* audio_background_error();
// Waits up to max_ms for what is under way (shutdown); false when it is still
// under way after that.
bool audio_background_wait(int max_ms);
// Waits up to max_ms for an open under way; true once none is.
bool audio_background_wait_open(int max_ms);
