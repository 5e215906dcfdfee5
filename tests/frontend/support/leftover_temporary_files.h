// The temporary files an atomic write leaves in a folder: every write makes
// one of its own ("<name>.<process id>-<serial>.tmp") and must remove it,
// whether the write worked or failed.
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The names, sorted, of the entries of a folder (and of its subfolders) that
// end in ".tmp".
inline std::vector<std::string> leftover_temporary_files(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            out.push_back(it->path().lexically_relative(folder).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}
