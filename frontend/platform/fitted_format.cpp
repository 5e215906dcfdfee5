// Formatting that keeps a message's own words when the message is too long for
// its buffer: the conversions are formatted one by one, so that the names
// among them can be shortened rather than the words after them cut off.
#include <sys/types.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/platform/paths.h"
#include "frontend/platform/text.h"

namespace {

struct piece {
    std::string text;
    bool name;  // a "%s" argument, which may be shortened
};

template <typename T>
std::string printed(const std::string& spec, T value) {
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0) return "";
    std::string out(size_t(n), '\0');
    std::snprintf(out.data(), out.size() + 1, spec.c_str(), value);
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One conversion (its spec complete, "*" already replaced by the numbers)
// with its argument taken from args. False for one this does not take (%n,
// wide characters and strings, an unknown length).
bool convert(const std::string& spec, const std::string& length, char conversion, va_list& args, piece& out) {
    const bool plain = length.empty() || length == "h" || length == "hh";
    switch (conversion) {
    case 'd':
    case 'i':
        if (plain) out.text = printed(spec, va_arg(args, int));
        else if (length == "l") out.text = printed(spec, va_arg(args, long));
        else if (length == "ll" || length == "q") out.text = printed(spec, va_arg(args, long long));
        else if (length == "j") out.text = printed(spec, va_arg(args, intmax_t));
        else if (length == "z") out.text = printed(spec, va_arg(args, ssize_t));
        else if (length == "t") out.text = printed(spec, va_arg(args, ptrdiff_t));
        else return false;
        return true;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        if (plain) out.text = printed(spec, va_arg(args, unsigned));
        else if (length == "l") out.text = printed(spec, va_arg(args, unsigned long));
        else if (length == "ll" || length == "q") out.text = printed(spec, va_arg(args, unsigned long long));
        else if (length == "j") out.text = printed(spec, va_arg(args, uintmax_t));
        else if (length == "z") out.text = printed(spec, va_arg(args, size_t));
        else if (length == "t") out.text = printed(spec, va_arg(args, ptrdiff_t));
        else return false;
        return true;
    case 'c':
        if (!length.empty()) return false;
        out.text = printed(spec, va_arg(args, int));
        return true;
    case 's': {
        if (!length.empty()) return false;
        const char* s = va_arg(args, const char*);
        out.text = printed(spec, s ? s : "(null)");
        out.name = true;
        return true;
    }
    case 'p':
        out.text = printed(spec, va_arg(args, void*));
        return true;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (length.empty() || length == "l") out.text = printed(spec, va_arg(args, double));
        else if (length == "L") out.text = printed(spec, va_arg(args, long double));
        else return false;
        return true;
    default: return false;
    }
}

// The format as its words and its conversions, each conversion formatted.
// False when it holds a conversion that convert does not take.
bool split(const char* format, va_list& args, std::vector<piece>& out) {
    std::string words;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            words += *p++;
            continue;
        }
        if (p[1] == '%') {
            words += '%';
            p += 2;
            continue;
        }
        if (!words.empty()) out.push_back({words, false});
        words.clear();
        p++;
        std::string spec = "%";
        while (*p && std::strchr("-+ #0'", *p)) spec += *p++;
        if (*p == '*') {
            spec += std::to_string(va_arg(args, int));  // a negative width is the "-" flag's
            p++;
        } else {
            while (is_digit(*p)) spec += *p++;
        }
        if (*p == '.') {
            p++;
            if (*p == '*') {
                const int precision = va_arg(args, int);
                if (precision >= 0) spec += "." + std::to_string(precision);  // negative: none given
                p++;
            } else {
                spec += '.';
                while (is_digit(*p)) spec += *p++;
            }
        }
        std::string length;
        while (*p && std::strchr("hlLqjzt", *p)) length += *p++;
        const char conversion = *p;
        if (!conversion) return false;
        p++;
        piece converted{"", false};
        if (!convert(spec + length + conversion, length, conversion, args, converted)) return false;
        out.push_back(converted);
    }
    if (!words.empty()) out.push_back({words, false});
    return true;
}

bool has_words(const std::vector<piece>& pieces) {
    for (const piece& p : pieces)
        if (!p.name && p.text.find_first_not_of(" \t\n") != std::string::npos) return true;
    return false;
}

}  // namespace

bool vformat_fitted(char* dst, size_t dst_size, const char* format, va_list args) {
    if (dst_size == 0 || !format) return false;
    va_list again;
    va_copy(again, args);
    if (vformat_marked(dst, dst_size, format, args)) {
        va_end(again);
        return true;
    }
    std::vector<piece> pieces;
    const bool split_whole = split(format, again, pieces);
    va_end(again);
    // Otherwise dst holds the text cut at its end with the mark.
    if (!split_whole || !has_words(pieces)) return false;
    const size_t budget = dst_size - 1;
    size_t total = 0;
    for (const piece& p : pieces) total += p.text.size();
    // The longest name first, each to what the excess asks of it and never
    // below the floor; every step shortens one, so it ends.
    while (total > budget) {
        piece* longest = nullptr;
        for (piece& p : pieces)
            if (p.name && p.text.size() > fitted_argument_min && (!longest || p.text.size() > longest->text.size()))
                longest = &p;
        if (!longest) break;
        const size_t len = longest->text.size();
        const size_t want = std::max(fitted_argument_min, len - std::min(len, total - budget));
        std::string shorter(want + 1, '\0');
        path_elide_middle(longest->text.c_str(), want, shorter.data(), shorter.size());
        shorter.resize(std::strlen(shorter.c_str()));
        total -= len - shorter.size();
        longest->text = shorter;
    }
    std::string joined;
    for (const piece& p : pieces) joined += p.text;
    str_copy_marked(dst, dst_size, joined.c_str());
    return false;
}

bool format_fitted(char* dst, size_t dst_size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool whole = vformat_fitted(dst, dst_size, format, args);
    va_end(args);
    return whole;
}
