// The toast: one short line shown at the bottom of the output for two
// seconds from the first frame that shows it (drawn by the frame composition)
// and written to the log. A new toast replaces the one shown at once; one that
// must be seen whole (a notice of the start, or one that waited its turn) is
// then shown again after it.
#pragma once
#include <cstdint>

// The end of a toast that no presented frame has shown yet: it stays until one
// has, however long the start or a slow present takes (toast_seen).
constexpr uint64_t toast_not_yet_seen = UINT64_MAX;

struct toast_state {
    char text[160];      // at most 159 characters: a longer text is made to fit (toast_show, toast_post)
    uint64_t expires_at;  // performance-counter time the toast disappears, or toast_not_yet_seen
    // Texts that wait for their turn: each is shown, for its two seconds,
    // once the toast before it has ended. Room for everything the start may
    // have to say (the data folder, settings.ini, the ROM set, two of the
    // sound, four of the command line, the window) behind the one of them shown.
    static constexpr int start_notices_max = 1 + 1 + 1 + 2 + 4 + 1;
    static constexpr int max_waiting = start_notices_max - 1;
    char waiting[max_waiting][160];
    int waiting_count;
    // The toast shown is to be seen its whole two seconds: one put in its
    // place sends it back to the head of the queue.
    bool kept;
    // Set while the program starts: every toast waits its turn and is kept,
    // so each notice of the start is seen, whichever part of the start has it
    // (no frame is shown meanwhile, so none of them has its time run).
    bool in_turn;
};

// Formats the text (too long, the names in it are shortened first:
// vformat_fitted), posts it (toast_post) and logs it.
void toast_show(toast_state& t, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Shows a text that was logged already at once (cut to the toast's size with
// the mark, as toast_show cuts), in place of the toast shown (which, kept,
// waits again at the head of the queue). While in_turn, as toast_post_after.
void toast_post(toast_state& t, const char* text);

// Shows a text, kept, at once, ahead of those waiting: the notice of the
// start that the others follow from (a data folder that cannot be written).
void toast_post_first(toast_state& t, const char* text);

// As toast_post, but after the toast shown now and those already waiting,
// rather than in their place, and kept: notices of which each must be seen.
// A text beyond max_waiting is left to the log (which has it already).
void toast_post_after(toast_state& t, const char* text);

// Once the toast shown has ended, brings on the next one waiting, kept; the
// frame composition calls it before drawing.
void toast_advance(toast_state& t, uint64_t now);

// A frame that shows the toast was presented at the performance-counter time
// now: a toast no frame had shown before is shown for two seconds from then.
void toast_seen(toast_state& t, uint64_t now);

// Whether the toast is still shown at the performance-counter time now.
bool toast_visible(const toast_state& t, uint64_t now);
