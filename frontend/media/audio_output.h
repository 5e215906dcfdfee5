// Audio output: the game's signed 16-bit stereo frames, scaled by the volume,
// resampled through an SDL audio stream to the device's format and appended
// to the device queue (SDL's queue mode: no callback runs program code on the
// audio thread). The queue is kept bounded; underruns and drops are counted.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "frontend/config/settings.h"
#include "frontend/platform/notice.h"

// The SDL audio calls the output makes, so tests can stand in for the device.
struct audio_api {
    SDL_AudioDeviceID (*open_device)(const char* name, int iscapture, const SDL_AudioSpec* desired,
                                     SDL_AudioSpec* obtained, int allowed_changes);
    void (*close_device)(SDL_AudioDeviceID dev);
    void (*pause_device)(SDL_AudioDeviceID dev, int pause_on);
    int (*queue_audio)(SDL_AudioDeviceID dev, const void* data, Uint32 len);
    Uint32 (*queued_size)(SDL_AudioDeviceID dev);
    void (*clear_queued)(SDL_AudioDeviceID dev);
    SDL_AudioStream* (*new_stream)(SDL_AudioFormat src_format, Uint8 src_channels, int src_rate,
                                   SDL_AudioFormat dst_format, Uint8 dst_channels, int dst_rate);
    int (*stream_put)(SDL_AudioStream* s, const void* buf, int len);
    int (*stream_get)(SDL_AudioStream* s, void* buf, int len);
    void (*stream_clear)(SDL_AudioStream* s);
    void (*free_stream)(SDL_AudioStream* s);
    const char* (*get_error)();
};

// The real SDL calls.
const audio_api& sdl_audio_api();

constexpr int audio_output_rate = 48000;
constexpr int audio_max_frames = 4096;  // stereo frames taken from one game frame
constexpr int audio_chunk_bytes = 16384;

struct audio_output {
    const audio_api* api = &sdl_audio_api();  // null also means the SDL calls
    SDL_AudioDeviceID device = 0;   // 0 while no device is open ("audio disabled")
    SDL_AudioStream* stream = nullptr;
    SDL_AudioSpec obtained = {};    // as SDL returned it
    int32_t underruns = 0;          // chunks that found the queue empty (after frame 120)
    int32_t drops = 0;              // chunks discarded because the queue was over its limit
    int16_t scaled[2 * audio_max_frames] = {};
    // Pacing of the game's frames against the device's clock (audio_queue_game_frame):
    // the slow part of the rate change, the fraction of a stereo frame carried into
    // the next game frame, and the frame as it goes to audio_queue_frame.
    double rate_trim = 0;
    double frame_carry = 0;
    int16_t paced[2 * audio_max_frames] = {};
};

// Device buffer size in samples for a latency target in ms: 256 up to 23 ms,
// then 512, 1,024, 2,048 and 4,096.
int audio_buffer_samples(int latency_ms);
// Gain in 1/256 steps: 0 when muted, else volume * 256 / 100.
int audio_gain(int volume, int mute);
// The queue limit in bytes for a device byte rate, or 0 (no limit) below 1,000 bytes/s.
uint32_t audio_queue_limit(uint32_t bytes_per_second, int latency_ms);

// Closes any open device and stream, opens the chosen device (the default
// when it is empty or refused) at 48 kHz signed 16-bit stereo, creates the
// stream from the game's rate and starts playback. A refused device is logged
// and told to the user through the notice sink. False when no device could be
// opened: the output then stays silent and every other call does nothing.
bool audio_open(audio_output& a, const fe_settings& s, double game_rate, const fe_notify* notify);

// Queues one game frame of frames interleaved left/right pairs (at most
// 4,096 are taken). frame_count is the number of game frames run so far: an
// empty queue counts as an underrun only after the first 120.
void audio_queue_frame(audio_output& a, const int16_t* samples, int frames, const fe_settings& s,
                       uint64_t frame_count);

// Queues one game frame as the game loop runs it, keeping the device queue at the
// latency target. The game is paced by the host's clock and the device plays by its
// own, so the two drift apart; the frame is therefore stretched or squeezed
// (linearly, by at most audio_max_rate_change) in proportion to how far the queue is
// from the target, and by a slowly learnt trim that cancels the clocks' steady
// difference. When the queue is empty (the start of playback, after a flush or an
// underrun) the target's worth of silence goes first, so that playback runs with the
// headroom the latency setting asks for instead of at the edge of running dry. An
// empty queue counts as an underrun as in audio_queue_frame.
constexpr double audio_max_rate_change = 0.02;
void audio_queue_game_frame(audio_output& a, const int16_t* samples, int frames, const fe_settings& s,
                            uint64_t frame_count);
// The device queue's target in bytes for a device byte rate: latency_ms of sound,
// whole device frames; 0 below 1,000 bytes/s (no target).
uint32_t audio_queue_target(uint32_t bytes_per_second, uint32_t device_frame_bytes, int latency_ms);

// Drops queued and buffered sound (game start and end, state loads, rewind).
void audio_flush(audio_output& a);
void audio_pause(audio_output& a);   // while a menu or the error box is shown
void audio_resume(audio_output& a);
// Closes the device and frees the stream (shutdown).
void audio_close(audio_output& a);
