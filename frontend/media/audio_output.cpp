#include "frontend/media/audio_output.h"

#include <cmath>

#include "frontend/platform/log.h"

const audio_api& sdl_audio_api() {
    static const audio_api api = {
        SDL_OpenAudioDevice, SDL_CloseAudioDevice, SDL_PauseAudioDevice, SDL_QueueAudio,
        SDL_GetQueuedAudioSize, SDL_ClearQueuedAudio, SDL_NewAudioStream, SDL_AudioStreamPut,
        SDL_AudioStreamGet, SDL_AudioStreamClear, SDL_FreeAudioStream, SDL_GetError,
    };
    return api;
}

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
    if (bytes_per_second < 1000 || device_frame_bytes == 0 || latency_ms <= 0) return 0;
    const uint32_t bytes = (bytes_per_second / 1000) * uint32_t(latency_ms);
    return bytes - bytes % device_frame_bytes;
}

namespace {

// A record zeroed by its owner has no api yet: that means the real SDL calls.
const audio_api& api_of(audio_output& a) {
    if (!a.api) a.api = &sdl_audio_api();
    return *a.api;
}

void close_all(audio_output& a) {
    if (a.device) api_of(a).close_device(a.device);
    a.device = 0;
    if (a.stream) api_of(a).free_stream(a.stream);
    a.stream = nullptr;
}

}  // namespace

bool audio_open(audio_output& a, const fe_settings& s, double game_rate, const fe_notify* notify) {
    close_all(a);
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = audio_output_rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = Uint16(audio_buffer_samples(s.latency_ms));
    want.callback = nullptr;  // queue mode
    const int allowed = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
    SDL_AudioSpec got;
    SDL_zero(got);
    if (s.device[0]) {
        a.device = api_of(a).open_device(s.device, 0, &want, &got, allowed);
        if (!a.device) {
            const char* why = api_of(a).get_error();
            log_printf("audio device '%s' unavailable (%s); using default", s.device, why);
            notify_toast(notify, "Audio device '%s' unavailable; using the default", s.device);
        }
    }
    if (!a.device) {
        a.device = api_of(a).open_device(nullptr, 0, &want, &got, allowed);
        if (!a.device) {
            const char* why = api_of(a).get_error();
            log_printf("audio disabled: %s", why);
            notify_toast(notify, "Audio disabled: %s", why);
            return false;
        }
    }
    a.obtained = got;
    a.rate_trim = 0;  // a new device: its clock is not known yet
    a.frame_carry = 0;
    // The game rate comes from the descriptor; keep it a sane positive integer.
    int rate = (std::isfinite(game_rate) && game_rate >= 1.0 && game_rate < 1e6) ? int(game_rate + 0.5) : 0;
    a.stream = rate ? api_of(a).new_stream(AUDIO_S16LSB, 2, rate, got.format, got.channels, got.freq) : nullptr;
    if (!a.stream) {
        // Without the converter nothing can reach the device: give it up rather
        // than keep a device that only ever plays silence.
        const char* why = rate ? api_of(a).get_error() : "bad game sample rate";
        log_printf("audio disabled: %s", why);
        notify_toast(notify, "Audio disabled: %s", why);
        close_all(a);
        return false;
    }
    log_printf("audio: %d Hz, %d ch, buffer %d samples, target latency %d ms", got.freq, got.channels,
               got.samples, s.latency_ms);
    api_of(a).pause_device(a.device, 0);
    return true;
}

void audio_queue_frame(audio_output& a, const int16_t* samples, int frames, const fe_settings& s,
                       uint64_t frame_count) {
    if (!a.device || !a.stream || !samples || frames <= 0) return;
    if (frames > audio_max_frames) frames = audio_max_frames;
    const int32_t g = audio_gain(s.volume, s.mute);
    const int n = frames * 2;
    // An arithmetic shift (rounding toward minus infinity); with g <= 256 it fits 16 bits.
    for (int i = 0; i < n; i++) a.scaled[i] = int16_t((int32_t(samples[i]) * g) >> 8);
    if (api_of(a).stream_put(a.stream, a.scaled, frames * 4) != 0) return;
    const uint32_t bytes_per_second =
        uint32_t(a.obtained.channels) * uint32_t(a.obtained.freq > 0 ? a.obtained.freq : 0) *
        uint32_t((a.obtained.format & 0xFF) >> 3);
    const uint32_t limit = audio_queue_limit(bytes_per_second, s.latency_ms);
    unsigned char chunk[audio_chunk_bytes];
    // The stream holds a bounded amount; the cap only guards against a stream that never drains.
    for (int guard = 0; guard < 256; guard++) {
        int got = api_of(a).stream_get(a.stream, chunk, sizeof chunk);
        if (got <= 0) break;
        Uint32 queued = api_of(a).queued_size(a.device);
        if (queued == 0 && frame_count > 120) a.underruns++;
        if (limit && queued > limit) {
            a.drops++;
            continue;
        }
        api_of(a).queue_audio(a.device, chunk, Uint32(got));
    }
}

namespace {

// How strongly the queue's distance from its target changes the rate: at once, and
// accumulated per game frame into the trim (which settles where the clocks agree).
constexpr double pacing_gain = 0.005;
constexpr double trim_gain = 0.0005;

double clamp_rate(double d) {
    return d > audio_max_rate_change ? audio_max_rate_change : d < -audio_max_rate_change ? -audio_max_rate_change : d;
}

// in (frames pairs) linearly resampled to out (count pairs); the same samples when
// the counts are equal.
void resample_pairs(const int16_t* in, int frames, int16_t* out, int count) {
    for (int j = 0; j < count; j++) {
        const double x = double(j) * double(frames) / double(count);
        int i = int(x);
        if (i > frames - 1) i = frames - 1;
        const int k = i + 1 < frames ? i + 1 : i;
        const double f = x - double(i);
        for (int c = 0; c < 2; c++) {
            const double v = double(in[2 * i + c]) * (1.0 - f) + double(in[2 * k + c]) * f;
            out[2 * j + c] = int16_t(std::lround(v));
        }
    }
}

}  // namespace

void audio_queue_game_frame(audio_output& a, const int16_t* samples, int frames, const fe_settings& s,
                            uint64_t frame_count) {
    if (!a.device || !a.stream || !samples || frames <= 0) return;
    if (frames > audio_max_frames) frames = audio_max_frames;
    const uint32_t frame_bytes = uint32_t(a.obtained.channels) * uint32_t((a.obtained.format & 0xFF) >> 3);
    const uint32_t bytes_per_second = frame_bytes * uint32_t(a.obtained.freq > 0 ? a.obtained.freq : 0);
    const uint32_t target = audio_queue_target(bytes_per_second, frame_bytes, s.latency_ms);
    if (!target) {
        audio_queue_frame(a, samples, frames, s, frame_count);
        return;
    }
    uint32_t queued = api_of(a).queued_size(a.device);
    if (queued == 0) {
        if (frame_count > 120) a.underruns++;
        // The format is signed 16-bit (the open allows no other), so zeros are silence.
        static const unsigned char silence[audio_chunk_bytes] = {};
        for (uint32_t left = target; left > 0;) {
            const uint32_t n = left < sizeof silence ? left : uint32_t(sizeof silence);
            if (api_of(a).queue_audio(a.device, silence, n) != 0) break;
            left -= n;
        }
        queued = api_of(a).queued_size(a.device);
    }
    double error = (double(queued) - double(target)) / double(target);
    if (error > 1.0) error = 1.0;
    a.rate_trim = clamp_rate(a.rate_trim - trim_gain * error);
    const double change = clamp_rate(a.rate_trim - pacing_gain * error);
    const double wanted = double(frames) * (1.0 + change) + a.frame_carry;
    int count = int(wanted);
    a.frame_carry = wanted - double(count);
    if (count < 1) count = 1;
    if (count > audio_max_frames) count = audio_max_frames;
    resample_pairs(samples, frames, a.paced, count);
    audio_queue_frame(a, a.paced, count, s, frame_count);
}

void audio_flush(audio_output& a) {
    if (a.device) api_of(a).clear_queued(a.device);
    if (a.stream) api_of(a).stream_clear(a.stream);
}

void audio_pause(audio_output& a) {
    if (a.device) api_of(a).pause_device(a.device, 1);
}

void audio_resume(audio_output& a) {
    if (a.device) api_of(a).pause_device(a.device, 0);
}

void audio_close(audio_output& a) { close_all(a); }
