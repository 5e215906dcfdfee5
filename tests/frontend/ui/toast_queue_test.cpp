// The order in which toasts reach the screen. A notice that must be seen
// (posted "after") waits behind the toast shown and every one already
// waiting, also when the one shown has just ended and no frame has yet
// brought on the next; each one brought on is shown its full two seconds from
// the frame that shows it; a toast of the user's doing comes at once, and the
// kept notice it came over (one of the start, one the queue brought on, the
// data folder's) is shown again right after it, unless its two seconds were
// over. The two seconds stand in: a toast shown stays shown until a step ends
// it, whatever the host's pace.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "frontend/ui/toast.h"

namespace {

// One step of a case: post after ('a'), post at once ('p'), post first ('f'),
// the start's turn on ('t') or off ('o'), end the toast shown ('e'), or a
// frame ('n'), which brings on the next one waiting.
struct step {
    char what;
    const char* text;
};

struct queue_case {
    const char* name;
    std::vector<step> steps;
    std::vector<std::string> seen;  // every toast shown, in order, until none is left
};

// As many texts as the queue has room for behind the one shown, and two more
// (in the start's turn or after it): each of those with room is shown in the
// order they came, and the last is left to the log.
queue_case full_queue(bool in_turn) {
    const int room = toast_state::max_waiting;
    queue_case c{in_turn ? "a full queue during the start leaves the rest to the log"
                         : "a full queue leaves the rest to the log",
                 {},
                 {}};
    if (in_turn) c.steps.push_back({'t', ""});
    static std::vector<std::string> texts;
    if (texts.empty())
        for (int i = 0; i < room + 2; i++) texts.push_back("notice " + std::to_string(i));
    for (int i = 0; i < room + 2; i++) c.steps.push_back({'a', texts[size_t(i)].c_str()});
    if (in_turn) c.steps.push_back({'o', ""});
    c.seen.assign(texts.begin(), texts.begin() + room + 1);
    return c;
}

// A full queue behind a kept notice, then the user's toast over it: the kept
// one is seen again right after it, and the last of the queue gives way.
queue_case full_queue_covered() {
    const int room = toast_state::max_waiting;
    queue_case c{"the user's toast over a full queue: the kept notice after it, the last one given up", {}, {}};
    static std::vector<std::string> texts;
    if (texts.empty())
        for (int i = 0; i <= room; i++) texts.push_back("notice " + std::to_string(i));
    for (int i = 0; i <= room; i++) c.steps.push_back({'a', texts[size_t(i)].c_str()});
    c.steps.push_back({'p', "K"});
    c.seen = {texts[0], "K"};
    c.seen.insert(c.seen.end(), texts.begin(), texts.begin() + room);
    return c;
}

const queue_case queue_cases[] = {
    {"one after another, each in its turn", {{'a', "A"}, {'a', "B"}, {'a', "C"}}, {"A", "B", "C"}},
    {"posted between two frames, behind those already waiting",
     {{'a', "A"}, {'a', "B"}, {'e', ""}, {'a', "C"}, {'n', ""}},
     {"A", "B", "C"}},
    {"posted between two frames with two waiting",
     {{'a', "A"}, {'a', "B"}, {'a', "C"}, {'e', ""}, {'a', "D"}, {'e', ""}, {'a', "E"}},
     {"A", "B", "C", "D", "E"}},
    {"with nothing shown and nothing waiting, at once", {{'a', "A"}, {'e', ""}, {'n', ""}, {'a', "B"}}, {"A", "B"}},
    {"the user's toast at once, the notice it came over after it",
     {{'a', "A"}, {'a', "B"}, {'p', "K"}},
     {"A", "K", "A", "B"}},
    {"the user's toast over one that was not kept gives that one up", {{'p', "K1"}, {'p', "K2"}}, {"K1", "K2"}},
    {"the first notice ahead of those waiting", {{'a', "A"}, {'a', "B"}, {'f', "F"}}, {"A", "F", "A", "B"}},
    {"during the start even the user's toast waits its turn",
     {{'t', ""}, {'a', "A"}, {'p', "S"}, {'o', ""}},
     {"A", "S"}},
    // The most the start can have to say: the data folder (first, over the
    // others), settings.ini, the ROM set, two of the sound, four of the
    // command line and the window: all are seen.
    {"everything the start may say, each in its turn",
     {{'t', ""}, {'a', "settings"}, {'a', "rom"}, {'a', "window"}, {'a', "sound 1"}, {'f', "data folder"},
      {'a', "option 1"}, {'a', "option 2"}, {'a', "option 3"}, {'a', "option 4"}, {'a', "sound 2"}, {'o', ""}},
     {"settings", "data folder", "settings", "rom", "window", "sound 1", "option 1", "option 2", "option 3",
      "option 4", "sound 2"}},
    full_queue(false),
    full_queue(true),
    full_queue_covered(),
    // A kept notice another toast covers comes back, whichever way it came:
    {"the notice the queue brought on, after the user's toast over it",
     {{'a', "A"}, {'a', "B"}, {'e', ""}, {'n', ""}, {'p', "K"}},
     {"A", "B", "K", "B"}},
    {"the data folder's notice, after the user's toast over it",
     {{'t', ""}, {'a', "A"}, {'f', "F"}, {'o', ""}, {'p', "K"}},
     {"A", "F", "K", "F", "A"}},
    // unless its two seconds were over.
    {"a kept notice that has ended, not again after the user's toast",
     {{'a', "A"}, {'a', "B"}, {'e', ""}, {'p', "K"}},
     {"A", "K", "B"}},
    {"a notice the queue brought on that has ended, not again after the user's toast",
     {{'a', "A"}, {'a', "B"}, {'e', ""}, {'n', ""}, {'e', ""}, {'p', "K"}},
     {"A", "B", "K"}},
};

class toast_queue : public ::testing::TestWithParam<queue_case> {
protected:
    toast_state t{};
    std::vector<std::string> seen;

    // The stand-in for the two seconds: whatever is shown stays until ended.
    // Each toast shown anew is noted; one brought on by a frame is checked for
    // its full two seconds from that frame.
    static constexpr uint64_t held = UINT64_MAX - 1;
    void note() {
        if (!t.text[0] || t.expires_at == 0 || t.expires_at == held) return;
        seen.push_back(t.text);
        t.expires_at = held;
    }
    // A frame, as the frame composition makes it: the next one waiting
    // brought on, the toast drawn, and the frame presented.
    void frame() {
        const uint64_t f = SDL_GetPerformanceFrequency();
        const uint64_t before = SDL_GetPerformanceCounter();
        const bool brings_on = t.waiting_count > 0 && !toast_visible(t, before);
        toast_advance(t, SDL_GetPerformanceCounter());
        if (toast_visible(t, SDL_GetPerformanceCounter())) toast_seen(t, SDL_GetPerformanceCounter());
        const uint64_t after = SDL_GetPerformanceCounter();
        if (brings_on) {
            EXPECT_GE(t.expires_at, before + 2 * f) << t.text << ": shown less than its two seconds";
            EXPECT_LE(t.expires_at, after + 2 * f) << t.text << ": its two seconds not counted from the frame";
        }
        note();
    }
    void run(const step& s) {
        switch (s.what) {
        case 'a': toast_post_after(t, s.text); break;
        case 'p': toast_post(t, s.text); break;
        case 'f': toast_post_first(t, s.text); break;
        case 't': t.in_turn = true; break;
        case 'o':
            // The start is over (the toast shown keeps being shown).
            t.in_turn = false;
            return;
        case 'e': t.expires_at = 0; return;
        case 'n': frame(); return;
        }
        note();
    }
};

TEST_P(toast_queue, shows_every_toast_in_its_order) {
    const queue_case& c = GetParam();
    for (const step& s : c.steps) run(s);
    // Then each ends in turn, a frame after each, until none is left.
    for (int i = 0; i < 32 && (toast_visible(t, 0) || t.waiting_count > 0); i++) {
        t.expires_at = 0;
        frame();
    }
    EXPECT_EQ(seen, c.seen) << c.name;
    EXPECT_EQ(t.waiting_count, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(cases, toast_queue, ::testing::ValuesIn(queue_cases),
                         [](const ::testing::TestParamInfo<queue_case>& i) { return "case_" + std::to_string(i.index); });

}  // namespace
