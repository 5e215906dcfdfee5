#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"

namespace {

// The last playback device whose name equals the setting, -1 (system default) for none.
int current_device(const char* name, int count) {
    int found = -1;
    if (!name[0]) return -1;
    for (int i = 0; i < count; ++i) {
        const char* n = SDL_GetAudioDeviceName(i, 0);
        if (n && std::strcmp(n, name) == 0) found = i;
    }
    return found;
}

// The output reopens at once, or once a burst of changes is over; it stays
// paused while the menu is open.
void reopen_audio(frontend_app& app) {
    if (!app.game) return;
    if (app.menu_open) audio_pause(app.audio);
    audio_request_reopen(app.audio, app.settings);
}

}  // namespace

void page_audio(frontend_app& app) {
    menu_state& m = app.menu;
    fe_settings& s = app.settings;
    menu_page_begin(m, "Audio", nullptr);
    char v[300];
    int ch = 0, a = 0;

    std::snprintf(v, sizeof v, "%d%%", s.volume);
    a = menu_item(m, "Master Volume", v, &ch, nullptr);
    page_number(s.volume, 5, 0, 100, a, ch);

    a = menu_item(m, "Mute", page_on_off(s.mute), &ch, nullptr);
    page_toggle(s.mute, a, ch);

    // While SDL's audio is being started again its device list is not there, and
    // while a device is being opened SDL holds the list locked until the sound
    // server answers: the page does not wait for it.
    const bool list_ready = audio_devices_listable(app.audio);
    const int n = list_ready ? SDL_GetNumAudioDevices(0) : 0;
    const int cur = current_device(s.device, n);
    const char* cur_name = cur >= 0 ? SDL_GetAudioDeviceName(cur, 0) : nullptr;
    std::snprintf(v, sizeof v, "%s", cur_name ? cur_name : !list_ready && s.device[0] ? s.device : "System default");
    a = menu_item_enabled(m, "Output Device", v, n > 0, &ch, "Changes take effect immediately.");
    if (n > 0 && (a || ch)) {
        // -1 (system default), then devices 0 .. n - 1, then the default again.
        int next = cur + (a ? 1 : ch);
        if (next >= n) next = -1;
        if (next < -1) next = n - 1;
        const char* name = next >= 0 ? SDL_GetAudioDeviceName(next, 0) : "";
        std::snprintf(s.device, sizeof s.device, "%s", name ? name : "");
        reopen_audio(app);
    }

    std::snprintf(v, sizeof v, "%d ms", s.latency_ms);
    a = menu_item(m, "Latency Target", v, &ch, "Lower is more responsive; raise it only if you hear crackling.");
    if (page_number(s.latency_ms, 8, 16, 250, a, ch)) reopen_audio(app);

    // What plays now: the chosen device may have been refused (the default plays
    // then), lost, or never opened (both retried every couple of seconds).
    const audio_output& out = app.audio;
    const char* none = out.reopen_pending || audio_opening(out) ? "Opening"
                       : !out.lost                             ? "None"
                       : out.gone                              ? "Lost, retrying"
                                                               : "Unavailable, retrying";
    if (out.device)
        std::snprintf(v, sizeof v, "%s", out.open_name[0] ? out.open_name : "System default");
    else
        std::snprintf(v, sizeof v, "%s", none);
    menu_item_enabled(m, "Playing On", v, false, nullptr, "The device the sound goes to now.");
    a = menu_item(m, "Reopen Audio Device", nullptr, &ch, "Opens the chosen device again, or the default.");
    if (a) reopen_audio(app);

    // Without a device there is no output format to show.
    const double rate = out.frame_rate > 0 ? out.frame_rate : app.game ? app.game->audio_rate : 0;
    if (out.device)
        std::snprintf(v, sizeof v, "%d Hz -> %d Hz", int(rate + 0.5), out.obtained.freq);
    else
        std::snprintf(v, sizeof v, "%s", "No device");
    menu_item_enabled(m, "Output Format", v, false, nullptr,
                      "The rate the game's sound chip runs at now, resampled to the device's.");

    std::snprintf(v, sizeof v, "%d underruns, %d drops", app.audio.underruns, app.audio.drops);
    menu_item_enabled(m, "Diagnostics", v, false, nullptr,
                      "Counts since start. Non-zero values point to a timing problem; see the log.");

    menu_item_enabled(m, "Music / Effects Volume", "Not exposed", false, nullptr,
                      "The board mixes music and effects on one chip, so separate levels are not available.");
    menu_page_end(m);
    if (m.input.back) page_leave_writing(app);
}
