// Properties of a stream of signed 16-bit samples: rising zero crossings (to a
// fraction of a sample), the intervals between them, peaks.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace sound_analysis {

// Positions, in samples from the start of s, where the signal goes from below zero
// to zero or above; linear between the two samples around each crossing.
inline std::vector<double> rising_crossings(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
    std::vector<double> out;
    if (to > s.size()) to = s.size();
    for (size_t i = from + 1; i < to; i++) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double a = s[i - 1], b = s[i];
            out.push_back(double(i - 1) + (-a) / (b - a));
        }
    }
    return out;
}

struct pitch {
    double hz = 0;
    double span = 0;  // samples between the first and the last crossing
    int periods = 0;
};

// The frequency from the crossings within [from, to): periods over the span. A
// crossing's place is known to a sample, so the span to one sample: the measure's
// own tolerance is hz / span.
inline pitch measure_pitch(const std::vector<int16_t>& s, double rate, size_t from, size_t to) {
    const std::vector<double> c = rising_crossings(s, from, to);
    pitch p;
    if (c.size() < 2) return p;
    p.periods = int(c.size()) - 1;
    p.span = c.back() - c.front();
    p.hz = p.periods * rate / p.span;
    return p;
}

inline int peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
    if (to > s.size()) to = s.size();
    int m = 0;
    for (size_t i = from; i < to; i++) {
        const int v = std::abs(int(s[i]));
        if (v > m) m = v;
    }
    return m;
}

}  // namespace sound_analysis
