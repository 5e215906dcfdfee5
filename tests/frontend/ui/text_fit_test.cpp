// Fitting interface text into a width: elided at the end or in the middle,
// a smaller size, and lines wrapped at spaces; never cut inside a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ui/font.h"
#include "frontend/ui/text_fit.h"
#include "tests/frontend/support/whole_utf8.h"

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

TEST(text_fit, a_word_wider_than_a_line_starts_beside_its_neighbour_and_breaks_after_a_separator) {
    struct wrap_case {
        const char* text;
        const char* width_of;  // the line's width: this text's
        std::vector<std::string> lines;
    };
    const wrap_case cases[] = {
        // A path wider than the line is not moved off the line "ROM" starts:
        // it fills it, and breaks after its last "/" in the line's second half.
        {"ROM /home/someone/archives/old/vashmer.zip not found", "ROM /home/someone/archives/ol",
         {"ROM /home/someone/archives/", "old/vashmer.zip not found"}},
        // A name breaks after "_" or "-" likewise.
        {"sprite_hi_12_and_more.rom", "sprite_hi_12_an", {"sprite_hi_12_", "and_more.rom"}},
        {"one-two-three-four", "one-two-thr", {"one-two-", "three-four"}},
        // A separator in the line's first half is not used: the word is cut where the line is full.
        {"a/bcdefghijklmnop", "a/bcdefgh", {"a/bcdefgh", "ijklmnop"}},
        // A word that fits a line of its own still moves there whole.
        {"one two three", "one two th", {"one two", "three"}},
    };
    for (const wrap_case& c : cases) {
        text_line lines[8];
        const int n = text_wrap(c.text, 20, text_width(c.width_of, 20), lines, 8);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++) got.emplace_back(c.text + lines[i].start, lines[i].length);
        EXPECT_EQ(got, c.lines) << c.text;
        for (const std::string& l : got) EXPECT_LE(text_width(l.c_str(), 20), text_width(c.width_of, 20)) << l;
    }
}

// A path cut in its middle keeps a start and an end of it, each of whole characters,
// at every width from nothing to the whole path, for characters of two, three and
// four bytes on either side of the cut; and so does the cut text when the buffer it
// goes into is too small for it.
TEST(text_fit, a_path_cut_in_its_middle_never_cuts_a_character) {
    const char* const paths[] = {
        "/home/j\xC3\xA9r\xC3\xB4me/Donn\xC3\xA9\x65s/jeux/vashm\xC3\xA8re.zip",                      // two bytes
        "/home/\xE7\x94\xA8\xE6\x88\xB7/\xE6\xB8\xB8\xE6\x88\x8F/\xE8\xA1\x97\xE6\x9C\xBA.zip",    // three bytes
        "/mnt/\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE/\xF0\x9F\x98\x80\xF0\x9F\x98\x80/x\xF0\x9F\x8E\xB5.zip",  // four bytes
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE\xC3\xA9",  // nothing else
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const std::string whole = path;
        ASSERT_TRUE(whole_utf8(whole));
        const int full = text_width(path, 20);
        for (int width = 0; width <= full; width++) {
            const std::string m = middle_cut(path, 20, width);
            ASSERT_TRUE(whole_utf8(m)) << "at width " << width << ": " << m;
            if (width == full) {
                EXPECT_EQ(m, whole);
                continue;
            }
            const size_t dots = m.find("...");
            ASSERT_NE(dots, std::string::npos) << m;
            EXPECT_EQ(whole.compare(0, dots, m, 0, dots), 0) << "a start of the path: " << m;
            const std::string end = m.substr(dots + 3);
            EXPECT_EQ(whole.compare(whole.size() - end.size(), end.size(), end), 0) << "an end of the path: " << m;
            EXPECT_LE(text_width(m.c_str(), 20), std::max(width, text_width("...", 20))) << m;
        }
        // The whole path into buffers too small for it: a start of it, whole characters.
        for (size_t room = 1; room <= whole.size(); room++) {
            std::vector<char> out(room, '\x7F');
            text_elide_middle(path, 20, full, out.data(), room);
            const std::string got(out.data());
            EXPECT_LT(got.size(), room);
            EXPECT_TRUE(whole_utf8(got)) << "in " << room << " bytes: " << got;
            EXPECT_EQ(whole.compare(0, got.size(), got), 0) << "in " << room << " bytes: " << got;
            EXPECT_GT(got.size() + 4, room - 1) << "at most a character short of the room: " << got;
        }
    }
}

// A text cut at its end between two words keeps no blank before the "...": at
// every width the cut leaves, the kept start ends in a word.
TEST(text_fit, an_end_cut_between_words_leaves_no_blank_before_the_dots) {
    const char* text = "Load   State   from   slot   seven";
    const int full = text_width(text, 20);
    int cuts_after_a_blank = 0;
    for (int width = text_width("a...", 20); width < full; width++) {
        const std::string e = end_cut(text, 20, width);
        ASSERT_GE(e.size(), 3u);
        ASSERT_EQ(e.substr(e.size() - 3), "...") << e;
        const std::string kept = e.substr(0, e.size() - 3);
        EXPECT_TRUE(kept.empty() || kept.back() != ' ') << "at width " << width << ": \"" << e << "\"";
        EXPECT_EQ(std::string(text).compare(0, kept.size(), kept), 0) << e;
        // The widths at which blanks follow the kept start: the cuts the rule is about.
        const std::string longest = std::string(text).substr(0, kept.size() + 1);
        if (longest.back() == ' ') cuts_after_a_blank++;
    }
    EXPECT_GT(cuts_after_a_blank, 0) << "no width cut the text where blanks follow a word";
}
