// How the parts below the menus (save-state slots, movies, audio output,
// screenshots) tell the user something: a toast line or an error box, through
// this sink. The program points it at the menu's toast and error box; without
// a sink the texts go to the log, so nothing is lost.
#pragma once
#include <cstddef>

struct fe_notify {
    void (*toast)(void* user, const char* text);
    void (*error_box)(void* user, const char* title, const char* text);
    void* user;
};

constexpr size_t notice_toast_size = 160;  // a toast holds at most 159 characters

// Formats a toast (at most 159 characters, made to fit as vformat_fitted does) and hands it on.
void notify_toast(const fe_notify* n, const char* format, ...) __attribute__((format(printf, 2, 3)));

void notify_error_box(const fe_notify* n, const char* title, const char* text);

// "<what> <path>: <reason>" in at most max_bytes: the system's reason for the
// error number whole (the user needs it to act: a read-only mount, a full
// disk, a missing permission) and the path elided in its middle to fit, so
// its file name stays.
void file_failure_text(const char* what, const char* path, int error_number, size_t max_bytes, char* out,
                       size_t out_size);

// "<what> <path>: <reason><tail>" in at most max_bytes, the path elided in its
// middle so that the reason and the tail (what follows from the failure) stay whole.
void failure_notice_text(const char* what, const char* path, const char* reason, const char* tail, size_t max_bytes,
                         char* out, size_t out_size);

// A failed file operation as a toast, in the form of file_failure_text.
void notify_file_failure(const fe_notify* n, const char* what, const char* path, int error_number);
