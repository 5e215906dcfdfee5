#include "frontend/platform/paths.h"

#include <cstdio>
#include <cstring>

#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"

bool path_join(char* out, size_t out_size, const char* folder, const char* name) {
    if (!out || out_size == 0) return false;
    if (!folder) folder = "";
    if (!name) name = "";
    size_t flen = std::strlen(folder);
    bool has_sep = flen > 0 && folder[flen - 1] == '/';
    int n = has_sep ? std::snprintf(out, out_size, "%s%s", folder, name)
                    : std::snprintf(out, out_size, "%s/%s", folder, name);
    if (n < 0 || size_t(n) >= out_size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

const char* path_basename(const char* path) {
    if (!path) return "";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int path_dirname(const char* path, char* out, size_t out_size) {
    if (!out || out_size == 0) return -1;
    if (!path) path = "";
    if (!str_copy(out, out_size, path)) {
        out[0] = '\0';
        return -1;
    }
    char* slash = std::strrchr(out, '/');
    if (!slash) {
        out[0] = '\0';
        return 0;
    }
    if (slash == out) slash++;  // the root keeps its separator
    *slash = '\0';
    return int(slash - out);
}

const char* path_separator() { return "/"; }

bool user_profile_dir(char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = '\0';
    const char* dir = plat_getenv("USERPROFILE");
    if (!dir || !dir[0]) dir = plat_getenv("HOME");
    if (!dir || !dir[0]) return false;
    if (!str_copy(out, out_size, dir)) {
        out[0] = '\0';
        return false;
    }
    return true;
}
