// The toast: one short line shown at the bottom of the output for two
// seconds (drawn by the frame composition) and written to the log.
#pragma once
#include <cstdint>

struct toast_state {
    char text[160];      // at most 159 characters: a longer text is made to fit (toast_show, toast_post)
    uint64_t expires_at;  // performance-counter time the toast disappears
};

// Formats the text (too long, the names in it are shortened first:
// vformat_fitted), shows it for two seconds from now (replacing any toast
// shown before) and logs it.
void toast_show(toast_state& t, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Shows a text that was logged already for two seconds from now (cut to the
// toast's size with the mark, as toast_show cuts).
void toast_post(toast_state& t, const char* text);

// Whether the toast is still shown at the performance-counter time now.
bool toast_visible(const toast_state& t, uint64_t now);
