// A game profile's numbers at the ends of what they may be: players 1-8, an
// aspect of at most 4 (as a number or as "W:H"), and the rotation on every
// quarter turn.
#include <gtest/gtest.h>

#include <string>

#include "frontend/config/profile.h"

namespace {

// A ratio is divided out before the limit applies: "4001:1000" is 4.001 and fails just as the
// number does. An aspect of 0 is accepted and reads like one left out, whereas 0 players is
// refused.
TEST(profile_ranges, players_and_aspect_at_both_ends) {
    struct row {
        const char* text;
        const char* error;  // null: accepted
        int32_t players;
        double aspect;
    };
    const row rows[] = {
        {R"({"players": 1})", nullptr, 1, 0},
        {R"({"players": 8})", nullptr, 8, 0},
        {R"({"players": 0})", "players must be 1-8", 0, 0},
        {R"({"players": 9})", "players must be 1-8", 0, 0},
        {R"({"display": {"aspect": 4}})", nullptr, 0, 4.0},
        {R"({"display": {"aspect": "4:1"}})", nullptr, 0, 4.0},
        {R"({"display": {"aspect": 0}})", nullptr, 0, 0.0},
        {R"({"display": {"aspect": 4.001}})", "display.aspect is out of range", 0, 0},
        {R"({"display": {"aspect": "4001:1000"}})", "display.aspect is out of range", 0, 0},
        {R"({"display": {"aspect": -0.001}})", "display.aspect is out of range", 0, 0},
    };
    for (const row& r : rows) {
        game_profile p;
        const std::string text = r.text;
        const bool ok = profile_parse(&p, text.data(), text.size());
        EXPECT_EQ(ok, r.error == nullptr) << r.text;
        if (r.error) {
            EXPECT_STREQ(p.error, r.error) << r.text;
            // Nothing is compared after a refusal, so the zeros in those rows make no claim about
            // the profile.
            continue;
        }
        EXPECT_EQ(p.loaded, 1) << r.text;
        EXPECT_EQ(p.players, r.players) << r.text;
        EXPECT_DOUBLE_EQ(p.aspect, r.aspect) << r.text;
    }
}

// Whole turns are taken off before the angle becomes a count of quarter turns: 630 - 360 = 270,
// and 270 / 90 = 3. The angles 89 and -90 are passed over without an error: the profile still
// parses and applies, and the descriptor keeps its rotation.
TEST(profile_ranges, every_quarter_turn_of_the_rotation_and_past_a_whole_turn) {
    struct row {
        int degrees;
        int32_t rotation;  // the descriptor's after the profile; it starts at 2
    };
    const row rows[] = {{0, 0}, {90, 1}, {180, 2}, {270, 3}, {360, 0}, {630, 3}, {89, 2}, {-90, 2}};
    for (const row& r : rows) {
        game_descriptor g{};
        g.id = "vashmere";
        // Starting at 2 and not 0 tells an ignored angle from one applied as 0.
        g.rotation = 2;
        game_profile p;
        const std::string text = "{\"display\": {\"rotation\": " + std::to_string(r.degrees) + "}}";
        ASSERT_TRUE(profile_parse(&p, text.data(), text.size())) << text;
        EXPECT_TRUE(profile_apply(&p, &g)) << text;
        EXPECT_EQ(g.rotation, r.rotation) << r.degrees << " degrees";
    }
}

}  // namespace
