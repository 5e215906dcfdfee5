// A text cut to fit its buffer ends with a mark that says so, is never cut
// inside a character, and a text that fits is left whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/platform/text.h"

TEST(TextCut, ATextThatDoesNotFitEndsWithTheMark) {
    const std::string mark = "... (cut)";
    ASSERT_EQ(std::string(text_cut_mark), mark);
    struct row {
        const char* what;
        std::string text;
        size_t size;
        std::string want;
        bool whole;
    } rows[] = {
        {"fits", "ROM ready: a.zip", 32, "ROM ready: a.zip", true},
        {"fits to the last byte", std::string(15, 'a'), 16, std::string(15, 'a'), true},
        {"one byte over", std::string(16, 'a'), 16, std::string(6, 'a') + mark, false},
        {"long", std::string(300, 'x'), 160, std::string(150, 'x') + mark, false},
        // Never a part of a character: "é" is two bytes, the cut falls between them.
        {"inside a character", "abcde\xC3\xA9" + std::string(20, 'z'), 16, "abcde" + mark, false},
        // No blank left before the mark.
        {"after a word", "abcde fghijklmnopq", 16, "abcde" + mark, false},
        {"no room for any text", "abcdefghijklmnop", 8, "... (cu", false},
        {"empty", "", 4, "", true},
    };
    for (const row& r : rows) {
        std::string buf(r.size, '#');
        EXPECT_EQ(str_copy_marked(buf.data(), r.size, r.text.c_str()), r.whole) << r.what;
        EXPECT_EQ(std::string(buf.c_str()), r.want) << r.what;
        EXPECT_LT(std::strlen(buf.c_str()), r.size) << r.what;
        // Formatted, the same.
        std::string fbuf(r.size, '#');
        EXPECT_EQ(format_marked(fbuf.data(), r.size, "%s", r.text.c_str()), r.whole) << r.what;
        EXPECT_EQ(std::string(fbuf.c_str()), r.want) << r.what;
    }
    char small[40];
    EXPECT_FALSE(format_marked(small, sizeof small, "Switch to %s? The current game will end.", "long_name.zip"));
    EXPECT_STREQ(small, "Switch to long_name.zip? The c... (cut)");
    EXPECT_TRUE(format_marked(small, sizeof small, "Slot %d", 4));
    EXPECT_STREQ(small, "Slot 4");
}
