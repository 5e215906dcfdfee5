#include "frontend/ui/toast.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>

#include "frontend/platform/log.h"

void toast_show(toast_state& t, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(t.text, sizeof t.text, format, ap);
    va_end(ap);
    t.expires_at = SDL_GetPerformanceCounter() + 2 * SDL_GetPerformanceFrequency();
    log_printf("%s", t.text);
}

bool toast_visible(const toast_state& t, uint64_t now) { return t.text[0] && now < t.expires_at; }
