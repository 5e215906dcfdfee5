/*
 * Turns messages and failed file operations into text of bounded size and hands it to the sink's
 * callback, or to the log when the sink or that callback is null. A file failure goes from
 * notify_file_failure through file_failure_text to failure_notice_text, which shortens the path to
 * fit, and the finished text then leaves through notify_toast.
 */
#include "frontend/platform/notice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/platform/log.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"

void notify_toast(const fe_notify* n, const char* format, ...) {
    char text[notice_toast_size];
    va_list args;
    va_start(args, format);
    vformat_fitted(text, sizeof text, format, args);
    va_end(args);
    if (n && n->toast) n->toast(n->user, text);
    else log_printf("%s", text);
}

void notify_error_box(const fe_notify* n, const char* title, const char* text) {
    if (n && n->error_box) n->error_box(n->user, title, text);
    else log_printf("%s: %s", title, text);
}

void failure_notice_text(const char* what, const char* path, const char* reason, const char* tail, size_t max_bytes,
                         char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    if (max_bytes >= out_size) max_bytes = out_size - 1;
    if (!what) what = "";
    if (!reason || !reason[0]) reason = "unknown error";
    if (!tail) tail = "";
    // Bytes needed besides the path: 1 for the space after what and 2 for the colon and space.
    // With a 12-byte what, a 9-byte reason and no tail that is 24, so a limit of 159 leaves the
    // path 135.
    const size_t fixed = std::strlen(what) + 1 + 2 + std::strlen(reason) + std::strlen(tail);
    char shown[fe_path_max];
    path_elide_middle(path ? path : "", fixed < max_bytes ? max_bytes - fixed : 3, shown, sizeof shown);
    // A reason or a tail too long even for an elided path is cut with the mark.
    format_marked(out, max_bytes + 1, "%s %s: %s%s", what, shown, reason, tail);
}

void file_failure_text(const char* what, const char* path, int error_number, size_t max_bytes, char* out,
                       size_t out_size) {
    // An error number of 0 is passed on as a null reason, which becomes "unknown error".
    failure_notice_text(what, path, error_number ? plat_error_text(error_number) : nullptr, "", max_bytes, out,
                        out_size);
}

void notify_file_failure(const fe_notify* n, const char* what, const char* path, int error_number) {
    char text[notice_toast_size];
    file_failure_text(what, path, error_number, sizeof text - 1, text, sizeof text);
    // The text goes in as an argument because a path may hold a percent sign.
    notify_toast(n, "%s", text);
}
