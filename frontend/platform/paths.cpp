#include "frontend/platform/paths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// An environment variable that names an absolute folder, else null.
static const char* absolute_env(const char* name) {
    const char* v = plat_getenv(name);
    return v && v[0] == '/' ? v : nullptr;
}

bool user_profile_dir(char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = '\0';
    const char* dir = absolute_env("USERPROFILE");
    if (!dir) dir = absolute_env("HOME");
    if (!dir) return false;
    if (!str_copy(out, out_size, dir)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool path_is_absolute(const char* path) { return path && path[0] == '/'; }

// A cut path could name another file: one that does not fit leaves out empty.
static bool copy_whole(char* out, size_t out_size, const std::string& text) {
    if (str_copy(out, out_size, text.c_str())) return true;
    out[0] = '\0';
    return false;
}

// The folder a ".." leaves: the parent of the folder the steps so far name
// on the disk. Through a symbolic link that is the parent of the link's
// target, not the folder that holds the link, so the prefix is resolved
// first; a prefix that does not exist (yet) is taken by its names.
static void step_up(std::vector<std::string>& steps) {
    std::string prefix;
    for (const std::string& s : steps) prefix += "/" + s;
    char real[fe_path_max];
    if (!prefix.empty() && plat_real_path(prefix.c_str(), real, sizeof real)) {
        steps.clear();
        const std::string resolved = real;
        size_t at = 1;
        while (at < resolved.size()) {
            size_t end = resolved.find('/', at);
            if (end == std::string::npos) end = resolved.size();
            if (end > at) steps.push_back(resolved.substr(at, end - at));
            at = end + 1;
        }
    }
    if (!steps.empty()) steps.pop_back();
}

bool path_make_absolute(const char* path, char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    const std::string given = path ? path : "";  // out may be the path itself
    out[0] = '\0';
    if (given.empty()) return false;
    std::string full;
    if (!path_is_absolute(given.c_str())) {
        char cwd[fe_path_max];
        if (!plat_current_dir(cwd, sizeof cwd)) return false;
        full = cwd;
        full += '/';
    }
    full += given;
    // The steps between separators, "." dropped and ".." going up as the file
    // system goes up; every other step is kept by the name the user gave.
    std::vector<std::string> steps;
    size_t at = 0;
    while (at <= full.size()) {
        size_t end = full.find('/', at);
        if (end == std::string::npos) end = full.size();
        std::string step = full.substr(at, end - at);
        if (step == "..") step_up(steps);
        else if (!step.empty() && step != ".") steps.push_back(step);
        at = end + 1;
    }
    std::string result;
    for (const std::string& s : steps) result += "/" + s;
    if (result.empty()) result = "/";
    return copy_whole(out, out_size, result);
}


bool user_data_dir(const char* org, const char* app, char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = '\0';
    std::string base;
    if (const char* xdg = absolute_env("XDG_DATA_HOME")) base = xdg;
    else if (const char* home = absolute_env("HOME")) base = std::string(home) + "/.local/share";
    else return false;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base != "/") base += '/';
    base += std::string(org ? org : "") + "/" + (app ? app : "");
    return copy_whole(out, out_size, base);
}

void path_elide_middle(const char* path, size_t max_bytes, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    if (!path) path = "";
    const size_t len = std::strlen(path);
    if (max_bytes >= out_size) max_bytes = out_size - 1;
    if (len <= max_bytes) {
        str_copy(out, out_size, path);
        return;
    }
    static const char dots[] = "...";
    if (max_bytes <= 3) {
        str_copy(out, max_bytes + 1, dots);
        return;
    }
    // The end gets the larger share: it holds the file's name.
    const size_t room = max_bytes - 3;
    size_t head = room / 3, tail_start = len - (room - head);
    auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    while (head > 0 && continuation(path[head])) head--;
    while (tail_start < len && continuation(path[tail_start])) tail_start++;
    std::string r(path, head);
    r += dots;
    r += path + tail_start;
    str_copy(out, out_size, r.c_str());
}
