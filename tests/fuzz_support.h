// What the libFuzzer targets share: the corpus folder from the command line, seed
// files written into it when it starts empty, and a scratch folder of the process.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzz {

[[noreturn]] inline void fail(const char* target, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", target, why.c_str());
    std::abort();
}

// The corpus folder: the last argument that is not an option ("" when none).
inline std::filesystem::path corpus_folder(int argc, char** argv) {
    for (int i = argc - 1; i > 0; i--)
        if (argv[i][0] != '-') return argv[i];
    return {};
}

// Seeds go into the corpus folder only when it is missing or empty, so a corpus a
// long run has grown is never touched.
struct seed_writer {
    std::filesystem::path folder;
    bool active = false;

    seed_writer(int argc, char** argv) : folder(corpus_folder(argc, argv)) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (folder.empty()) return;
        active = !fs::exists(folder, ec) || fs::is_empty(folder, ec);
        if (active) fs::create_directories(folder, ec);
    }
    void write(const std::string& name, const void* data, size_t size) const {
        if (!active) return;
        std::ofstream f(folder / name, std::ios::binary);
        f.write(static_cast<const char*>(data), std::streamsize(size));
        if (!f) fail("seed_writer", "cannot write seed " + (folder / name).string());
    }
    void write(const std::string& name, const std::vector<uint8_t>& data) const { write(name, data.data(), data.size()); }
    void write(const std::string& name, std::string_view text) const { write(name, text.data(), text.size()); }
};

// A folder of this process, removed with it: in memory (/dev/shm) where the system
// has that, as files written per input are flushed to disk; else in the temporary folder.
struct scratch_folder {
    std::filesystem::path path;
    explicit scratch_folder(const char* tag) {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        path = base / (std::string(tag) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path, ec);
    }
    ~scratch_folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Machine states are some 2.7 MB, most of it zeros (RAMs, the signal processor's
// delay memory). Handed to libFuzzer as they stand, nearly every mutation would
// land in those zeros and every input would cost copies of megabytes. So targets
// that take a state take it in this compact form, which any byte string is and
// into which any blob can be put: a zero byte followed by a length n (LEB128, at
// most four bytes) stands for n zero bytes; every other byte stands for itself.
// Decoding stops at `limit` bytes.
inline void zero_runs_decode(const uint8_t* in, size_t size, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    size_t i = 0;
    while (i < size && out.size() < limit) {
        if (in[i] != 0) {
            out.push_back(in[i++]);
            continue;
        }
        i++;
        uint32_t n = 0;
        for (int shift = 0; shift < 28 && i < size; shift += 7) {
            const uint8_t b = in[i++];
            n |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        const size_t room = limit - out.size();
        out.resize(out.size() + (n < room ? n : room), 0);
    }
}

inline std::vector<uint8_t> zero_runs_encode(const std::vector<uint8_t>& blob) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < blob.size();) {
        if (blob[i] != 0) {
            out.push_back(blob[i++]);
            continue;
        }
        size_t n = 0;
        while (i + n < blob.size() && blob[i + n] == 0 && n < (size_t(1) << 28) - 1) n++;
        i += n;
        out.push_back(0);
        do {
            const uint8_t b = uint8_t(n & 0x7F);
            n >>= 7;
            out.push_back(uint8_t(b | (n ? 0x80 : 0)));
        } while (n);
    }
    return out;
}

}  // namespace fuzz
