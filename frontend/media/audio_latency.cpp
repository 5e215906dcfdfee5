// The latency arithmetic: the device buffer, the queue's limit and target, and
// how the latency is shared between the backend and the program's queue.
#include <algorithm>

#include "frontend/media/audio_output.h"

int audio_buffer_samples(int latency_ms) {
    if (latency_ms < 24) return 256;
    int d = 256;
    for (;;) {
        if (d * 2000 / audio_output_rate >= latency_ms / 4) return 2 * d;
        d *= 2;
        if (d > 4095) return d;
    }
}

int audio_gain(int volume, int mute) {
    if (mute) return 0;
    if (volume < 0) volume = 0;
    if (volume > 100) volume = 100;  // keeps every scaled sample inside 16 bits
    return volume * 256 / 100;
}

uint32_t audio_queue_limit(uint32_t bytes_per_second, int latency_ms) {
    if (bytes_per_second < 1000) return 0;
    return (bytes_per_second / 1000) * uint32_t(latency_ms + 20) * 2;
}

uint32_t audio_queue_target(uint32_t bytes_per_second, uint32_t device_frame_bytes, int latency_ms) {
    return audio_queue_target_of(bytes_per_second, device_frame_bytes, latency_ms);
}

uint32_t audio_queue_target_of(uint32_t bytes_per_second, uint32_t device_frame_bytes, double ms) {
    if (bytes_per_second < 1000 || device_frame_bytes == 0 || !(ms > 0)) return 0;
    const uint32_t bytes = uint32_t(double(bytes_per_second / 1000) * ms);
    return bytes - bytes % device_frame_bytes;
}

namespace {
double buffer_ms_of(int latency_ms) { return 1000.0 * audio_buffer_samples(latency_ms) / audio_output_rate; }
}  // namespace

double audio_backend_hold_ms(int latency_ms) {
    const double buffer_ms = buffer_ms_of(latency_ms);
    const double cover = std::min(audio_thread_cover_share * latency_ms, audio_thread_cover_most_ms);
    const double most = latency_ms + buffer_ms - audio_queue_least_ms;
    // Never less than the two buffers it held before: at the longest settings
    // (4,096-frame buffers) a server asked for less holds so much less that
    // more would be heard in all.
    const double before = std::min(2 * buffer_ms, latency_ms + 0.5 * buffer_ms - audio_queue_least_ms);
    return std::max(buffer_ms, std::min(std::max(buffer_ms + cover, before), most));
}

double audio_backend_cover_ms(double hold_ms, double buffer_ms) {
    return std::max(0.0, 0.5 * (hold_ms - buffer_ms));
}

double audio_queue_target_ms(int latency_ms, bool backend_holds) {
    if (!backend_holds) return latency_ms;
    return latency_ms + buffer_ms_of(latency_ms) - audio_backend_hold_ms(latency_ms);
}
