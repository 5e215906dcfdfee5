/*
 * Turns the current picture into a PNG file and tells the user how it went. screenshot_take first
 * settles on an unused path, then creates its parent directories and calls picture_write_png,
 * which turns the pixels into a temporary RGB buffer and passes that to the PNG writer. errno
 * carries the reason for a failed write back up to the notice.
 */
#include "frontend/media/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "frontend/media/png_writer.h"
#include "frontend/platform/files.h"
#include "frontend/platform/paths.h"

bool picture_write_png(const picture_output& p, int rotation, const char* path) {
    // The pixel count must match the sides exactly, since the turn below gets only a bare pointer
    // and the dimensions.
    if (p.width <= 0 || p.height <= 0 || p.frame_xrgb.size() != size_t(p.width) * size_t(p.height)) return false;
    std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[p.frame_xrgb.size() * 3]);
    if (!rgb) return false;
    picture_turn_rgb(p.frame_xrgb.data(), p.width, p.height, rotation, rgb.get());
    // An odd number of quarter turns swaps the sides: 320x240 is written as 240x320.
    int turned = rotation & 1;
    return png_write(path, rgb.get(), turned ? p.height : p.width, turned ? p.width : p.height);
}

void screenshot_name(char* out, size_t size, const struct tm& local, uint64_t frame_count, int attempt) {
    char stamp[64];
    // strftime leaves the buffer unspecified when it returns 0, so it is made an empty string
    // before being printed.
    if (std::strftime(stamp, sizeof stamp, "shot-%Y%m%d-%H%M%S", &local) == 0) stamp[0] = 0;
    unsigned n = unsigned(frame_count % 1000);
    if (attempt > 1) std::snprintf(out, size, "%s-%03u-%d.png", stamp, n, attempt);
    else std::snprintf(out, size, "%s-%03u.png", stamp, n);
}

bool screenshot_take(const picture_output& p, int rotation, const char* folder, uint64_t frame_count,
                     const fe_notify* notify, char* out_path, size_t out_size) {
    if (out_path && out_size) out_path[0] = 0;
    if (p.frame_xrgb.empty()) return false;
    std::time_t now = std::time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char name[128];
    char path[fe_path_max];
    bool named = false;
    // A second shot within the same second (and frame count) gets a suffix.
    for (int attempt = 1; attempt <= 999; attempt++) {
        screenshot_name(name, sizeof name, local, frame_count, attempt);
        if (!path_join(path, sizeof path, folder ? folder : "", name)) break;
        if (!file_exists(path) && !dir_exists(path)) {
            named = true;
            break;
        }
    }
    if (!named) {
        notify_file_failure(notify, "Screenshot failed:", path[0] ? path : name, path[0] ? EEXIST : ENAMETOOLONG);
        return false;
    }
    if (out_path && out_size) std::snprintf(out_path, out_size, "%s", path);
    // Cleared so that an older error is not reported for this shot; a failure that leaves it at 0
    // is shown as ENOMEM.
    errno = 0;
    if (!make_parent_dirs(path) || !picture_write_png(p, rotation, path)) {
        notify_file_failure(notify, "Screenshot failed:", path, errno ? errno : ENOMEM);
        return false;
    }
    notify_toast(notify, "Screenshot saved: %s", name);
    return true;
}
