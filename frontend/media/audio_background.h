// The two SDL audio calls that can hold their caller for seconds, made on a
// short-lived thread of their own so the window never waits for them:
//
// - Closing a device joins SDL's audio thread, which sleeps until the backend
//   asks for more sound. A PulseAudio server whose sink is idle (a null sink, or
//   any sink just woken) asks for the next buffer only at the end of its current
//   block, up to 2 s after a stream started, and SDL 2.26 does not wake its
//   thread at a close: each close within about 2 s of the open waited that long.
// - Starting SDL's audio subsystem again (so a sound server started after the
//   program is found) connects to the server and lists its devices; a server
//   that accepts the connection and then does not answer holds that forever.
//
// While either runs, the program makes no other SDL audio call that could meet
// it (audio_output and the Audio page ask audio_background_restarting first); SDL's
// own audio calls for other devices (queueing, a new open) may go on meanwhile.
#pragma once
#include <SDL.h>

// Closes the device on a thread of its own (at once, on this thread, when no
// thread can be made).
void audio_background_close(SDL_AudioDeviceID device);
// Quits and starts SDL's audio subsystem again on a thread of its own.
void audio_background_restart();
// Whether a close, or a restart, is still under way.
bool audio_background_closing();
bool audio_background_restarting();
// The error of the last restart that failed, empty when it worked; read only
// while nothing is under way.
const char* audio_background_error();
// Waits up to max_ms for what is under way (shutdown); false when it is still
// under way after that.
bool audio_background_wait(int max_ms);
