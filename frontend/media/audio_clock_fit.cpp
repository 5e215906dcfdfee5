#include "frontend/media/audio_clock_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How long the fit remembers: a take this much older weighs e times less, and the
// range is taken over this long.
constexpr double memory_s = 20.0;
// How far a take may come from the line for the device's own reasons (its thread
// waking late, a sound server's timer): the spread assumed of every take, the
// margin before a take off the line is a break, and the least each span is
// widened by for the range.
constexpr double take_jitter_s = 0.001;
constexpr double break_margin_s = 0.003;
constexpr double span_margin_s = 0.0005;
// Takes kept for the range: at least this many frames apart (a few a second at
// any rate a device plays), and the slopes searched, around the nominal one.
constexpr double kept_spacing_frames = 2048;
constexpr double slope_search = 0.02;
// How far device clocks are expected from their nominal rate.
constexpr double expected_clock_error = 0.001;
// Takes are regular (their range holds) when at least this many, past what the
// stretches' own places use, scatter about the line no more than this many times
// as widely as their spans allow.
constexpr double regular_takes = 18;
constexpr double regular_scatter = 1.5;
// And only once the kept takes cover this long. A sound server takes on a timer
// of its own, so its takes come off the clock's line by some milliseconds in a
// pattern that beats against the buffers; the spans of a second's takes do not
// show it (they are wider), yet a range drawn through them alone can be a
// narrow one a percent off. Over a few seconds those milliseconds are a tenth
// of a percent of the slope, and the range is no narrower than they allow.
constexpr double regular_span_s = 3.0;

constexpr int kept_capacity = int(std::tuple_size_v<decltype(audio_clock_fit::kept)>);

const audio_clock_take& kept_at(const audio_clock_fit& f, int i) { return f.kept[size_t((f.first + i) % kept_capacity)]; }

void drop_oldest(audio_clock_fit& f, int n) {
    f.first = (f.first + n) % kept_capacity;
    f.count -= n;
}

// How far the kept spans are from all admitting lines of s seconds a frame, one
// line a stretch: how much (both ends together) every span would have to widen
// for them to; 0 or less when they do.
double misfit(const audio_clock_fit& f, double s) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double x0 = kept_at(f, f.count - 1).x;
    double worst = -inf, top = -inf, bottom = inf;
    for (int i = 0; i < f.count; i++) {
        const audio_clock_take& k = kept_at(f, i);
        if (i > 0 && k.stretch != kept_at(f, i - 1).stretch) {
            worst = std::max(worst, top - bottom);
            top = -inf, bottom = inf;
        }
        top = std::max(top, k.lo - s * (k.x - x0));
        bottom = std::min(bottom, k.hi - s * (k.x - x0));
    }
    return std::max(worst, top - bottom);
}

// The end of the slopes whose misfit is within `allowed`, between `inside` and `outside`.
double range_end(const audio_clock_fit& f, double allowed, double inside, double outside) {
    if (misfit(f, outside) <= allowed) return outside;
    for (int i = 0; i < 40; i++) {
        const double mid = 0.5 * (inside + outside);
        (misfit(f, mid) <= allowed ? inside : outside) = mid;
    }
    return inside;
}

// The range of slopes the kept spans admit, searched around the nominal one (a
// device further off than the search is not followed anyway), each span
// widened by the device's own spread. That spread is at least a little, and at
// least as much as the spans show: where no line passes through them all, the
// device takes irregularly by about what they would have to widen by, and twice
// that keeps the true line within the range.
void find_range(audio_clock_fit& f, double around) {
    const double a0 = around * (1 - slope_search), b0 = around * (1 + slope_search);
    // The misfit is convex in the slope: its least, by thirds.
    double a = a0, b = b0;
    for (int i = 0; i < 60; i++) {
        const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
        if (misfit(f, m1) < misfit(f, m2)) b = m2;
        else a = m1;
    }
    const double best = 0.5 * (a + b);
    const double allowed = 2.0 * std::max(span_margin_s, misfit(f, best));
    f.slope_lo = range_end(f, allowed, best, a0);
    f.slope_hi = range_end(f, allowed, best, b0);
    f.bounded = true;
}

// The mean of a normal spread of width sigma about 0, cut to [a, b].
double mean_within(double sigma, double a, double b) {
    constexpr double root2 = 1.4142135623730951, root2pi = 2.5066282746310002;
    const double u = a / sigma, v = b / sigma;
    // The mass between u and v, from the tail on the range's far side from 0, so
    // a range far out keeps its precision.
    const double mass = u > 0 ? 0.5 * (std::erfc(u / root2) - std::erfc(v / root2))
                              : 0.5 * (std::erfc(-v / root2) - std::erfc(-u / root2));
    if (!(mass > 1e-300)) return u > 0 ? a : v < 0 ? b : 0.0;
    const double m = sigma * (std::exp(-0.5 * u * u) - std::exp(-0.5 * v * v)) / (root2pi * mass);
    return std::clamp(m, a, b);
}

}  // namespace

double audio_clock_fit_period(const audio_clock_fit& f) {
    if (!(f.cxx > 0) || !(f.weight > 0)) return 0;
    const double slope = f.cxt / f.cxx;
    return std::isfinite(slope) && slope > 0 ? slope : 0;
}

double audio_clock_fit_count_at(const audio_clock_fit& f, double t) {
    const double period = audio_clock_fit_period(f);
    return period > 0 ? f.mean_x + (t - f.mean_t) / period : 0;
}

double audio_clock_fit_scatter(const audio_clock_fit& f) {
    const double freedom = f.takes - f.stretches - 1;
    if (!(freedom > 0) || !(f.cxx > 0)) return 0;
    return std::max(0.0, f.ctt - f.cxt * f.cxt / f.cxx) / freedom;
}

void audio_clock_fit_add(audio_clock_fit& f, double x, double lo, double hi, bool broken, double nominal_rate) {
    const double t = 0.5 * (lo + hi);
    const double var = (hi - lo) * (hi - lo) / 12.0 + take_jitter_s * take_jitter_s;
    if (f.weight > 0) {
        const double d = t > f.last_s ? std::exp(-(t - f.last_s) / memory_s) : 1.0;
        f.weight *= d, f.cxx *= d, f.cxt *= d, f.ctt *= d, f.takes *= d, f.stretches *= d;
        const double period = audio_clock_fit_period(f);
        bool off_line = broken;
        if (period > 0) {
            // Off by more than the takes' own scatter (at least what the span allows)
            // and the line's uncertainty could make it.
            const double dx = x - f.mean_x, off = t - (f.mean_t + period * dx);
            const double own = std::max(1.0, audio_clock_fit_scatter(f)) * var;
            const double line = 1.0 / f.weight + dx * dx / f.cxx;
            off_line = off_line || std::fabs(off) > break_margin_s + 4.0 * std::sqrt(own + line);
        }
        if (off_line) {
            f.weight = 0;  // a new stretch; the slope stays
            f.stretch++;
            f.breaks++;
        }
    }
    if (f.weight == 0) f.stretches += 1;
    f.takes += 1;
    const double w = 1.0 / var, total = f.weight + w;
    const double dx = x - f.mean_x, dt = t - f.mean_t;
    f.mean_x += dx * w / total;
    f.mean_t += dt * w / total;
    f.cxx += w * dx * (x - f.mean_x);
    f.cxt += w * dx * (t - f.mean_t);
    f.ctt += w * dt * (t - f.mean_t);
    f.weight = total;
    f.last_s = t;

    while (f.count > 0 && hi - kept_at(f, 0).hi > memory_s) drop_oldest(f, 1);
    if (f.count > 0 && kept_at(f, f.count - 1).stretch == f.stretch &&
        x - kept_at(f, f.count - 1).x < kept_spacing_frames)
        return;
    if (f.count == kept_capacity) drop_oldest(f, 1);
    f.kept[size_t((f.first + f.count) % kept_capacity)] = {x, lo, hi, f.stretch};
    f.count++;
    if (f.count >= 2 && nominal_rate > 0) find_range(f, 1.0 / nominal_rate);
}

double audio_clock_fit_clock(const audio_clock_fit& f, double nominal_rate) {
    const double period = audio_clock_fit_period(f);
    if (!(period > 0) || !(nominal_rate > 0)) return 0;
    const double e = expected_clock_error;
    const double scatter = audio_clock_fit_scatter(f);
    const double kept_s = f.count > 1 ? kept_at(f, f.count - 1).hi - kept_at(f, 0).lo : 0.0;
    if (f.bounded && kept_s >= regular_span_s && f.takes - f.stretches - 1 >= regular_takes &&
        scatter <= regular_scatter) {
        // Regular takes: every clock in the range is as likely as they go; of the
        // clocks devices have (spread about the nominal rate), the mean of those
        // in the range.
        const double low = 1.0 / (f.slope_hi * nominal_rate) - 1.0, high = 1.0 / (f.slope_lo * nominal_rate) - 1.0;
        return mean_within(e, low, high);
    }
    // Irregular ones, or too few to tell: the fit, drawn toward the nominal rate
    // by its spread (as wide as the takes scatter).
    const double estimate = 1.0 / (period * nominal_rate) - 1.0;
    const double spread = std::sqrt(std::max(1.0, scatter) / f.cxx) / period;
    return estimate * e * e / (e * e + spread * spread);
}
