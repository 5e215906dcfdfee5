#include "frontend/platform/notice.h"

#include <cstdarg>
#include <cstdio>

#include "frontend/platform/log.h"

void notify_toast(const fe_notify* n, const char* format, ...) {
    char text[notice_toast_size];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n && n->toast) n->toast(n->user, text);
    else log_printf("%s", text);
}

void notify_error_box(const fe_notify* n, const char* title, const char* text) {
    if (n && n->error_box) n->error_box(n->user, title, text);
    else log_printf("%s: %s", title, text);
}
