#include "frontend/ui/toast.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>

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

bool toast_visible(const toast_state& t, uint64_t now) { return t.text[0] && now < t.expires_at; }
