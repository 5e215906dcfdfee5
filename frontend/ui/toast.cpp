#include "frontend/ui/toast.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/platform/log.h"
#include "frontend/platform/text.h"

namespace {

// Its two seconds begin with the first frame presented that shows it: a slow
// start, or a first present that takes a while, would spend them unseen.
void show_now(toast_state& t, const char* text, bool kept) {
    str_copy_marked(t.text, sizeof t.text, text);
    t.expires_at = toast_not_yet_seen;
    t.kept = kept;
}

void wait_turn(toast_state& t, const char* text) {
    if (t.waiting_count >= toast_state::max_waiting) return;
    str_copy_marked(t.waiting[t.waiting_count++], sizeof t.waiting[0], text);
}

// A kept toast that another takes the place of is seen again, whole, right
// after it (the last of a full queue gives way; the log has it).
void put_back_kept(toast_state& t, uint64_t now) {
    if (!t.kept || !toast_visible(t, now)) return;
    const int n = t.waiting_count < toast_state::max_waiting ? t.waiting_count : toast_state::max_waiting - 1;
    for (int i = n; i > 0; i--) std::memcpy(t.waiting[i], t.waiting[i - 1], sizeof t.waiting[0]);
    std::memcpy(t.waiting[0], t.text, sizeof t.waiting[0]);
    t.waiting_count = n + 1;
}

}  // namespace

void toast_post(toast_state& t, const char* text) {
    if (t.in_turn) {
        toast_post_after(t, text);
        return;
    }
    // What the user did is answered at once.
    const uint64_t now = SDL_GetPerformanceCounter();
    put_back_kept(t, now);
    show_now(t, text, false);
}

void toast_post_first(toast_state& t, const char* text) {
    const uint64_t now = SDL_GetPerformanceCounter();
    put_back_kept(t, now);
    show_now(t, text, true);
}

void toast_show(toast_state& t, const char* format, ...) {
    char text[sizeof t.text];
    va_list ap;
    va_start(ap, format);
    vformat_fitted(text, sizeof text, format, ap);
    va_end(ap);
    toast_post(t, text);
    // As shown (made to the toast's size, the mark where it was cut), whether
    // at once or in its turn.
    log_printf("%s", text);
}

void toast_post_after(toast_state& t, const char* text) {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (t.waiting_count == 0 && !toast_visible(t, now)) show_now(t, text, true);
    else wait_turn(t, text);
}

void toast_advance(toast_state& t, uint64_t now) {
    if (t.waiting_count == 0 || toast_visible(t, now)) return;
    show_now(t, t.waiting[0], true);
    for (int i = 1; i < t.waiting_count; i++) std::memcpy(t.waiting[i - 1], t.waiting[i], sizeof t.waiting[0]);
    t.waiting_count--;
}

void toast_seen(toast_state& t, uint64_t now) {
    if (t.expires_at == toast_not_yet_seen) t.expires_at = now + 2 * SDL_GetPerformanceFrequency();
}

bool toast_visible(const toast_state& t, uint64_t now) { return t.text[0] && now < t.expires_at; }
