/*
 * Holds the JSON reader to its contract: reading a string or a number, skipping a whole value,
 * keeping an error and finding a line number. The tests put a cursor on a piece of text, make one
 * call and check the result, where pos stopped and, on failure, the message. Where pos stops
 * matters as much as the value, since the next read goes on from there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/config/json_reader.h"

namespace {

// The cursor points into s itself (the number test subtracts s.data() from pos), so s must outlive
// it and stay unchanged.
json_cursor cursor(const std::string& s) { return json_begin(s.data(), s.size()); }

TEST(JsonReadString, DecodesEscapes) {
    struct row { const char* text; const char* want; };
    const row rows[] = {
        {R"("plain")", "plain"},
        {R"("a\nb\tc\rd")", "a\nb\tc\rd"},
        {R"("q\"x\\y\/z")", "q\"x\\y/z"},
        {R"("\u0041\u00e9")", "A?"},
        {R"("\u41")", "A"},         // fewer than four digits end at the quote
        {R"("\u00zz")", "?zz"},     // \u00 is 0: not a character
        {R"("\q")", "q"},
        {R"("")", ""},
    };
    for (const row& r : rows) {
        std::string s = r.text;
        json_cursor c = cursor(s);
        char buf[32];
        ASSERT_TRUE(json_read_string(&c, buf, sizeof buf)) << r.text << ": " << c.message;
        EXPECT_STREQ(buf, r.want) << r.text;
        EXPECT_EQ(c.pos, c.end) << r.text;
    }
}

// The size limits what is stored, not what is read: four bytes hold "abc" and the terminator, yet
// pos ends after the closing quote. A null buffer of size 0 passes over a string.
TEST(JsonReadString, CutsToTheBufferButReadsToTheEnd) {
    std::string s = R"("abcdefgh" rest)";
    json_cursor c = cursor(s);
    char buf[4];
    ASSERT_TRUE(json_read_string(&c, buf, sizeof buf));
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(std::string(c.pos), " rest");
    c = cursor(s);
    ASSERT_TRUE(json_read_string(&c, nullptr, 0));
    EXPECT_EQ(std::string(c.pos), " rest");
}

TEST(JsonReadString, RejectsWhatIsNotAWholeString) {
    struct row { const char* text; const char* message; };
    const row rows[] = {
        {"abc", "expected a string"},
        {R"("abc)", "unterminated string"},
        {R"("abc\)", "unterminated string"},
        {R"("\u12)", "unterminated string"},
        {"", "expected a string"},
    };
    for (const row& r : rows) {
        std::string s = r.text;
        json_cursor c = cursor(s);
        char buf[16];
        EXPECT_FALSE(json_read_string(&c, buf, sizeof buf)) << r.text;
        EXPECT_TRUE(c.error);
        EXPECT_STREQ(c.message, r.message) << r.text;
        // An escape cut off by the end must not carry pos beyond it.
        EXPECT_LE(c.pos, c.end);
    }
}

TEST(JsonReadString, StopsAtTheEndOfTheGivenLength) {
    // The text goes on past the length: the reader must not look there.
    const char text[] = "\"ab\\u00\"";
    // The second 0 and the closing quote lie beyond the six characters. A reader that went on to
    // them would find a complete string and succeed.
    json_cursor c = json_begin(text, 6);  // "ab\u0
    EXPECT_FALSE(json_read_string(&c, nullptr, 0));
    EXPECT_STREQ(c.message, "unterminated string");
}

// The column used counts the characters taken, the rest being left for the caller: in "3e" no
// digit follows the e, so the number is 3 and one character is used. The forms "+4", ".5" and "7."
// pass although strict JSON forbids them.
TEST(JsonReadNumber, AcceptsDecimalForms) {
    struct row { const char* text; double want; size_t used; };
    const row rows[] = {
        {"0", 0, 1}, {"-12", -12, 3}, {"1.5", 1.5, 3}, {"2e3", 2000, 3}, {"1E-2,", 0.01, 4},
        {"+4", 4, 2}, {".5", 0.5, 2}, {"7.", 7, 2}, {"3e", 3, 1}, {"1.25}", 1.25, 4},
    };
    for (const row& r : rows) {
        std::string s = r.text;
        json_cursor c = cursor(s);
        double v = -1;
        ASSERT_TRUE(json_read_number(&c, &v)) << r.text << ": " << c.message;
        EXPECT_DOUBLE_EQ(v, r.want) << r.text;
        EXPECT_EQ(size_t(c.pos - s.data()), r.used) << r.text;
    }
}

// Hex is refused outright, not read as 0 with "x10" left over.
TEST(JsonReadNumber, RefusesNanInfinityHexAndOverflow) {
    const char* rows[] = {"nan", "NaN", "inf", "-Infinity", "0x10", "0X1p3", "1e999", "-", ".",
                          "", "x", "-e5", "long"};
    for (const char* r : rows) {
        // The row "long" stands for 500 nines, more than a double can hold.
        std::string s = std::strcmp(r, "long") == 0 ? std::string(500, '9') : std::string(r);
        json_cursor c = cursor(s);
        double v = 0;
        EXPECT_FALSE(json_read_number(&c, &v)) << r;
        EXPECT_STREQ(c.message, "expected a number") << r;
    }
}

TEST(JsonSkipValue, SkipsEveryKindOfValue) {
    const char* rows[] = {
        "1", "-2.5e3", R"("s\"tr")", "true", "false", "null", "{}", "[]", "[ ]", "{ }",
        R"({"a": [1, {"b": null}, "x"], "c": {}})", "[[[]], [], [1,2,3]]",
    };
    for (const char* r : rows) {
        // The added " ," must remain unread, which shows that the skip stops right behind the
        // value.
        std::string s = std::string(r) + " ,";
        json_cursor c = cursor(s);
        ASSERT_TRUE(json_skip_value(&c, 0)) << r << ": " << c.message;
        EXPECT_EQ(std::string(c.pos), " ,") << r;
    }
}

// Text that begins no other kind of value is reported as a bad number, hence the message for "tru"
// and "[1,]". After a comma in an object a key must follow, so "{"a": 1,}" lacks a string.
TEST(JsonSkipValue, RejectsBrokenValues) {
    struct row { const char* text; const char* message; };
    const row rows[] = {
        {"", "unexpected end"},
        {"   ", "unexpected end"},
        {"[1 2]", "expected ',' or a closing bracket"},
        {R"({"a" 1})", "expected ':'"},
        {R"({"a": 1,})", "expected a string"},
        {"[1,]", "expected a number"},
        {"{1: 2}", "expected a string"},
        {"[1, 2", "expected ',' or a closing bracket"},
        {"tru", "expected a number"},
        {"[", "unexpected end"},
    };
    for (const row& r : rows) {
        std::string s = r.text;
        json_cursor c = cursor(s);
        EXPECT_FALSE(json_skip_value(&c, 0)) << r.text;
        EXPECT_STREQ(c.message, r.message) << r.text;
    }
}

TEST(JsonSkipValue, NestsAtMost32Levels) {
    for (int depth : {1, 31, 32, 33, 100000}) {
        std::string s = std::string(depth, '[') + "1" + std::string(depth, ']');
        json_cursor c = cursor(s);
        bool ok = json_skip_value(&c, 0);
        EXPECT_EQ(ok, depth <= 32) << depth;
        if (!ok) {
            EXPECT_STREQ(c.message, "nesting too deep");
        }
    }
    // The limit counts from the starting depth.
    std::string s = "[[1]]";
    // Starting at 31, the outer bracket is level 32 and still fits; the inner one would be level
    // 33.
    json_cursor c = cursor(s);
    EXPECT_FALSE(json_skip_value(&c, 31));
}

// The first error sticks through a later json_fail and a later read, so the message names the
// cause and not what followed from it.
TEST(JsonCursor, KeepsTheFirstError) {
    std::string s = "x";
    json_cursor c = cursor(s);
    EXPECT_FALSE(json_read_string(&c, nullptr, 0));
    EXPECT_FALSE(json_fail(&c, "later"));
    EXPECT_STREQ(c.message, "expected a string");
    double v;
    EXPECT_FALSE(json_read_number(&c, &v));
    EXPECT_STREQ(c.message, "expected a string");
}

TEST(JsonLineOf, CountsLineFeeds) {
    const char text[] = "a\nb\n\nc";
    EXPECT_EQ(json_line_of(text, text), 1);
    EXPECT_EQ(json_line_of(text, text + 2), 2);
    EXPECT_EQ(json_line_of(text, text + 5), 4);
}

}  // namespace
