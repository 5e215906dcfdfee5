#include "frontend/vashmere/rom_check_message.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "board/rom_set.h"
#include "frontend/platform/text.h"

namespace {

bool is_set_file_name(const std::string& word) {
    for (const rom_entry& e : rom_set_files)
        if (word == e.name) return true;
    return false;
}

// The reason as words, and its lists: runs of set file names.
struct word_list {
    size_t first, count;  // the run's words
    size_t kept;          // how many of them are shown
};

std::string join(const std::vector<std::string>& words, const std::vector<word_list>& lists) {
    std::string out;
    size_t list = 0;
    for (size_t i = 0; i < words.size(); i++) {
        const word_list* in = list < lists.size() && i >= lists[list].first ? &lists[list] : nullptr;
        const bool shown = !in || i < in->first + in->kept;
        if (shown) {
            if (!out.empty()) out += ' ';
            out += words[i];
        }
        if (in && i + 1 == in->first + in->count) {
            if (in->kept < in->count) {
                // What was left out, counted: "(and 4 more)", or, with no name left, "(12 files)".
                char more[48];
                if (in->kept > 0) std::snprintf(more, sizeof more, "(and %zu more)", in->count - in->kept);
                else std::snprintf(more, sizeof more, "(%zu files)", in->count);
                if (!out.empty()) out += ' ';
                out += more;
            }
            list++;
        }
    }
    return out;
}

}  // namespace

std::string rom_check_message_fit(const std::string& reason, size_t max_bytes) {
    if (reason.size() <= max_bytes) return reason;
    std::vector<std::string> words;
    for (size_t at = 0; at <= reason.size();) {
        size_t end = reason.find(' ', at);
        if (end == std::string::npos) end = reason.size();
        words.push_back(reason.substr(at, end - at));
        at = end + 1;
    }
    std::vector<word_list> lists;
    for (size_t i = 0; i < words.size(); i++) {
        if (!is_set_file_name(words[i])) continue;
        if (!lists.empty() && lists.back().first + lists.back().count == i) lists.back().count++;
        else lists.push_back({i, 1, 1});
    }
    for (word_list& l : lists) l.kept = l.count;
    std::string text = join(words, lists);
    // One name at a time from the end of the longest list (the later of two
    // as long), until the text fits or no list shows a name.
    while (text.size() > max_bytes) {
        word_list* longest = nullptr;
        for (word_list& l : lists)
            if (l.kept > 0 && (!longest || l.kept >= longest->kept)) longest = &l;
        if (!longest) break;
        longest->kept--;
        text = join(words, lists);
    }
    if (text.size() <= max_bytes) return text;
    std::vector<char> cut(max_bytes + 1);
    str_copy_marked(cut.data(), cut.size(), text.c_str());
    return cut.data();
}

void rom_check_message_copy(const std::string& reason, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    const std::string fitted = rom_check_message_fit(reason, out_size - 1);
    std::memcpy(out, fitted.c_str(), fitted.size() + 1);
}
