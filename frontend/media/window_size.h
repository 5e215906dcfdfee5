// The window's size for a size multiple of the picture: start-up, the
// fullscreen toggle, the Display page and Reset All Settings use it. Any
// multiple is accepted (the command line's is not held to the menu's 1-8);
// the arithmetic is 64-bit and the result held to window_size_max.
#pragma once
#include <cstdint>

constexpr int window_size_max = 16384;

// Height scale x picture height, width that x aspect rounded, swapped for an
// odd rotation.
void window_size_for_scale(int64_t scale, int picture_height, double aspect, int rotation, int* w, int* h);

// The start-up rule: while the window would reach within 40 pixels of the
// desktop's width or 80 of its height, one multiple less, down to 1. Found
// without stepping through every multiple of a huge one.
int32_t scale_fitting_desktop(int32_t scale, int picture_height, double aspect, int rotation, int desktop_w,
                              int desktop_h);
