#include "frontend/ui/toast.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/platform/log.h"
#include "frontend/platform/text.h"

void toast_post(toast_state& t, const char* text) {
    str_copy_marked(t.text, sizeof t.text, text);
    t.expires_at = SDL_GetPerformanceCounter() + 2 * SDL_GetPerformanceFrequency();
}

void toast_show(toast_state& t, const char* format, ...) {
    char text[sizeof t.text];
    va_list ap;
    va_start(ap, format);
    vformat_fitted(text, sizeof text, format, ap);
    va_end(ap);
    toast_post(t, text);
    // As shown: a text cut to the toast's size says so here too.
    log_printf("%s", t.text);
}

void toast_post_after(toast_state& t, const char* text) {
    if (t.waiting_count == 0 && !toast_visible(t, SDL_GetPerformanceCounter())) {
        toast_post(t, text);
        return;
    }
    if (t.waiting_count >= toast_state::max_waiting) return;
    str_copy_marked(t.waiting[t.waiting_count++], sizeof t.waiting[0], text);
}

void toast_advance(toast_state& t, uint64_t now) {
    if (t.waiting_count == 0 || toast_visible(t, now)) return;
    str_copy(t.text, sizeof t.text, t.waiting[0]);
    for (int i = 1; i < t.waiting_count; i++) std::memcpy(t.waiting[i - 1], t.waiting[i], sizeof t.waiting[0]);
    t.waiting_count--;
    t.expires_at = now + 2 * SDL_GetPerformanceFrequency();
}

bool toast_visible(const toast_state& t, uint64_t now) { return t.text[0] && now < t.expires_at; }
