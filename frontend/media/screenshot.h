// Screenshots: the current picture (before the colour table, without
// scanlines or mask), turned as displayed, as a 24-bit PNG.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "frontend/media/picture_output.h"
#include "frontend/platform/notice.h"

// Writes the picture turned by rotation quarter turns as a PNG at path.
// False when memory or the write fails. The exit-time --screenshot uses
// rotation 0.
bool picture_write_png(const picture_output& p, int rotation, const char* path);

// The screenshot file name for a local time and frame count:
// "shot-YYYYmmdd-HHMMSS-NNN.png" with NNN the frame count mod 1000, and for
// attempt > 1 "shot-YYYYmmdd-HHMMSS-NNN-<attempt>.png".
void screenshot_name(char* out, size_t size, const struct tm& local, uint64_t frame_count, int attempt);

// Writes the picture into the folder under a name no other file has yet
// (two shots in one second never replace each other), and tells the user
// "Screenshot saved: <name>" or "Screenshot failed: <path>" through the notice
// sink. The full path goes to out_path when given. True when written.
bool screenshot_take(const picture_output& p, int rotation, const char* folder, uint64_t frame_count,
                     const fe_notify* notify, char* out_path = nullptr, size_t out_size = 0);
