// A fresh folder under /tmp (see temp_root), removed with everything in it
// afterwards; and whole-file helpers for the tests that work in one.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

// The program's texts are held to fixed sizes (a toast's 160 characters) and to
// the window, and the tests read texts that name files in their folders: each
// case is sized for a folder of about twenty characters, as one in /tmp is. So the
// folders go there, whatever TMPDIR says, unless /tmp cannot be written (then
// TMPDIR's folder, which a long path may make a case too long for its text).
inline std::string temp_root() {
    if (access("/tmp", W_OK | X_OK) == 0) return "/tmp";
    const char* base = std::getenv("TMPDIR");
    return base && base[0] ? base : "/tmp";
}

struct temp_folder {
    std::string path;
    explicit temp_folder(const char* prefix = "fe_test") {
        std::string t = temp_root() + "/" + prefix + "_XXXXXX";
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path = buf.data();
    }
    ~temp_folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string get(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
