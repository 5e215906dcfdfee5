// The toast: one short line shown at the bottom of the output for two
// seconds (drawn by the frame composition) and written to the log.
#pragma once
#include <cstdint>

struct toast_state {
    char text[160];      // at most 159 characters: a longer text is made to fit (toast_show, toast_post)
    uint64_t expires_at;  // performance-counter time the toast disappears
    // Texts that wait for their turn (toast_post_after): each is shown, for
    // its two seconds, once the toast before it has ended.
    static constexpr int max_waiting = 4;
    char waiting[max_waiting][160];
    int waiting_count;
};

// Formats the text (too long, the names in it are shortened first:
// vformat_fitted), shows it for two seconds from now (replacing any toast
// shown before) and logs it.
void toast_show(toast_state& t, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Shows a text that was logged already for two seconds from now (cut to the
// toast's size with the mark, as toast_show cuts).
void toast_post(toast_state& t, const char* text);

// As toast_post, but after the toast shown now and those already waiting,
// rather than in their place: start-up notices, of which each must be seen.
// A text beyond max_waiting is left to the log (which has it already).
void toast_post_after(toast_state& t, const char* text);

// Once the toast shown has ended, brings on the next one waiting, for two
// seconds from now; the frame composition calls it before drawing.
void toast_advance(toast_state& t, uint64_t now);

// Whether the toast is still shown at the performance-counter time now.
bool toast_visible(const toast_state& t, uint64_t now);
