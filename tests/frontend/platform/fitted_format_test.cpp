// The fitted formatter takes a message too long for its buffer apart, one
// conversion at a time, to shorten the names in it: every conversion it takes
// must then come out exactly as printf writes it, and where two names are as
// long as each other the same one gives way every time.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "frontend/platform/text.h"

namespace {

bool starts_with(const std::string& t, const std::string& s) { return t.rfind(s, 0) == 0; }
bool ends_with(const std::string& t, const std::string& s) {
    return t.size() >= s.size() && t.compare(t.size() - s.size(), s.size(), s) == 0;
}

// A name far longer than the buffer: the message is taken apart and the name
// shortened, so what follows it is each conversion as the formatter wrote it.
const std::string long_name(300, 'N');

struct conversion_case {
    const char* format;                              // the conversion, as written
    std::function<std::string()> printf_gives;       // snprintf of it alone
    std::function<std::string()> fitted_after_name;  // format_fitted of "%s <it>" behind the long name
};

// One row: the same conversion and arguments through snprintf and, behind a
// name that must be shortened, through format_fitted (both format texts are
// literals, so the compiler checks every argument against them).
#define CONVERSION(spec, ...)                                                                 \
    conversion_case {                                                                         \
        spec,                                                                                 \
            [] {                                                                              \
                char b[160];                                                                  \
                std::snprintf(b, sizeof b, spec, __VA_ARGS__);                                \
                return std::string(b);                                                        \
            },                                                                                \
            [] {                                                                              \
                char b[160];                                                                  \
                format_fitted(b, sizeof b, "%s <" spec ">", long_name.c_str(), __VA_ARGS__); \
                return std::string(b);                                                        \
            }                                                                                 \
    }

// The narrowing rows give an int where the conversion names a shorter type:
// that printf narrows it is what they hold, so clang's check of the argument's
// type is off for them alone.
#if defined(__clang__)
#define NARROWED_ROWS_BEGIN _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wformat\"")
#define NARROWED_ROWS_END _Pragma("clang diagnostic pop")
#else
#define NARROWED_ROWS_BEGIN
#define NARROWED_ROWS_END
#endif

const conversion_case conversion_cases[] = {
    CONVERSION("%d", -7),
    CONVERSION("%d", INT_MIN),
    CONVERSION("%i", 42),
    CONVERSION("%+d", 5),
    CONVERSION("% d", 5),
    CONVERSION("%-6d|", 5),
    CONVERSION("%06d", -5),
    CONVERSION("%'d", 1234567),
    CONVERSION("%.0d", 0),
NARROWED_ROWS_BEGIN
    CONVERSION("%hd", 70000),
    CONVERSION("%hhd", 300),
NARROWED_ROWS_END
    CONVERSION("%ld", LONG_MIN),
    CONVERSION("%lld", LLONG_MIN),
    CONVERSION("%jd", INTMAX_MIN),
    CONVERSION("%zd", ssize_t(-3)),
    CONVERSION("%td", ptrdiff_t(-9)),
    CONVERSION("%u", UINT_MAX),
NARROWED_ROWS_BEGIN
    CONVERSION("%hu", 70000u),
    CONVERSION("%hhu", 300u),
NARROWED_ROWS_END
    CONVERSION("%lu", ULONG_MAX),
    CONVERSION("%llu", ULLONG_MAX),
    CONVERSION("%ju", UINTMAX_MAX),
    CONVERSION("%zu", SIZE_MAX),
    CONVERSION("%o", 8u),
    CONVERSION("%#o", 8u),
    CONVERSION("%x", 0xBEEFu),
    CONVERSION("%#x", 0xBEEFu),
    CONVERSION("%08X", 0xBEEFu),
    CONVERSION("%lx", 0xDEADBEEFul),
    CONVERSION("%llX", 0x0123456789ABCDEFull),
    CONVERSION("%zx", size_t(255)),
    CONVERSION("%c", 'x'),
    CONVERSION("%3c", 'x'),
    CONVERSION("%-3c|", 'x'),
    CONVERSION("%s", "abc"),
    CONVERSION("%8s", "abc"),
    CONVERSION("%-8s|", "abc"),
    CONVERSION("%.2s", "abcdef"),
    CONVERSION("%.0s|", "abcdef"),
    CONVERSION("%.s|", "abcdef"),
    CONVERSION("%6.2s", "abcdef"),
    CONVERSION("%.*s|", 0, "abcdef"),
    CONVERSION("%.*s|", 3, "abcdef"),
    CONVERSION("%.*s|", -1, "abcdef"),
    CONVERSION("%*s|", 6, "ab"),
    CONVERSION("%*s|", -6, "ab"),
    CONVERSION("%*.*s|", 5, 0, "ab"),
    CONVERSION("%*d|", 6, 9),
    CONVERSION("%-*d|", 6, 9),
    CONVERSION("%.*d|", 0, 0),
    CONVERSION("%.*d", 4, 7),
    CONVERSION("%p", static_cast<void*>(nullptr)),
    CONVERSION("%p", reinterpret_cast<void*>(uintptr_t(0x1234))),
    CONVERSION("%f", 3.14159),
    CONVERSION("%5.2f", 3.14159),
    CONVERSION("%.0f", 2.5),
    CONVERSION("%#.0f", 2.0),
    CONVERSION("%F", HUGE_VAL),
    CONVERSION("%e", 1234.5),
    CONVERSION("%+.3E", -1234.5),
    CONVERSION("%g", 0.0001234),
    CONVERSION("%G", 1e-10),
    CONVERSION("%#g", 1.0),
    CONVERSION("%a", 1.0),
    CONVERSION("%A", -0.5),
    CONVERSION("%lf", 2.25),
    CONVERSION("%*.*f|", 9, 3, 3.14159),
    CONVERSION("%Lf", 1.5L),
    CONVERSION("%.3Le", 12345.678L),
    CONVERSION("%Lg", 0.1L),
    CONVERSION("%La", 1.0L),
    CONVERSION("%d%%%d", 1, 2),
};

#undef CONVERSION
#undef NARROWED_ROWS_BEGIN
#undef NARROWED_ROWS_END

class fitted_conversion : public ::testing::TestWithParam<conversion_case> {};

TEST_P(fitted_conversion, comes_out_as_printf_writes_it_beside_a_shortened_name) {
    const conversion_case& c = GetParam();
    const std::string want = " <" + c.printf_gives() + ">";
    const std::string got = c.fitted_after_name();
    EXPECT_TRUE(ends_with(got, want)) << c.format << ": printf gives \"" << c.printf_gives() << "\", fitted \"" << got
                                      << "\"";
    // The name was what gave way (shortened in its middle), not the words after it.
    EXPECT_TRUE(starts_with(got, "NNN")) << c.format << ": " << got;
    EXPECT_NE(got.find("..."), std::string::npos) << c.format << ": " << got;
    EXPECT_EQ(got.find(text_cut_mark), std::string::npos) << c.format << ": " << got;
    EXPECT_LE(got.size(), 159u) << c.format;
}

INSTANTIATE_TEST_SUITE_P(conversions, fitted_conversion, ::testing::ValuesIn(conversion_cases),
                         [](const ::testing::TestParamInfo<conversion_case>& i) {
                             // The conversion spelt out, numbered (one may come twice).
                             std::string name = std::to_string(i.index) + "_";
                             for (const char* c = i.param.format; *c; c++) {
                                 if ((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))
                                     name += *c;
                                 else if (*c == '-') name += "minus";
                                 else if (*c == '+') name += "plus";
                                 else if (*c == ' ') name += "space";
                                 else if (*c == '#') name += "hash";
                                 else if (*c == '.') name += "dot";
                                 else if (*c == '*') name += "star";
                                 else if (*c == '\'') name += "quote";
                                 else if (*c == '%' && c != i.param.format) name += "_";
                             }
                             return name;
                         });

// Two names of one length, and the message too long by less than either can
// give: the first in the text gives way, the second stays whole; too long by
// more than the first can give, the first stops at its floor and the second
// gives the rest. The same whatever the letters (no name is preferred for
// what it holds).
TEST(fitted_names, of_two_names_as_long_the_first_gives_way) {
    struct row {
        std::string first, second;
        size_t buffer;
        bool second_whole;
    } rows[] = {
        {std::string(60, 'a'), std::string(60, 'b'), 120, true},
        {std::string(60, 'b'), std::string(60, 'a'), 120, true},
        {"first-" + std::string(54, 'x'), "other-" + std::string(54, 'x'), 120, true},
        {std::string(60, 'a'), std::string(60, 'b'), 80, false},
    };
    for (const row& r : rows) {
        ASSERT_EQ(r.first.size(), r.second.size());
        char buf[160];
        ASSERT_LE(r.buffer, sizeof buf);
        EXPECT_FALSE(format_fitted(buf, r.buffer, "Cannot copy %s to %s.", r.first.c_str(), r.second.c_str()));
        const std::string t = buf;
        EXPECT_EQ(t.size(), r.buffer - 1) << t << ": shortened only as far as the buffer needs";
        EXPECT_TRUE(starts_with(t, "Cannot copy " + r.first.substr(0, 4))) << t;
        EXPECT_TRUE(ends_with(t, ".")) << t;
        const size_t to = t.find(" to ");
        ASSERT_NE(to, std::string::npos) << t;
        const std::string shown_first = t.substr(std::string("Cannot copy ").size(), to - 12);
        const std::string shown_second = t.substr(to + 4, t.size() - 1 - (to + 4));
        EXPECT_NE(shown_first.find("..."), std::string::npos) << t << ": the first gives way";
        if (r.second_whole) {
            EXPECT_EQ(shown_second, r.second) << t << ": the second stays whole";
        } else {
            EXPECT_EQ(shown_first.size(), fitted_argument_min) << t << ": the first down to its floor";
            EXPECT_NE(shown_second.find("..."), std::string::npos) << t << ": then the second";
            EXPECT_GT(shown_second.size(), fitted_argument_min) << t;
        }
    }
}

// A message whose names must all give way as far as they may: each is kept
// to 16 bytes (its first 4, "...", its last 9), never fewer; with room for no
// more than that, the message is exactly its words and the names so kept.
TEST(fitted_names, every_name_gives_way_down_to_sixteen_bytes_and_no_further) {
    const std::string first(60, 'a'), second = "b" + std::string(58, 'c') + "d";
    char buf[100];
    EXPECT_FALSE(format_fitted(buf, 12 + 16 + 4 + 16 + 1 + 1, "Cannot copy %s to %s.", first.c_str(), second.c_str()));
    EXPECT_STREQ(buf, "Cannot copy aaaa...aaaaaaaaa to bccc...ccccccccd.");
    // Three names, and a buffer that cannot hold even them so kept: each at its
    // least, and what still does not fit cut with the mark.
    EXPECT_FALSE(format_fitted(buf, 60, "%s, %s and %s are gone", first.c_str(), second.c_str(), first.c_str()));
    EXPECT_EQ(std::string(buf), "aaaa...aaaaaaaaa, bccc...ccccccccd and aaaa...aaaa... (cut)") << buf;
}

// A precision of 0 from the arguments is a precision, as printf takes it:
// the string gives nothing, and the name beside it is shortened as ever; a
// negative one is none at all.
TEST(fitted_names, a_precision_of_0_from_the_arguments_gives_nothing_of_its_string) {
    char buf[100];
    const std::string name(200, 'n');
    EXPECT_FALSE(format_fitted(buf, sizeof buf, "Opened %s [%.*s] [%.*s]", name.c_str(), 0, "hidden", -1, "all"));
    const std::string t = buf;
    EXPECT_TRUE(ends_with(t, " [] [all]")) << t;
    EXPECT_EQ(t.find("hidden"), std::string::npos) << t;
    EXPECT_EQ(t.size(), sizeof buf - 1) << t;
    // A text that fits is snprintf's from the start.
    EXPECT_TRUE(format_fitted(buf, sizeof buf, "[%.*s]", 0, "hidden"));
    EXPECT_STREQ(buf, "[]");
}

}  // namespace
