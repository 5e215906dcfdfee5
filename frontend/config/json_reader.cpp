/*
 * Reads JSON straight from a text in memory, moving one cursor forward and building no tree. The
 * caller decides what comes next and calls the matching read, or skips a value it does not want. A
 * failed read records its message and place in the cursor and returns false; the reads check that
 * flag first, so a chain of calls stops at the first error. The text need not end in a NUL, so
 * each look at a character is checked against the end.
 */
#include "frontend/config/json_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int max_nesting = 32;

bool at_end(const json_cursor* c) { return c->pos >= c->end; }

// The length is compared first, so memcmp stays inside the text. Only a prefix is matched: what
// follows the word is left for the caller's next read to refuse.
bool starts_with(const json_cursor* c, const char* word) {
    size_t n = std::strlen(word);
    return size_t(c->end - c->pos) >= n && std::memcmp(c->pos, word, n) == 0;
}

int hex_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
}  // namespace

json_cursor json_begin(const char* text, size_t length) {
    json_cursor c{};
    c.pos = text;
    c.end = text + length;
    c.error_pos = text;
    return c;
}

// The constant false lets a caller fail and return in one statement. The place is the cursor's at
// this moment, so a read that wants to point at a value's start must fail before it moves.
bool json_fail(json_cursor* c, const char* message) {
    if (!c->error) {
        c->error = true;
        std::snprintf(c->message, sizeof c->message, "%s", message);
        c->error_pos = c->pos;
    }
    return false;
}

void json_skip_space(json_cursor* c) {
    while (!at_end(c) && (*c->pos == ' ' || *c->pos == '\t' || *c->pos == '\r' || *c->pos == '\n'))
        c->pos++;
}

bool json_accept(json_cursor* c, char ch) {
    if (c->error || at_end(c) || *c->pos != ch) return false;
    c->pos++;
    return true;
}

bool json_read_string(json_cursor* c, char* buffer, size_t capacity) {
    if (c->error) return false;
    if (buffer && capacity > 0) buffer[0] = '\0';
    if (!json_accept(c, '"')) return json_fail(c, "expected a string");
    size_t len = 0;
    auto put = [&](char ch) {
        // One byte stays reserved for the NUL: a capacity of 4 keeps three characters, and the
        // rest are consumed but dropped.
        if (buffer && len + 1 < capacity) buffer[len++] = ch;
    };
    while (!at_end(c)) {
        char ch = *c->pos++;
        if (ch == '"') {
            if (buffer && capacity > 0) buffer[len] = '\0';
            return true;
        }
        if (ch != '\\') {
            put(ch);
            continue;
        }
        // A backslash as the last character has nothing to escape, so the string counts as
        // unterminated.
        if (at_end(c)) break;
        char e = *c->pos++;
        switch (e) {
        case 'n': put('\n'); break;
        case 't': put('\t'); break;
        case 'r': put('\r'); break;
        case 'u': {
            // Up to four hex digits; the escape ends early at anything else
            // or at the end of the text, so it never eats the closing quote.
            unsigned v = 0;
            for (int i = 0; i < 4 && !at_end(c) && hex_value(*c->pos) >= 0; i++)
                v = v * 16 + unsigned(hex_value(*c->pos++));
            put(v > 0 && v < 128 ? char(v) : '?');
            break;
        }
        default: put(e); break;
        }
    }
    if (buffer && capacity > 0) buffer[len] = '\0';
    return json_fail(c, "unterminated string");
}

bool json_read_number(json_cursor* c, double* out) {
    if (c->error) return false;
    const char* p = c->pos;
    const char* e = c->end;
    if (p < e && (*p == '-' || *p == '+')) p++;
    const char* digits = p;
    while (p < e && is_digit(*p)) p++;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass and a lone "."
    // fails.
    size_t mantissa = size_t(p - digits);
    if (p < e && *p == '.') {
        p++;
        const char* frac = p;
        while (p < e && is_digit(*p)) p++;
        mantissa += size_t(p - frac);
    }
    if (mantissa == 0) return json_fail(c, "expected a number");
    if (p < e && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < e && (*q == '-' || *q == '+')) q++;
        const char* exp = q;
        while (q < e && is_digit(*q)) q++;
        if (q > exp) p = q;  // an "e" without digits is not part of the number
    }
    // strtod needs a terminated text of its own; the checked form above
    // keeps "nan", "inf" and "0x" forms out.
    char text[400];
    size_t n = size_t(p - c->pos);
    // A number of 400 characters or more is refused rather than cut, as a cut would change its
    // value.
    if (n >= sizeof text) return json_fail(c, "expected a number");
    std::memcpy(text, c->pos, n);
    text[n] = '\0';
    double v = std::strtod(text, nullptr);
    // A form such as "1e999" passes the scan but overflows to infinity here.
    if (!std::isfinite(v)) return json_fail(c, "expected a number");
    // For "0x10" the scan stops after the 0; without this check it would read as zero.
    if (p < e && (*p == 'x' || *p == 'X')) return json_fail(c, "expected a number");
    // The cursor moves only on success, so an error points at the number's start.
    c->pos = p;
    *out = v;
    return true;
}

bool json_read_bool_or_null(json_cursor* c, int* out) {
    if (c->error) return false;
    struct word { const char* text; int value; };
    static const word words[] = {{"true", 1}, {"false", 0}, {"null", -1}};
    for (const word& w : words)
        if (starts_with(c, w.text)) {
            c->pos += std::strlen(w.text);
            *out = w.value;
            return true;
        }
    return json_fail(c, "expected true or false");
}

bool json_skip_value(json_cursor* c, int depth) {
    if (c->error) return false;
    json_skip_space(c);
    if (at_end(c)) return json_fail(c, "unexpected end");
    char ch = *c->pos;
    if (ch == '"') return json_read_string(c, nullptr, 0);
    if (ch == '{' || ch == '[') {
        char close = ch == '{' ? '}' : ']';
        // Bounds the recursion: from depth 0, 32 nested containers pass and the 33rd fails.
        if (depth >= max_nesting) return json_fail(c, "nesting too deep");
        c->pos++;
        json_skip_space(c);
        // An empty container is accepted only here. After a comma the loop demands another item,
        // so "[1,]" fails.
        if (json_accept(c, close)) return true;
        for (;;) {
            if (ch == '{') {
                json_skip_space(c);
                if (!json_read_string(c, nullptr, 0)) return false;
                json_skip_space(c);
                if (!json_accept(c, ':')) return json_fail(c, "expected ':'");
            }
            if (!json_skip_value(c, depth + 1)) return false;
            json_skip_space(c);
            if (json_accept(c, ',')) continue;
            if (json_accept(c, close)) return true;
            return json_fail(c, "expected ',' or a closing bracket");
        }
    }
    static const char* const words[] = {"true", "false", "null"};
    for (const char* w : words)
        if (starts_with(c, w)) {
            c->pos += std::strlen(w);
            return true;
        }
    double ignored;
    return json_read_number(c, &ignored);
}

// The position must lie in the same text, which is scanned from its start; that is cheap enough
// for an error message.
int json_line_of(const char* text, const char* position) {
    int line = 1;
    for (const char* p = text; p < position; p++)
        if (*p == '\n') line++;
    return line;
}
