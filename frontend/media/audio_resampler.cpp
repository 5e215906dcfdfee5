#include "frontend/media/audio_resampler.h"

#include <samplerate.h>

#include <cmath>

audio_resampler::~audio_resampler() { audio_resampler_close(*this); }

bool audio_resampler_open(audio_resampler& r, const char** why) {
    audio_resampler_close(r);
    int err = 0;
    // The medium sinc keeps the band to about 90% of the lower Nyquist frequency at a
    // fraction of the best converter's cost, which matters at the game's highest rates.
    r.state = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &err);
    if (!r.state) {
        if (why) *why = src_strerror(err);
        return false;
    }
    r.ratio = 0;
    return true;
}

void audio_resampler_close(audio_resampler& r) {
    if (r.state) src_delete(r.state);
    r.state = nullptr;
    r.ratio = 0;
}

void audio_resampler_reset(audio_resampler& r) {
    if (r.state) src_reset(r.state);
    r.ratio = 0;
}

namespace {

// All of in through the converter at one ratio (gliding to it from the last); with
// `last`, the frames the converter holds too.
bool convert(audio_resampler& r, const float* in, size_t frames, double ratio, bool last, std::vector<float>& out) {
    size_t used = 0;
    // Each pass converts what fits the room made for it; every pass uses input or
    // makes output, and the bound only guards against a converter that does neither.
    for (int guard = 0; (used < frames || last) && guard < 64; guard++) {
        const size_t left = frames - used;
        const size_t room = size_t(double(left) * ratio) + 256;
        const size_t at = out.size();
        out.resize(at + 2 * room);
        SRC_DATA d = {};
        d.data_in = in + 2 * used;
        d.input_frames = long(left);
        d.data_out = out.data() + at;
        d.output_frames = long(room);
        d.src_ratio = ratio;
        d.end_of_input = last ? 1 : 0;
        if (src_process(r.state, &d) != 0) return false;
        out.resize(at + 2 * size_t(d.output_frames_gen));
        used += size_t(d.input_frames_used);
        if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;
    }
    r.ratio = ratio;
    return true;
}

}  // namespace

bool audio_resample(audio_resampler& r, const float* in, size_t frames, double ratio, double glide_limit,
                    std::vector<float>& out) {
    if (!r.state || !in || frames == 0) return r.state != nullptr;
    if (!std::isfinite(ratio)) return false;
    if (ratio < audio_resampler_min_ratio) ratio = audio_resampler_min_ratio;
    if (ratio > audio_resampler_max_ratio) ratio = audio_resampler_max_ratio;
    const size_t start = out.size();
    bool ok = true;
    if (r.ratio != 0 && std::fabs(ratio / r.ratio - 1.0) > glide_limit) {
        ok = convert(r, in, 0, r.ratio, true, out);
        src_reset(r.state);
        r.ratio = 0;
    }
    if (ok && r.ratio == 0) ok = src_set_ratio(r.state, ratio) == 0;
    ok = ok && convert(r, in, frames, ratio, false, out);
    if (!ok) out.resize(start);
    return ok;
}
