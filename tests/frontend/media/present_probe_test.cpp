// Whether presenting waits for the display, from the passes' times alone: the
// first three passes are not believed, then the median of twelve decides, a
// present that waits holding a pass to half a refresh or more.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/media/present_probe.h"

namespace {

struct probe_case {
    const char* name;
    std::vector<double> passes_ms;  // in the order they come
    int refresh_hz;
    bool done, paces;
};

// Three of the warm-up's passes, then twelve measured ones.
std::vector<double> warm_then(double warm_ms, std::vector<double> measured) {
    std::vector<double> all(3, warm_ms);
    all.insert(all.end(), measured.begin(), measured.end());
    return all;
}

TEST(present_probe, the_median_of_twelve_passes_after_three_decides) {
    const std::vector<double> fast(12, 1.0), slow(12, 16.6);
    // Six passes at 9 ms and six at 7: the median (the seventh smallest) is 9.
    const std::vector<double> mixed = {9, 7, 9, 7, 9, 7, 9, 7, 9, 7, 9, 7};
    const probe_case cases[] = {
        {"passes that return at once", warm_then(1, fast), 60, true, false},
        {"passes held to a refresh", warm_then(16, slow), 60, true, true},
        {"slow warm-up passes are not believed", warm_then(500, fast), 60, true, false},
        {"fast warm-up passes are not believed", warm_then(0.1, slow), 60, true, true},
        {"eleven measured passes decide nothing yet", warm_then(1, std::vector<double>(11, 16.6)), 60, false, false},
        // Half a 60 Hz refresh is 8.33 ms: the median of 9 is held, of 8 not.
        {"a median just over half a refresh", warm_then(1, mixed), 60, true, true},
        {"a median just under half a refresh", warm_then(1, std::vector<double>(12, 8.3)), 60, true, false},
        // At 144 Hz half a refresh is 3.47 ms; an unknown rate counts as 60 Hz.
        {"a fast display's half refresh", warm_then(1, std::vector<double>(12, 3.6)), 144, true, true},
        {"an unknown rate taken as 60 Hz", warm_then(1, std::vector<double>(12, 3.6)), 0, true, false},
        // One slow pass in twelve (the host busy for a moment) is not a present that waits.
        {"one slow pass among fast ones",
         warm_then(1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 200}), 60, true, false},
        // Five fast passes among slow ones leave the median slow.
        {"five fast passes among slow ones",
         warm_then(1, {1, 17, 1, 17, 1, 17, 1, 17, 1, 17, 17, 17}), 60, true, true},
    };
    for (const probe_case& c : cases) {
        SCOPED_TRACE(c.name);
        present_probe p;
        present_probe_restart(p);
        for (double ms : c.passes_ms) present_probe_add(p, ms, c.refresh_hz);
        EXPECT_EQ(p.done, c.done);
        EXPECT_EQ(p.paces, c.paces);
    }
}

TEST(present_probe, once_decided_it_holds_until_restarted) {
    present_probe p;
    present_probe_restart(p);
    for (int i = 0; i < 15; i++) present_probe_add(p, 1.0, 60);
    ASSERT_TRUE(p.done);
    ASSERT_FALSE(p.paces);
    for (int i = 0; i < 30; i++) present_probe_add(p, 100.0, 60);
    EXPECT_FALSE(p.paces) << "later passes change nothing";
    present_probe_restart(p);
    EXPECT_FALSE(p.done);
    for (int i = 0; i < 15; i++) present_probe_add(p, 100.0, 60);
    EXPECT_TRUE(p.done);
    EXPECT_TRUE(p.paces) << "measured anew after a restart";
}

}  // namespace
