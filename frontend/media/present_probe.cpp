#include "frontend/media/present_probe.h"

#include <algorithm>

namespace {

constexpr int32_t probe_warm_up = 3;  // the first passes (start-up, first uploads) are not typical
constexpr int32_t probe_passes = present_probe_passes;

}  // namespace

void present_probe_restart(present_probe& p) { p = present_probe{}; }

void present_probe_add(present_probe& p, double pass_ms, int refresh_hz) {
    if (p.done) return;
    const int32_t i = p.passes++ - probe_warm_up;
    if (i < 0) return;
    if (i < probe_passes) p.times_ms[i] = pass_ms;
    if (i + 1 < probe_passes) return;
    double sorted[probe_passes];
    std::copy(p.times_ms, p.times_ms + probe_passes, sorted);
    std::nth_element(sorted, sorted + probe_passes / 2, sorted + probe_passes);
    // A present that waits holds every pass to at least most of a refresh.
    const double refresh_ms = 1000.0 / (refresh_hz > 0 ? refresh_hz : 60);
    p.paces = sorted[probe_passes / 2] >= 0.5 * refresh_ms;
    p.done = true;
}
