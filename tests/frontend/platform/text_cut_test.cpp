// A text cut to fit its buffer ends with a mark that says so, is never cut
// inside a character, and a text that fits is left whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/platform/text.h"
#include "tests/frontend/support/whole_utf8.h"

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

namespace {

bool starts_with(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
bool ends_with(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

// A message too long for its buffer keeps its own words: the names in it
// (its "%s" arguments) are shortened in their middle, the longest first.
TEST(TextCut, AMessageTooLongKeepsItsWordsAndShortensTheNameInside) {
    const std::string name = "ZZ" + std::string(196, 'Z') + "Q2";  // 200 bytes
    char buf[160];
    EXPECT_FALSE(format_fitted(buf, sizeof buf, "Audio device '%s' unavailable; using the default", name.c_str()));
    std::string t = buf;
    EXPECT_EQ(t.size(), 159u) << t << ": the name is shortened only as far as the buffer needs";
    EXPECT_TRUE(starts_with(t, "Audio device 'ZZ")) << t;
    EXPECT_TRUE(ends_with(t, "Q2' unavailable; using the default")) << t;
    EXPECT_NE(t.find("..."), std::string::npos) << t;
    EXPECT_EQ(t.find(text_cut_mark), std::string::npos) << t;

    // Two names: the longer gives way first, the other stays whole while that is enough.
    const std::string a(100, 'a'), b = "b-" + std::string(28, 'b');
    char small[80];
    EXPECT_FALSE(format_fitted(small, sizeof small, "Cannot copy %s to %s.", a.c_str(), b.c_str()));
    t = small;
    EXPECT_EQ(t.size(), 79u) << t;
    EXPECT_TRUE(ends_with(t, " to " + b + ".")) << t;
    EXPECT_TRUE(starts_with(t, "Cannot copy aaa")) << t;
    // The same with the longer name second.
    EXPECT_FALSE(format_fitted(small, sizeof small, "Cannot copy %s to %s.", b.c_str(), a.c_str()));
    t = small;
    EXPECT_EQ(t.size(), 79u) << t;
    EXPECT_TRUE(starts_with(t, "Cannot copy " + b + " to aaa")) << t;
    EXPECT_TRUE(ends_with(t, "aaa.")) << t;
    // Not enough alone: both are shortened, neither below the floor.
    char tiny[60];
    const std::string c(300, 'c'), d(300, 'd');
    EXPECT_FALSE(format_fitted(tiny, sizeof tiny, "Cannot copy %s to %s.", c.c_str(), d.c_str()));
    t = tiny;
    EXPECT_TRUE(starts_with(t, "Cannot copy c")) << t;
    EXPECT_TRUE(ends_with(t, "d.")) << t;
    EXPECT_NE(t.find("c to d"), std::string::npos) << t;
    EXPECT_LE(t.size(), 59u) << t;
    EXPECT_GE(t.find(" to "), std::string("Cannot copy ").size() + fitted_argument_min) << t;

    // The other conversions come out as printf writes them, beside a shortened name.
    char expect[160];
    std::snprintf(expect, sizeof expect, "[%d|%5.2f|%08X|%zu|%llu|%c|%%|%-4d|%+.3e|%*d|%.*s|%p]", -7, 3.14159, 0xBEEFu,
                  size_t(42), 123456789012ull, 'x', 5, 1234.5, 6, 9, 3, "abcdef", static_cast<void*>(buf));
    char got[160];
    EXPECT_FALSE(format_fitted(got, sizeof got, "%s [%d|%5.2f|%08X|%zu|%llu|%c|%%|%-4d|%+.3e|%*d|%.*s|%p]", name.c_str(),
                               -7, 3.14159, 0xBEEFu, size_t(42), 123456789012ull, 'x', 5, 1234.5, 6, 9, 3, "abcdef",
                               static_cast<void*>(buf)));
    t = got;
    EXPECT_TRUE(ends_with(t, std::string(" ") + expect)) << t;
    EXPECT_TRUE(starts_with(t, "ZZ")) << t;

    // A name of two-byte characters is never cut inside one.
    std::string accents;
    while (accents.size() < 240) accents += "\xC3\xA9";
    EXPECT_FALSE(format_fitted(buf, sizeof buf, "ROM ready: %s", accents.c_str()));
    t = buf;
    EXPECT_TRUE(whole_utf8(t)) << t;
    EXPECT_TRUE(starts_with(t, "ROM ready: \xC3\xA9")) << t;
    EXPECT_TRUE(ends_with(t, "\xC3\xA9")) << t;
    EXPECT_LE(t.size(), 159u);
}

// Where shortening the names cannot help, the text is cut at its end with the
// mark, as format_marked cuts it; a text that fits is left as it is.
TEST(TextCut, AMessageOfNoNamesOrOnlyNamesIsCutWithTheMark) {
    const std::string words(300, 'w'), name(300, 'n');
    char fitted[100], marked[100];
    // Arguments alone: no words of its own to keep.
    EXPECT_FALSE(format_fitted(fitted, sizeof fitted, "%s", name.c_str()));
    format_marked(marked, sizeof marked, "%s", name.c_str());
    EXPECT_STREQ(fitted, marked);
    EXPECT_FALSE(format_fitted(fitted, sizeof fitted, "%s%s", name.c_str(), name.c_str()));
    format_marked(marked, sizeof marked, "%s%s", name.c_str(), name.c_str());
    EXPECT_STREQ(fitted, marked);
    // Its own words too long even with the name at its floor: the mark ends it.
    EXPECT_FALSE(format_fitted(fitted, sizeof fitted, ("%s " + words).c_str(), name.c_str()));
    const std::string t = fitted;
    EXPECT_TRUE(ends_with(t, text_cut_mark)) << t;
    EXPECT_EQ(t.find(std::string(fitted_argument_min + 1, 'n')), std::string::npos) << t << ": the name at its floor";
    // A wide string is not taken apart: the whole text is cut as ever.
    EXPECT_FALSE(format_fitted(fitted, sizeof fitted, "device %ls: %s", L"w", name.c_str()));
    format_marked(marked, sizeof marked, "device %ls: %s", L"w", name.c_str());
    EXPECT_STREQ(fitted, marked);
    // Fits: as snprintf writes it.
    EXPECT_TRUE(format_fitted(fitted, sizeof fitted, "Slot %d is empty (%s)", 4, "x"));
    EXPECT_STREQ(fitted, "Slot 4 is empty (x)");
}
