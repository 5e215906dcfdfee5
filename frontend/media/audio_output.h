// Audio output: the game's signed 16-bit stereo frames, scaled by the volume,
// resampled from the rate the game made them at to the device's rate and appended
// to the device queue (SDL's queue mode: no callback runs program code on the
// audio thread).
//
// The game runs on the host's clock and the device plays on its own, so the
// resampling ratio is trimmed, by at most audio_max_rate_change, to keep the queue
// at the latency target (audio_rate_control). The queue starts primed to the
// target, so nothing the game makes is lost while the device starts; where the
// sound breaks (a flush) the sound fades out over a few milliseconds and the new
// sound fades in. The game waits for a device that starts late (audio_holds_game),
// so the two start together and nothing has to be cut. Whenever sound is wanted
// and no device is open (SDL's audio did not start, the open failed, the device
// went away) it is tried again every couple of seconds, SDL's audio subsystem
// started again first where the last try failed, so a sound server started after
// the program is found. Closing a device and starting SDL's audio again happen
// off the main thread (audio_background.h), so the window never waits for them.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "frontend/config/settings.h"
#include "frontend/media/audio_background.h"
#include "frontend/media/audio_rate_control.h"
#include "frontend/media/audio_resampler.h"
#include "frontend/platform/notice.h"

// The SDL audio calls the output makes, and the host's clock in seconds, so tests
// can stand in for the device and the time.
struct audio_api {
    SDL_AudioDeviceID (*open_device)(const char* name, int iscapture, const SDL_AudioSpec* desired,
                                     SDL_AudioSpec* obtained, int allowed_changes);
    void (*close_device)(SDL_AudioDeviceID dev);
    void (*pause_device)(SDL_AudioDeviceID dev, int pause_on);
    int (*queue_audio)(SDL_AudioDeviceID dev, const void* data, Uint32 len);
    Uint32 (*queued_size)(SDL_AudioDeviceID dev);
    void (*clear_queued)(SDL_AudioDeviceID dev);
    SDL_AudioStatus (*device_status)(SDL_AudioDeviceID dev);
    void (*lock_device)(SDL_AudioDeviceID dev);
    void (*unlock_device)(SDL_AudioDeviceID dev);
    double (*host_seconds)();
    const char* (*get_error)();
    // Closes without waiting for the device's thread (null: close_device).
    void (*close_later)(SDL_AudioDeviceID dev);
    // Quits and starts SDL's audio subsystem again, maybe still under way on
    // return (null: never restarted).
    void (*restart_audio)();
    bool (*restarting)();             // null: never
    bool (*closing)();                // a close_later still under way; null: never
    const char* (*restart_error)();   // why the last restart failed, "" when it worked
    // Opens in the background, the default when the name is refused (null: the
    // open is made on the caller's thread); false when none could be started.
    bool (*open_later)(const char* name, const SDL_AudioSpec* desired, int allowed_changes);
    bool (*open_done)(audio_open_result* result);  // once it is done, its result, once
    bool (*wait_open)(int max_ms);                 // waits that long at most for it
    // Waits that long at most for every close, restart and open under way; false
    // when one still is (null: nothing is ever left under way).
    bool (*wait_background)(int max_ms);
    // Asks the backend to hold this many ms of sound ahead of the device for the
    // next open; false (or null) when it holds what SDL asks of it, one buffer.
    bool (*hold_in_backend)(double ms);
    // Whether SDL's audio runs, so its devices can be listed (null: it does).
    bool (*audio_up)();
    // Quits SDL's audio once nothing is under way (shutdown; null: nothing to quit).
    void (*quit_audio)();
    // Lets the device play on for this many ms (null: the output never waits).
    void (*delay_ms)(int ms);
    // What the user told the backend to hold for the next open (ms), 0 when
    // the user told it nothing (null: never).
    double (*users_hold_ms)();
};

// The real SDL calls.
const audio_api& sdl_audio_api();

constexpr int audio_output_rate = 48000;
constexpr int audio_ramp_ms = 4;          // the fade at a break in the sound
// An open asked for is waited for this long (a sound server that answers does
// within it); past it the window goes on and the open is taken up once it is done.
constexpr int audio_open_wait_ms = 20;
// At exit, what is still under way (a close, an open, a restart on a sound server
// that does not answer) is waited for this long at most: longer than a close on
// an idle PulseAudio sink takes (up to 2 s, see audio_background.h), so a healthy
// server is always waited for, and short enough that the process ends within 3 s.
constexpr int audio_shutdown_wait_ms = 2500;
constexpr double audio_retry_s = 2.0;   // between attempts to open a device while none is open
// A change on the Audio page this soon after the last is applied only once the
// changes stop for this long: a burst of steps reopens the device once.
constexpr double audio_change_settle_s = 0.3;
// The game waits at most this long for a device to start playing after it was
// opened or resumed (an idle sound server takes up to 2 s to ask for its second
// buffer); then it runs on, and the start's lag is cut once.
constexpr double audio_start_hold_s = 2.5;
// And once it plays, a little longer: a sound server that has just woken fills
// its own buffer first, faster than it plays, and that should take silence
// rather than leave the game's first sound short.
constexpr double audio_start_fill_s = 0.15;
// The buffers of silence kept queued beyond the target while it fills.
constexpr int audio_start_fill_buffers = 4;
// SDL's audio thread takes a buffer or two from the queue as soon as the device is
// unpaused, to fill its backend, before any of it plays (an idle sound server can
// take a second or two to play a new stream's first sound): the device has
// started, and plays, once it has taken more than this many buffers.
constexpr int audio_start_buffers = 2;
// A pause lets the device play the fade out first, for this long at most.
constexpr double audio_pause_fade_s = 0.25;
constexpr double audio_settle_s = 1.0;      // nothing is dropped in a device's first second of play
// The lag a late start leaves beyond the band the trim leaves alone is taken back
// by the trim, audio_catch_up_trim at most (at 0.25%, 100 ms in 40 s), up to
// this much; more is cut.
constexpr double audio_start_absorb_s = 0.1;
constexpr double audio_catch_up_trim = 0.0025;
// A device that took nothing for this long has stalled; its takes after it
// resumes are left out of its clock for audio_resume_settle_s.
constexpr double audio_device_stall_s = 0.25;
constexpr double audio_resume_settle_s = 0.5;
constexpr double audio_start_wait_s = 3.0;  // a device that has not started this long after it was
                                            // opened or resumed has stalled

struct audio_output {
    const audio_api* api = &sdl_audio_api();  // null also means the SDL calls
    const fe_notify* notify = nullptr;        // where the device's loss and return are told
    SDL_AudioDeviceID device = 0;  // 0 while no device is open ("audio disabled" or lost)
    SDL_AudioSpec obtained = {};   // as SDL returned it
    int latency_ms = 0;            // the target it was opened for
    double queue_ms = 0;           // the queue's share of it
    bool open_held = false;        // the backend was asked to hold its share
    double users_hold_ms = 0;      // or what the user told it to hold, 0 when unknown
    // Breaks in the sound once the device had started: a take of part of a
    // buffer (SDL's thread found the queue short and made up the rest with
    // silence), a take later than the backend held (it ran dry; the first is
    // told in the log), the queue found empty. An empty queue seen again at
    // the next look is the same break (in_break) while the device has taken
    // nothing since (taken_at_look: its count at the last look); took_short:
    // a short take since the last look. A stall's break is its drop.
    int32_t underruns = 0;
    bool told_dry = false, in_break = false, took_short = false;
    uint64_t taken_at_look = 0;
    double last_late_s = 0;  // how late by the device's clock the last take came, at least
    int32_t drops = 0;             // times the queue was over its limit and its oldest sound was dropped
    char open_name[256] = {};      // the device playing: its name, empty for the system default
    // Sound is wanted (from audio_open to audio_close): while no device is open it
    // is tried again every audio_retry_s, and `lost` says so.
    bool wanted = false;
    bool lost = false;
    // The device that played went away (rather than none could be opened yet):
    // from its loss until a device plays again.
    bool gone = false;
    bool failed = false;            // an open failed or the device went away: its return is told
    bool restart_next = false;      // the last try failed: the next starts SDL's audio again first
    bool open_after_restart = false;
    double next_retry_s = 0;
    // A change on the Audio page waits for the burst it is part of to end.
    bool reopen_pending = false;
    bool reopen_after_close = false;  // the open was refused while the last close went on
    double last_change_s = -1e9;
    // An open under way in the background: what it was asked for and when.
    enum class open_kind { asked, retry };
    bool opening = false;
    open_kind open_which = open_kind::asked;
    bool open_quiet = false, open_closing = false;
    int open_latency = 0;
    char open_request[256] = {};
    double open_started_s = 0;
    char init_error[256] = {};      // why SDL's audio did not start, told at the first open
    bool start_pending = false;     // SDL's audio is being started in the background (audio_start)
    bool paused = false;
    // Paused, the device still to be paused once it has played the fade.
    bool pause_pending = false;
    uint64_t pause_after_taken = 0;
    double pause_by_s = 0;
    double game_rate = 0;          // the game's usual rate, for frames that bring none
    double speed = 1.0;            // the game's frames per second over its own rate (display sync)
    double frame_rate = 0;         // the rate of the last frame queued

    // The start. The next frame first fills the queue with silence up to the target
    // (prime). The device has taken `taken` frames since it opened: at each look,
    // what the queue holds less than `unplayed` (its size at the last look and every
    // byte queued since, so a take while a frame is converted counts too). It has
    // started once that is more than SDL's thread takes at once; its first second
    // of play ends at `settled`, when the lowest the queue was in that second
    // (start_low) tells whether a late start left a lag to cut. A device reopened after a loss holds the game's sound back
    // (hold) until it plays. waited_from_s: when it was last opened or resumed.
    bool prime = false;
    bool started = false, settled = false, hold = false;
    // The game is held (audio_holds_game) until the device plays; `released` once
    // it goes. game_frames: device frames of the game's sound queued while it waits.
    bool released = false;
    uint64_t game_frames = 0;
    double started_s = 0, waited_from_s = 0;
    uint64_t taken = 0;
    Uint32 start_low = 0, unplayed = 0;
    // A late start's lag being taken back by the trim; a stall's drop counted
    // (until the device takes again), and whether it took nothing meanwhile (its
    // queue was left silent); takes resumed after a stall.
    bool catching_up = false, stall_cut = false, stall_silent = false, unsteady = false;
    uint64_t taken_at_stall = 0, last_taken = 0;
    double last_take_s = 0, unsteady_until_s = 0;
    // The last look, and the queue's average (its sum of looks and their
    // count), told at the close.
    double last_look_s = 0, queue_ms_sum = 0;
    uint64_t queue_looks = 0;
    int ramp_in = 0;  // device frames of the next sound still to fade in

    audio_rate_control control;
    audio_resampler resampler;
    std::vector<float> scaled, resampled;
    std::vector<int16_t> device_samples;
    // The last sound queued, in the device's format, to fade out at a flush what the
    // device was about to play; history_frames counts every frame that went in.
    std::vector<int16_t> history;
    uint64_t history_frames = 0;
};

// Device buffer size in samples for a latency target in ms: 256 up to 23 ms,
// then 512, 1,024, 2,048 and 4,096.
int audio_buffer_samples(int latency_ms);

// How the latency is shared. Behind the program's queue is what SDL's audio
// thread asks its backend to hold. SDL's PulseAudio backend writes the server
// one device buffer at a time, each as soon as the server has room for it, so
// what the server holds swings between its length less a buffer and its
// length: only what it holds beyond that buffer protects the sound from SDL's
// thread waking late, while the queue protects it from the program's passes
// coming late. SDL asks the server for one buffer, which leaves nothing against
// the first; where the backend can be asked to hold more
// (audio_api::hold_in_backend, PulseAudio only), it holds a buffer and half the
// latency more (at most audio_thread_cover_most_ms; never less than the two
// buffers it was asked for before), as far as the queue keeps
// audio_queue_least_ms, and the queue is shorter by as much as the backend
// holds more than its buffer: the latency heard stays what it was.
//
// What a PulseAudio server of that length covers, measured on a null sink: it
// keeps about half its length as the sink's own latency, which it renders a
// block at a time, and SDL's writes swing the other half by a buffer, so it
// plays on while SDL's thread is late by half its length less half a buffer
// (audio_backend_cover_ms): a quarter of the latency, 16 ms at the default
// (11 ms when it held two buffers).
constexpr double audio_thread_cover_share = 0.5;
constexpr double audio_thread_cover_most_ms = 60.0;
// A game frame's sound (17 ms) and a little more.
constexpr double audio_queue_least_ms = 20.0;
double audio_backend_hold_ms(int latency_ms);
double audio_backend_cover_ms(double hold_ms, double buffer_ms);
// Called once at the process's start, before SDL or any other thread starts:
// notes whether the user set the environment variable through which the
// PulseAudio client is told how much to hold (audio_backend_hold_ms) and, where
// not, adds it empty (the client passes over an empty value); each open through
// SDL's pulseaudio driver gives it its value, an open through any other empties it.
void audio_prepare_environment();
// The first message a backend library gave of its own (the ALSA library's
// errors, kept off the terminal), once; null when there is none or it was
// given already.
const char* audio_backend_message();
// The queue's target in ms, for a backend that holds audio_backend_hold_ms or
// (false) one buffer.
double audio_queue_target_ms(int latency_ms, bool backend_holds);
// Gain in 1/256 steps: 0 when muted, else volume * 256 / 100.
int audio_gain(int volume, int mute);
// The queue limit in bytes for a device byte rate, or 0 (no limit) below 1,000 bytes/s.
uint32_t audio_queue_limit(uint32_t bytes_per_second, int latency_ms);
// The device queue's target in bytes for a device byte rate: latency_ms of sound,
// whole device frames; 0 below 1,000 bytes/s (no target).
uint32_t audio_queue_target(uint32_t bytes_per_second, uint32_t device_frame_bytes, int latency_ms);
// The same for a target in ms.
uint32_t audio_queue_target_of(uint32_t bytes_per_second, uint32_t device_frame_bytes, double ms);

// Closes any open device, opens the chosen device (the default when it is empty or
// refused) at 48 kHz signed 16-bit stereo (the device may change the rate and the
// channel count), primes its queue with the latency target of silence and starts
// playback. A refused device is told to the user through the notice sink (one
// log line), which is kept for later notices. False when no device could be
// opened: the output is silent, every other call does nothing, and audio_poll
// tries again every couple of seconds.
bool audio_open(audio_output& a, const fe_settings& s, double game_rate, const fe_notify* notify);
// SDL's audio subsystem did not start with the program: the first open tells why.
void audio_set_init_error(audio_output& a, const char* why);
// Starts SDL's audio subsystem in the background (connecting to a sound server
// may wait on it for good); the first open waits for it, and a failure is what
// that open tells.
void audio_start(audio_output& a);
// The Audio page changed the device or the latency target, or asks for the
// device again: the device is reopened at once, or, while a burst of changes
// goes on, once it has stopped for audio_change_settle_s (audio_poll). A paused
// output stays paused.
void audio_request_reopen(audio_output& a, const fe_settings& s);
// Whether the game should wait before its next frame: the device has just been
// opened or resumed and has not started to play yet (for at most
// audio_start_hold_s). The game's sound and the device then start together.
bool audio_holds_game(audio_output& a);
// Whether SDL's audio subsystem is being started again: the device list is not
// to be read meanwhile.
bool audio_restarting(audio_output& a);

// Queues one game frame: `frames` interleaved left/right pairs made at `rate` Hz
// (the game's usual rate when it is not a sane positive number). frame_count is
// the number of game frames run so far: an empty queue counts as an underrun only
// after the first 120. A queue that has failed or whose device has stopped counts
// as the device's loss.
//
// Nothing is dropped before the device has played for a second: a device that
// started late has the game's sound from its first frame queued behind the primed
// silence, and only then is the lag its start left (beyond what the pacing leaves
// alone) cut once; from then on a queue over its limit (the device stalled) drops
// its oldest sound down to the target. A device that has not started within
// audio_start_wait_s is taken to have stalled. While a reopened device has not
// started, the game's frames are not queued: they would only come late.
void audio_queue_frame(audio_output& a, const int16_t* samples, int frames, double rate, const fe_settings& s,
                       uint64_t frame_count);

// A break in the game's sound (game start and end, state loads, rewind, reset):
// what the device was about to play fades out, the rest is dropped, the queue is
// primed with silence again and the next sound fades in.
void audio_flush(audio_output& a);
// While a menu or the error box is shown (after a flush): the device plays the
// fade out and is paused then (audio_poll); resumed, it plays again.
void audio_pause(audio_output& a);
void audio_resume(audio_output& a);
// SDL told of a removed audio device: when it is the one playing, it is lost.
void audio_device_removed(audio_output& a, SDL_AudioDeviceID which);
// Once a main-loop pass: applies a reopen the Audio page asked for once its burst
// is over; while sound is wanted and no device is open, tries every
// audio_retry_s to open the chosen device (the default when it is refused),
// starting SDL's audio subsystem again first when the last try failed; the
// sound comes back, primed and faded in, once the device plays. Never waits for
// SDL: a restart under way is looked at again on the next pass.
void audio_poll(audio_output& a, const fe_settings& s);
// Whether an open is under way in the background.
bool audio_opening(const audio_output& a);
// Whether SDL's device list can be read now: SDL's audio runs and nothing is
// being opened or started (SDL holds that list locked meanwhile).
bool audio_devices_listable(audio_output& a);
// Closes the device and wants no more sound (shutdown): what it plays fades out
// first (for audio_pause_fade_s at most), then it waits at most wait_ms in all
// for a close, open or restart still under way, and quits SDL's audio. False
// when one still is: then SDL's audio must not be shut down (that would wait
// for it).
bool audio_close(audio_output& a, int wait_ms = audio_shutdown_wait_ms);
