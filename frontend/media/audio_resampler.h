// Stereo sample-rate conversion from the game's rate, which can change from one
// frame to the next, to the device's, with libsamplerate's band-limited
// variable-ratio converter. A downsample is filtered for the output's band, so the
// highest rate the game makes (near a megahertz) reaches a 48 kHz device without
// aliasing.
#pragma once
#include <cstddef>
#include <vector>

struct SRC_STATE_tag;

struct audio_resampler {
    SRC_STATE_tag* state = nullptr;
    double ratio = 0;  // output frames per input frame of the last call; 0 before the first

    audio_resampler() = default;
    audio_resampler(const audio_resampler&) = delete;
    audio_resampler& operator=(const audio_resampler&) = delete;
    ~audio_resampler();
};

// The converter's lowest and highest ratio (output rate over input rate).
constexpr double audio_resampler_min_ratio = 1.0 / 256.0;
constexpr double audio_resampler_max_ratio = 256.0;

// Creates the converter (freeing any before); false, with the reason in why, when
// libsamplerate refuses.
bool audio_resampler_open(audio_resampler& r, const char** why);
void audio_resampler_close(audio_resampler& r);
// Forgets the samples held for the filter, as at a break in the sound.
void audio_resampler_reset(audio_resampler& r);

// Converts `frames` interleaved stereo float frames at `ratio` and appends the
// result to out. A ratio that jumps (by more than `glide_limit` of the last one) is
// a change of the game's rate: the frames the converter still holds for its filter
// go out at the old ratio first (the converter would hold fewer at a higher ratio
// and let the rest out at the new one, stretching them), then the new frames start
// afresh at the new one; the two meet with the filter's length (about a
// millisecond) tapered. A smaller change glides over the call, so the controller's
// trims make no step in the pitch. A ratio outside
// the converter's range is clamped into it. False when the converter fails
// (nothing is appended then).
bool audio_resample(audio_resampler& r, const float* in, size_t frames, double ratio, double glide_limit,
                    std::vector<float>& out);
