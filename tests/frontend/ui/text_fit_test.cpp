// Fitting interface text into a width: elided at the end or in the middle,
// a smaller size, and lines wrapped at spaces; never cut inside a character.
#include <gtest/gtest.h>

#include <string>

#include "frontend/ui/font.h"
#include "frontend/ui/text_fit.h"

namespace {

std::string end_cut(const char* text, int size, int width) {
    char out[256];
    text_elide_end(text, size, width, out, sizeof out);
    return out;
}
std::string middle_cut(const char* text, int size, int width) {
    char out[256];
    text_elide_middle(text, size, width, out, sizeof out);
    return out;
}

}  // namespace

TEST(text_fit, a_text_that_fits_is_kept_and_one_that_does_not_is_cut_to_the_width) {
    const char* path = "/home/someone/.local/share/Brindlewood/Vashmere";
    const int full = text_width(path, 20);
    EXPECT_EQ(end_cut(path, 20, full), path);
    EXPECT_EQ(middle_cut(path, 20, full), path);
    for (int width : {full - 1, full / 2, 60, 0}) {
        const std::string e = end_cut(path, 20, width);
        const std::string m = middle_cut(path, 20, width);
        EXPECT_LE(text_width(e.c_str(), 20), std::max(width, text_width("...", 20))) << width;
        EXPECT_LE(text_width(m.c_str(), 20), std::max(width, text_width("...", 20))) << width;
        EXPECT_EQ(e.substr(e.size() - 3), "...") << e;
        EXPECT_EQ(e.substr(0, e.size() - 3), std::string(path).substr(0, e.size() - 3)) << "the start is kept";
        const size_t dots = m.find("...");
        ASSERT_NE(dots, std::string::npos) << m;
        EXPECT_EQ(std::string(path).rfind(m.substr(dots + 3)), std::string(path).size() - (m.size() - dots - 3))
            << "the end is kept: " << m;
    }
    // Half the width keeps the file name of the path whole.
    EXPECT_NE(middle_cut(path, 20, full * 2 / 3).find("Vashmere"), std::string::npos);
    // Never inside a character: "é" is two bytes.
    const std::string accents = end_cut("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 20, text_width("\xC3\xA9\xC3\xA9...", 20));
    EXPECT_EQ(accents, "\xC3\xA9\xC3\xA9...");
}

TEST(text_fit, the_size_shrinks_to_its_floor) {
    const char* t = "P2 Button 2 (bottom middle)";
    const int w24 = text_width(t, 24);
    EXPECT_EQ(text_fit_size(t, 24, 19, w24), 24);
    const int s = text_fit_size(t, 24, 19, w24 - 10);
    EXPECT_LT(s, 24);
    EXPECT_LE(text_width(t, s), w24 - 10);
    EXPECT_EQ(text_fit_size(t, 24, 19, 5), 19);
}

TEST(text_fit, lines_wrap_at_spaces_and_at_line_feeds) {
    const char* t = "one two three four\nfive";
    text_line lines[8];
    const int width = text_width("one two three", 20);
    const int n = text_wrap(t, 20, width, lines, 8);
    ASSERT_EQ(n, 3);
    auto line = [&](int i) { return std::string(t + lines[i].start, lines[i].length); };
    EXPECT_EQ(line(0), "one two three");
    EXPECT_EQ(line(1), "four");
    EXPECT_EQ(line(2), "five");
    // A word longer than the line is cut, and nothing is lost.
    const char* word = "abcdefghijklmnopqrstuvwxyz";
    const int m = text_wrap(word, 20, text_width("abcdefghij", 20), lines, 8);
    ASSERT_GE(m, 3);
    std::string joined;
    for (int i = 0; i < m; i++) joined += std::string(word + lines[i].start, lines[i].length);
    EXPECT_EQ(joined, word);
    EXPECT_EQ(text_wrap(t, 20, width, lines, 2), 2) << "at most max_lines";
}
