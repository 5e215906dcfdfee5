// The open game controllers and the once-per-frame poll of every input device.
#pragma once
#include <SDL2/SDL.h>

#include "frontend/input/input_word.h"

// Up to 8 open SDL game controllers, in the order they were opened.
struct controller_list {
    SDL_GameController* pads[max_controllers];
    int32_t count;
};

// Closes every open controller, then opens, in SDL's joystick index order,
// each joystick SDL recognises as a game controller until 8 are open, logging
// "controller %d: %s" for each. One that fails to open is skipped.
void controllers_open(controller_list* list);

// Closes every open controller.
void controllers_close(controller_list* list);

// Reads the keyboard state and every open controller's buttons and axes.
void input_devices_poll(const controller_list& list, input_devices* dev);
