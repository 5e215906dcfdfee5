// The frontend's log: every line goes to standard error and, while it is open,
// to the log file ("frontend.log" in the data folder), as "[HH:MM:SS] text".
#pragma once
#include <cstdio>

// Closes an open log, then opens the path for writing, truncating it.
// Returns the file, or null when it cannot be opened (lines then go to
// standard error only).
FILE* log_open(const char* path);

void log_close();

// Whether lines go to standard error too (on by default). The fuzz targets turn it
// off: they run the loaders over a million inputs, and a line per input would bury
// their own report.
void log_to_stderr(bool on);

// Formats one message (at most 2,047 bytes; longer ones are cut), stamps it
// with the local time and writes it as one line; the file is flushed at once
// so a crash loses nothing already logged.
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
