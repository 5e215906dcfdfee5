// The toast's queue holds max_waiting texts behind the one shown (room for all the
// start has to say): those are each shown in their turn, in the order they came,
// and a text beyond them is left to the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ui/toast.h"

namespace {

TEST(ToastQueueRoom, AFullQueueWaitsBehindTheOneShownAndTheNextIsLeftOut) {
    constexpr int room = toast_state::max_waiting;
    toast_state t{};
    // As while the program starts: the first toast stays until the start is over,
    // so no text is shown early however long the posts take on this host.
    t.in_turn = true;
    for (int i = 0; i < room + 2; i++) toast_post_after(t, ("notice " + std::to_string(i)).c_str());
    t.in_turn = false;
    t.expires_at = 1;  // the start is over and the first toast's time with it
    std::vector<std::string> shown = {t.text};
    uint64_t now = 1;
    for (int turn = 0; turn < 2 * room && t.waiting_count > 0; turn++) {
        toast_advance(t, now);
        shown.push_back(t.text);
        now = t.expires_at;
    }
    std::vector<std::string> want;
    for (int i = 0; i < room + 1; i++) want.push_back("notice " + std::to_string(i));
    EXPECT_EQ(shown, want);
    EXPECT_EQ(t.waiting_count, 0);
}

}  // namespace
