/*
 * Owns the open SDL controller handles and copies the device state into a plain snapshot. Opening
 * starts by closing whatever the list holds, so the list must be zeroed before its first use. The
 * poll reads what SDL last recorded, so events have to be pumped beforehand for it to be current.
 */
#include "frontend/input/controllers.h"

#include <cstring>

#include "frontend/platform/log.h"

void controllers_close(controller_list* list) {
    for (int32_t i = 0; i < list->count && i < max_controllers; i++)
        if (list->pads[i]) SDL_GameControllerClose(list->pads[i]);
    // Clearing the count and handles makes a second close harmless.
    std::memset(list, 0, sizeof *list);
}

void controllers_open(controller_list* list) {
    controllers_close(list);
    int joysticks = SDL_NumJoysticks();
    for (int j = 0; j < joysticks && list->count < max_controllers; j++) {
        if (!SDL_IsGameController(j)) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(j);
        if (!pad) continue;
        list->pads[list->count++] = pad;
        const char* name = SDL_GameControllerName(pad);
        log_printf("controller %d: %s", int(list->count), name ? name : "unknown");
    }
}

void input_devices_poll(const controller_list& list, input_devices* dev) {
    // Whatever is not filled in below, such as the slot of a null handle, reads as released and
    // centred.
    std::memset(dev, 0, sizeof *dev);
    int n = 0;
    const Uint8* keys = SDL_GetKeyboardState(&n);
    if (keys) {
        // SDL reports its own array length; the copy is held to the size of dev->keys.
        if (n > scancode_count) n = scancode_count;
        if (n > 0) std::memcpy(dev->keys, keys, size_t(n));
    }
    int32_t count = list.count < 0 ? 0 : (list.count > max_controllers ? max_controllers : list.count);
    dev->pad_count = count;
    for (int32_t i = 0; i < count; i++) {
        SDL_GameController* pad = list.pads[i];
        if (!pad) continue;
        pad_snapshot& s = dev->pads[i];
        // Both loops stop at the smaller of SDL's count and the snapshot's slots.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < pad_button_slots; b++)
            s.buttons[b] = SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)) ? 1 : 0;
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX && a < pad_axis_slots; a++)
            s.axes[a] = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(a));
    }
}
