// Small helpers shared by the page files.
#pragma once
#include <cstdint>

#include "frontend/session/frontend_app.h"

// Activation flips, left/right flip too. True when the value changed.
inline bool page_toggle(int32_t& v, int activated, int change) {
    if (!activated && change == 0) return false;
    v = v ? 0 : 1;
    return true;
}
// Activation moves to the next of n values, left/right to the previous/next, wrapping.
inline bool page_cycle(int32_t& v, int n, int activated, int change) {
    if (n <= 0 || (!activated && change == 0)) return false;
    int32_t step = activated ? 1 : change;
    int32_t cur = v < 0 ? 0 : v % n;
    v = (cur + step % n + n) % n;
    return true;
}
// Activation adds step, left/right subtract/add it; clamped to [lo, hi].
inline bool page_number(int32_t& v, int32_t step, int32_t lo, int32_t hi, int activated, int change) {
    if (!activated && change == 0) return false;
    int64_t n = int64_t(v) + int64_t(activated ? step : change * step);
    if (n < lo) n = lo;
    if (n > hi) n = hi;
    v = int32_t(n);
    return true;
}

inline bool page_feature(const frontend_app& app, int feature) { return app.features[feature] != 0; }

// A menu row that opens a page, and the rows of a list of them: true when one was
// chosen (its page is pushed).
struct page_link {
    const char* label;
    const char* help;  // null for none
    int page;
};
bool page_links(menu_state& m, const page_link* links, int count);
template <int N>
bool page_links(menu_state& m, const page_link (&links)[N]) {
    return page_links(m, links, N);
}

// Leaving a settings page: write settings.ini, pop.
void page_leave_writing(frontend_app& app);

// A question of leaving the running game, in its three forms: the autosave
// promised, no autosave (the setting off), and the question alone, which the
// reason the autosave cannot be promised follows.
struct leaving_question {
    const char* autosaved;
    const char* unsaved;
    const char* asked;
};
// Asks it with the action (the autosave setting that applies given): the
// autosave is promised only when it can be written, else the question says
// why not (and the dialog's value is 1). The exit's question also says,
// while the NVRAM file cannot be written, that what the game keeps in it is
// lost, with the reason: no question promises that all is kept.
void page_ask_leaving(frontend_app& app, confirm_action action, bool autosave, const leaving_question& q);
