/*
 * Keeps one log stream and a switch for standard error for the whole program; log_printf sends
 * each line to whichever of the two is on.
 */
#include "frontend/platform/log.h"

#include <cstdarg>

#include "frontend/platform/files.h"
#include "frontend/platform/platform.h"

static FILE* log_file = nullptr;
static bool echo_to_stderr = true;

FILE* log_open(const char* path) {
    log_close();
    log_file = fopen_utf8(path, "w");
    return log_file;
}

void log_close() {
    if (log_file) std::fclose(log_file);
    // Cleared so that a second log_close does nothing and log_printf skips the file.
    log_file = nullptr;
}

void log_to_stderr(bool on) { echo_to_stderr = on; }

void log_printf(const char* format, ...) {
    char message[2048];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // After a formatting error the buffer cannot be relied on, so the line goes out with its stamp
    // and no text.
    if (n < 0) message[0] = '\0';
    char stamp[16];
    plat_local_time_hms(stamp, sizeof stamp);
    if (echo_to_stderr) std::fprintf(stderr, "[%s] %s\n", stamp, message);
    if (log_file) {
        std::fprintf(log_file, "[%s] %s\n", stamp, message);
        std::fflush(log_file);
    }
}
