// What the audio output's two halves share: the device's life (opening, the
// retries, the shutdown: audio_device.cpp) and the stream of sound into its
// queue (audio_stream.cpp).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "frontend/media/audio_output.h"

namespace audio_internal {

// A record zeroed by its owner has no api yet: that means the real SDL calls.
inline const audio_api& api_of(audio_output& a) {
    if (!a.api) a.api = &sdl_audio_api();
    return *a.api;
}

inline double now_s(audio_output& a) { return api_of(a).host_seconds ? api_of(a).host_seconds() : 0.0; }

// The device's shape: channels, bytes per frame and per second (signed 16-bit only:
// the open allows no other format).
inline uint32_t channels_of(const audio_output& a) { return a.obtained.channels > 0 ? a.obtained.channels : 0; }
inline uint32_t frame_bytes_of(const audio_output& a) { return channels_of(a) * 2; }
inline uint32_t bytes_per_second_of(const audio_output& a) {
    return frame_bytes_of(a) * uint32_t(a.obtained.freq > 0 ? a.obtained.freq : 0);
}
inline uint32_t ramp_frames_of(const audio_output& a) {
    return uint32_t(a.obtained.freq > 0 ? a.obtained.freq : 0) * audio_ramp_ms / 1000;
}

inline uint32_t target_of(const audio_output& a) {
    return audio_queue_target_of(bytes_per_second_of(a), frame_bytes_of(a), a.queue_ms);
}

inline const char* shown_name(const audio_output& a) { return a.open_name[0] ? a.open_name : "System default"; }

// The device's thread may take seconds to stop (audio_background.h): the close
// goes on without the caller.
inline void close_device_id(audio_output& a, SDL_AudioDeviceID device) {
    const audio_api& api = api_of(a);
    if (device) (api.close_later ? api.close_later : api.close_device)(device);
}
inline void close_device(audio_output& a) {
    close_device_id(a, a.device);
    a.device = 0;
}

inline bool restarting_now(audio_output& a) { return api_of(a).restarting && api_of(a).restarting(); }
inline bool closing_now(audio_output& a) { return api_of(a).closing && api_of(a).closing(); }

// No device open while sound is wanted: tried again in audio_retry_s.
inline void retry_later(audio_output& a, bool restart_first) {
    a.lost = true;
    a.failed = true;
    a.restart_next = restart_first;
    a.next_retry_s = now_s(a) + audio_retry_s;
}

// The device is lost (it stopped, or a queueing failed): closed, and tried
// again in audio_retry_s.
void lose_device(audio_output& a);

// The stream's side of an open: the record of what is queued made ready for
// the device's shape, the rate control and the start's state set afresh, and
// the queue primed with the target's worth of silence.
void stream_start(audio_output& a);
// Appends frames to the queue (and to the record of what was queued).
bool queue_samples(audio_output& a, const int16_t* s, size_t frames);
bool queue_silence(audio_output& a, uint32_t bytes);
// Empties the queue but for a fade out of what the device was to play next
// and, when keep_frames is not 0, the newest of what was queued, faded in.
bool cut_queue(audio_output& a, uint32_t keep_frames);
// What the device plays fades out, and the device plays on until the fade and
// what its backend holds ahead of it are heard, for at most max_s: a close
// drops what the backend holds (at quit, a step).
void play_out_fade(audio_output& a, double max_s);
// The queue's average level since the open, in the log.
void log_queue_average(audio_output& a);
// What the device has taken since the last look, and whether it has started:
// the queue's size now.
Uint32 look_at_device(audio_output& a);

}  // namespace audio_internal
