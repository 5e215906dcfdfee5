// The UTF-8 decoder at every edge of its lead bytes: each lead range takes its
// own number of continuation bytes and its own payload bits (overlong forms
// decode by their bits, as the rule says), so the first and last lead of each
// range and a lead whose high payload bit is set are tried.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/ui/font.h"

namespace {

std::vector<int> glyphs_of(const char* text) {
    std::vector<int> out;
    for (int g; (g = utf8_next_glyph(&text)) >= 0;) out.push_back(g);
    return out;
}

TEST(utf8_leads, each_lead_range_takes_its_bytes_and_payload_bits) {
    // Glyph indexes: 32-126 at cp - 32, 160-255 at cp - 65, else "?" (31).
    const int Q = glyph_replacement, A = 'A' - 32, space = 0, e_acute = 0xE9 - 65;
    struct row {
        const char* what;
        const char* text;
        std::vector<int> glyphs;
    };
    const row rows[] = {
        {"0x7F, the last single byte", "\x7F", {Q}},
        {"0x80, the first stray continuation", "\x80", {Q}},
        {"0xBF, the last stray continuation", "\xBF", {Q}},
        {"0xC0 0x80: code point 0", "\xC0\x80", {Q}},
        {"0xC1 0xA0: overlong 0x60", "\xC1\xA0", {0x60 - 32}},
        {"0xC2 0xA0: U+00A0, the first Latin-1 glyph", "\xC2\xA0", {95}},
        {"0xC2 0x9F: U+009F, a control character", "\xC2\x9F", {Q}},
        {"0xC3 0xBF: U+00FF, the last glyph", "\xC3\xBF", {190}},
        {"0xD0 0xA0: U+0420, the lead's fifth payload bit set", "\xD0\xA0", {Q}},
        {"0xD1 0x81: U+0441", "\xD1\x81", {Q}},
        {"0xDF 0xBF: U+07FF, the last two-byte lead", "\xDF\xBF", {Q}},
        {"0xE0 0xA0 0x80: U+0800, the first three-byte lead", "\xE0\xA0\x80", {Q}},
        {"0xE0 0x83 0xA9: overlong U+00E9", "\xE0\x83\xA9", {e_acute}},
        {"0xE0 0x83 0xA9 then A", "\xE0\x83\xA9" "A", {e_acute, A}},
        {"0xEF 0xBF 0xBF: U+FFFF, the last three-byte lead", "\xEF\xBF\xBF", {Q}},
        {"0xF0 0x80 0x83 0xA9: overlong U+00E9, the first four-byte lead", "\xF0\x80\x83\xA9", {e_acute}},
        {"0xF7 0xBF 0xBF 0xBF", "\xF7\xBF\xBF\xBF", {Q}},
        {"0xF8 takes three continuations and its low three bits", "\xF8\x80\x83\xA9", {e_acute}},
        {"0xFF 0x80 0x80 0x80", "\xFF\x80\x80\x80", {Q}},
        {"0xC2 cut by a space", "\xC2 ", {Q, space}},
        {"0xE0 cut after one continuation", "\xE0\xA0" "A", {Q, A}},
        {"0xF0 cut after two continuations", "\xF0\x80\x83" "A", {Q, A}},
        {"0xF8 cut by the end", "\xF8\x80\x83", {Q}},
    };
    for (const row& r : rows) EXPECT_EQ(glyphs_of(r.text), r.glyphs) << r.what;
}

}  // namespace
