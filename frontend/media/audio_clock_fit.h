// The device's clock against the host's, from the takes SDL's thread makes from
// the queue as the device plays.
//
// The count of frames taken, seen once a game frame, is a staircase whose corners
// lie on a line whose slope is the device's rate, however many buffers the backend
// holds ahead. Each take is known only to have happened between two looks (and
// within one buffer's time of the later one), a span as long as a game frame. Of
// the takes of the last few tens of seconds two things are kept: a least-squares
// line through the middles of their spans, weighed by how narrow each span was,
// and the range of slopes of the lines that pass through every span (each widened
// by what the device's own irregularity shows).
//
// Which of the two tells the rate depends on the device. Where the takes scatter
// about the line no more than their spans allow (a device that takes on time), the
// middles err together as the frames beat slowly against the buffers, so the
// fit's slope can be off by far more than its statistics say for seconds, while
// the range is honest: the clock is the mean of the clocks devices have (spread
// about the nominal rate) that lie within it. Where they scatter more (a sound
// server, or a thread woken late by a busy host), the range can look narrow and
// be wrong, while the errors no longer move together: the clock is the fit's,
// drawn toward the nominal rate by its spread. The range is trusted only once
// the takes cover a few seconds: a server's timer moves takes off the line by
// some milliseconds, which a second's spans hide. Either way a young, unsure
// estimate stays near the nominal rate rather than swing the pitch.
//
// A take far off the line is a break (the device was paused or stalled, or the
// queue ran dry so the device played silence SDL made up and the count fell
// behind): the takes from there on are a new stretch, with a place of its own on
// the same slope. The slope is what the stretches tell together, so a break costs
// nothing of what was learnt about the rate.
#pragma once
#include <array>
#include <cstdint>

struct audio_clock_take {
    double x, lo, hi;  // frames taken by then; the host seconds it happened within
    int stretch;
};

struct audio_clock_fit {
    // The least-squares slope of take time on frames taken, pooled over the
    // stretches (co-moments about each stretch's own means), and the current
    // stretch's weight and weighted means; the last take's time.
    double cxx = 0, cxt = 0, ctt = 0, weight = 0, mean_x = 0, mean_t = 0, last_s = 0;
    int stretch = 0;
    double takes = 0, stretches = 0;  // how many of each the fit holds (they fade as it forgets)
    // Takes kept for the range of slopes, oldest first in a ring, a few a second.
    std::array<audio_clock_take, 512> kept = {};
    int first = 0, count = 0;
    // The range of seconds per frame every kept span allows; valid when `bounded`.
    bool bounded = false;
    double slope_lo = 0, slope_hi = 0;
    int breaks = 0;  // how many new stretches began
};

// A take that brought the count to x happened within [lo, hi] host seconds;
// `broken`: the count fell behind the device since the last take (the queue ran
// dry), so this take begins a new stretch whatever its distance. The device's
// nominal rate (frames a second) centres the range searched.
void audio_clock_fit_add(audio_clock_fit& f, double x, double lo, double hi, bool broken, double nominal_rate);
// Seconds per device frame, 0 while not known.
double audio_clock_fit_period(const audio_clock_fit& f);
// The frame count the line gives at host time t (0 while no period is known).
double audio_clock_fit_count_at(const audio_clock_fit& f, double t);
// How widely the takes scatter about the line, as a multiple of what their spans
// allow (about 1 for a device whose takes are regular); 0 while not known.
double audio_clock_fit_scatter(const audio_clock_fit& f);
// The device's rate over `nominal_rate`, less one, as the takes tell it.
double audio_clock_fit_clock(const audio_clock_fit& f, double nominal_rate);
