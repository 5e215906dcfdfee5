/*
 * Follows a game profile from JSON text to its effect on a game. Text is parsed into a
 * game_profile, which is then applied to a game_descriptor and resolved, together with the game's
 * hooks, into a list of features that are on or off; profile_load does all this in one call, from
 * finding the file onwards. The field loaded links the steps: a profile that is broken or meant
 * for another game ends with loaded at 0, and the features then come out as if there were none.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/config/profile.h"
#include "frontend/platform/files.h"

#include "tests/frontend/support/temp_folder.h"

namespace {

// On false the reason is in p->error.
bool parse(game_profile* p, const std::string& text) {
    return profile_parse(p, text.data(), text.size());
}

// Hooks that are only looked at, never called.
uint8_t* fake_save(size_t*) { return nullptr; }
// Stands in for both validate_state and load_state, which share a signature.
bool fake_check(const uint8_t*, size_t, char*, size_t) { return false; }
size_t fake_nv_get(uint8_t*, size_t) { return 0; }
bool fake_nv_set(const uint8_t*, size_t) { return false; }

// The flags decide which hooks are set, and the empty braces leave the others null, which is how a
// game shows that it lacks an ability. The apply tests rely on the rotation staying 0 and on
// players being 2.
game_descriptor make_game(bool states, bool nvram) {
    game_descriptor g{};
    g.id = "vashmere";
    g.title = "Vashmere";
    g.kind = "native port";
    g.rom_archive = "vashmere.zip";
    g.aspect = 4.0 / 3.0;
    g.players = 2;
    g.profile_id = "vashmere";
    if (states) {
        g.save_state = fake_save;
        g.validate_state = fake_check;
        g.load_state = fake_check;
    }
    if (nvram) {
        g.nvram_get = fake_nv_get;
        g.nvram_set = fake_nv_set;
    }
    return g;
}

// Unknown keys are passed over with their values, at the top level as well as inside display and
// features. The year may be a number but is kept as text, and the rotation stays in degrees until
// profile_apply turns it into quarter turns.
TEST(ProfileParse, ReadsEveryKey) {
    game_profile p;
    ASSERT_TRUE(parse(&p, R"({
        "id": "vashmere", "title": "Vashmere DX", "subtitle": "arcade",
        "manufacturer": "Ostrel", "year": 1994, "rom_hint": "vash.zip", "players": 2,
        "display": {"aspect": "16:9", "rotation": 270, "integer_scale": true, "extra": [1]},
        "features": {"rewind": false, "widescreen": true, "nvram": null, "unknown": 3},
        "comment": {"nested": ["x", {"y": null}]}
    })")) << p.error;
    EXPECT_EQ(p.loaded, 1);
    EXPECT_STREQ(p.id, "vashmere");
    EXPECT_STREQ(p.title, "Vashmere DX");
    EXPECT_STREQ(p.subtitle, "arcade");
    EXPECT_STREQ(p.manufacturer, "Ostrel");
    EXPECT_STREQ(p.year, "1994");
    EXPECT_STREQ(p.rom_hint, "vash.zip");
    EXPECT_EQ(p.players, 2);
    EXPECT_DOUBLE_EQ(p.aspect, 16.0 / 9.0);
    EXPECT_EQ(p.rotation, 270);
    EXPECT_EQ(p.integer_scale, 1);
    EXPECT_EQ(p.features[FEATURE_REWIND], 0);
    EXPECT_EQ(p.features[FEATURE_WIDESCREEN], 1);
    // A null means the same as not naming the feature: -1, no choice made. Only true and false
    // store 1 and 0.
    EXPECT_EQ(p.features[FEATURE_NVRAM], -1);
    EXPECT_EQ(p.features[FEATURE_SAVE_STATES], -1);
}

// Unset is -1 where 0 would be a choice of its own (no rotation, or a switch set to false), and 0
// for players and aspect.
TEST(ProfileParse, DefaultsOfAnEmptyProfile) {
    game_profile p;
    ASSERT_TRUE(parse(&p, "  {}  \n"));
    EXPECT_EQ(p.loaded, 1);
    EXPECT_EQ(p.rotation, -1);
    EXPECT_EQ(p.integer_scale, -1);
    EXPECT_EQ(p.players, 0);
    EXPECT_EQ(p.aspect, 0);
    for (int f : p.features) EXPECT_EQ(f, -1);
    ASSERT_TRUE(parse(&p, R"({"year": "1994-ish", "display": {"aspect": 1.25}})"));
    EXPECT_STREQ(p.year, "1994-ish");
    EXPECT_DOUBLE_EQ(p.aspect, 1.25);
}

// Long text is cut without an error: of 200 letters the title keeps 95 and the id 31.
TEST(ProfileParse, CutsLongTexts) {
    game_profile p;
    std::string title(200, 't');
    ASSERT_TRUE(parse(&p, "{\"title\": \"" + title + "\", \"id\": \"" + title + "\"}"));
    EXPECT_EQ(std::string(p.title), std::string(95, 't'));
    EXPECT_EQ(std::string(p.id), std::string(31, 't'));
}

TEST(ProfileParse, RejectsWithTheLineAndMessage) {
    struct row { const char* text; const char* error; };
    const row rows[] = {
        {"", "line 1: expected an object"},
        {"[]", "line 1: expected an object"},
        {"{\"a\" 1}", "line 1: expected ':'"},
        {"{\"a\": 1 \"b\": 2}", "line 1: expected ',' or '}'"},
        {"{\"players\": \"two\"}", "line 1: expected a number"},
        {"{\n\"display\": {\"integer_scale\": 1}}", "line 2: expected true or false"},
        {"{\"display\": 3}", "line 1: expected an object"},
        {"{\"features\": []}", "line 1: expected an object"},
        {"{\"features\": {\"rewind\": \"no\"}}", "line 1: expected true or false"},
        {"{} x", "line 1: trailing data after the profile object"},
        {"{}\n{}", "line 2: trailing data after the profile object"},
        {"{\"title\": 5}", "line 1: expected a string"},
        {"{\"title\": \"abc", "line 1: unterminated string"},
        {"{\"x\":", "line 1: unexpected end"},
        {"{\"x\": [1 2]}", "line 1: expected ',' or a closing bracket"},
        {"{\n\n\"display\": {\"aspect\": \"16/9\"}}", "line 3: display.aspect must look like \"4:3\""},
        {"{\"display\": {\"aspect\": \"0:3\"}}", "line 1: display.aspect must look like \"4:3\""},
        {"{\"display\": {\"aspect\": \"nan:1\"}}", "line 1: display.aspect must look like \"4:3\""},
        {"{\"display\": {\"aspect\": \"0x4:3\"}}", "line 1: display.aspect must look like \"4:3\""},
        {"{\"players\": NaN}", "line 1: expected a number"},
        {"{\"players\": 1e400}", "line 1: expected a number"},
        {"{\"display\": {\"rotation\": 1e12}}", "line 1: a number is out of range"},
        {"{\"year\": -1e10}", "line 1: a number is out of range"},
        {"{\"players\": 9}", "players must be 1-8"},
        {"{\"players\": 0}", "players must be 1-8"},
        {"{\"players\": -3}", "players must be 1-8"},
        {"{\"players\": 1e300}", "players must be 1-8"},
        {"{\"display\": {\"aspect\": 5}}", "display.aspect is out of range"},
        {"{\"display\": {\"aspect\": -1}}", "display.aspect is out of range"},
        {"{\"display\": {\"aspect\": \"9:1\"}}", "display.aspect is out of range"},
    };
    for (const row& r : rows) {
        game_profile p;
        EXPECT_FALSE(parse(&p, r.text)) << r.text;
        EXPECT_STREQ(p.error, r.error) << r.text;
        EXPECT_EQ(p.loaded, 0) << r.text;
    }
}

// The profile's own braces do not count towards the limit of 32: the value under the key starts at
// level 0, so 32 brackets pass and 33 fail.
TEST(ProfileParse, NestingUnderAnUnusedKey) {
    for (int depth : {32, 33}) {
        std::string s = "{\"junk\": " + std::string(depth, '[') + "7" + std::string(depth, ']') + "}";
        game_profile p;
        bool ok = parse(&p, s);
        EXPECT_EQ(ok, depth == 32) << depth;
        if (!ok) {
            EXPECT_STREQ(p.error, "line 1: nesting too deep");
        }
    }
}

// One escape gives one question mark, not UTF-8 bytes, and the profile is still accepted.
TEST(ProfileParse, EscapeAboveAsciiReadsAsQuestionMark) {
    game_profile p;
    ASSERT_TRUE(parse(&p, R"({"title": "Caf\u00e9"})"));
    EXPECT_STREQ(p.title, "Caf?");
}

// Two keys land in fields of another name: subtitle in kind and rom_hint in rom_archive. The
// rotation changes unit, 270 / 90 = 3.
TEST(ProfileApply, ChangesTheDescriptorCopy) {
    game_descriptor g = make_game(true, true);
    game_profile p;
    ASSERT_TRUE(parse(&p, R"({"title": "T", "subtitle": "S", "rom_hint": "r.zip", "players": 4,
                             "display": {"aspect": "16:9", "rotation": 270}})"));
    EXPECT_TRUE(profile_apply(&p, &g));
    EXPECT_STREQ(g.title, "T");
    EXPECT_STREQ(g.kind, "S");
    EXPECT_STREQ(g.rom_archive, "r.zip");
    EXPECT_DOUBLE_EQ(g.aspect, 16.0 / 9.0);
    EXPECT_EQ(g.rotation, 3);
    EXPECT_EQ(g.players, 2);  // the adapter wins
}

// One descriptor goes through three profiles in turn, each starting from the rotation the last one
// left. 45 is no quarter turn and -90 is negative, so both leave 0; 450 - 360 = 90 gives 1. A bad
// angle is no failure, and profile_apply still returns true.
TEST(ProfileApply, IgnoresBadRotationsAndOtherGames) {
    game_descriptor g = make_game(true, true);
    game_profile p;
    ASSERT_TRUE(parse(&p, R"({"display": {"rotation": 45}})"));
    EXPECT_TRUE(profile_apply(&p, &g));
    EXPECT_EQ(g.rotation, 0);
    ASSERT_TRUE(parse(&p, R"({"display": {"rotation": -90}})"));
    EXPECT_TRUE(profile_apply(&p, &g));
    EXPECT_EQ(g.rotation, 0);
    ASSERT_TRUE(parse(&p, R"({"display": {"rotation": 450}})"));
    EXPECT_TRUE(profile_apply(&p, &g));
    EXPECT_EQ(g.rotation, 1);
    // A new descriptor has its own title again, so the check below shows whether the refused
    // profile touched it.
    g = make_game(true, true);
    ASSERT_TRUE(parse(&p, R"({"id": "othergame", "title": "Other"})"));
    EXPECT_FALSE(profile_apply(&p, &g));
    // A profile whose id names another game is refused as a whole, and profile_apply itself clears
    // loaded.
    EXPECT_EQ(p.loaded, 0);
    EXPECT_STREQ(g.title, "Vashmere");
}

// A feature is on when the game can do it and the profile does not say false. The summary tells
// the other cases apart: "off" is a feature the game has and the profile turns off, "unsupported"
// one the profile asks for and the game lacks, and "n/a" one that is lacking and not asked for.
// Rewind and input movies depend on the state hooks, so they go when save states go.
TEST(ProfileFeatures, ResolveAgainstTheHooks) {
    struct row {
        const char* profile;  // null: no profile loaded
        bool states, nvram;
        // In the order of the feature numbers, save_states first and widescreen last, which is
        // also the order of the summary.
        int32_t want[FEATURE_COUNT];
        const char* summary;
    };
    const row rows[] = {
        {nullptr, true, true, {1, 1, 1, 1, 1, 1, 1, 0},
         "save_states: on,  rewind: on,  nvram: on,  input_movies: on,  gadgets: on,  "
         "input_display: on,  screenshots: on,  widescreen: n/a"},
        {nullptr, false, false, {0, 0, 0, 0, 1, 1, 1, 0},
         "save_states: n/a,  rewind: n/a,  nvram: n/a,  input_movies: n/a,  gadgets: on,  "
         "input_display: on,  screenshots: on,  widescreen: n/a"},
        {R"({"features": {"rewind": false, "widescreen": true, "gadgets": false}})", true, true,
         {1, 0, 1, 1, 0, 1, 1, 0},
         "save_states: on,  rewind: off,  nvram: on,  input_movies: on,  gadgets: off,  "
         "input_display: on,  screenshots: on,  widescreen: unsupported"},
        {R"({"features": {"save_states": true, "nvram": false, "input_movies": null}})", false,
         false, {0, 0, 0, 0, 1, 1, 1, 0},
         "save_states: unsupported,  rewind: n/a,  nvram: n/a,  input_movies: n/a,  gadgets: on,  "
         "input_display: on,  screenshots: on,  widescreen: n/a"},
    };
    for (const row& r : rows) {
        game_descriptor g = make_game(r.states, r.nvram);
        // The braces matter for the rows without a profile, which are never parsed: loaded must be
        // 0 there, so that the resolver ignores the switches in p, where a 0 would otherwise turn
        // a feature off.
        game_profile p{};
        if (r.profile) {
            ASSERT_TRUE(parse(&p, r.profile));
        }
        int32_t features[FEATURE_COUNT];
        char summary[400];
        profile_resolve_features(&p, &g, features, summary, sizeof summary);
        for (int i = 0; i < FEATURE_COUNT; i++)
            EXPECT_EQ(features[i], r.want[i]) << feature_name(i) << " of " << (r.profile ? r.profile : "none");
        EXPECT_STREQ(summary, r.summary);
    }
    // The numbers run from 0 to 7, and the first one beyond either end gives "?".
    EXPECT_STREQ(feature_name(8), "?");
    EXPECT_STREQ(feature_name(-1), "?");
}

// The files appear from the lowest rank to the highest, so each new one must win over those
// already there: the share folder next to the program's, then profiles beside the program, then
// the data folder, then the path given by the user.
TEST(ProfileLoad, SearchesTheFixedPlacesInOrder) {
    temp_folder t;
    // Only exe ends in a slash, and the paths expected below are joined to suit.
    std::string data = t / "data", exe = t / "app/bin/";
    ASSERT_TRUE(make_dirs((data + "/profiles").c_str()));
    ASSERT_TRUE(make_dirs((exe + "profiles").c_str()));
    ASSERT_TRUE(make_dirs((t / "app/share/vashmere/profiles").c_str()));
    game_descriptor g = make_game(true, true);
    // Holds bare pointers into data and exe, so neither string may change or go while places is in
    // use.
    profile_places places{nullptr, data.c_str(), exe.c_str()};
    char found[2048];
    EXPECT_FALSE(profile_find(places, &g, found, sizeof found));
    put(t / "app/share/vashmere/profiles/vashmere.json", "{}");
    ASSERT_TRUE(profile_find(places, &g, found, sizeof found));
    // The path comes back as it was joined, with its "../" left in: from app/bin/ it leads to
    // app/share.
    EXPECT_EQ(std::string(found), exe + "../share/vashmere/profiles/vashmere.json");
    put(exe + "profiles/vashmere.json", "{}");
    ASSERT_TRUE(profile_find(places, &g, found, sizeof found));
    EXPECT_EQ(std::string(found), exe + "profiles/vashmere.json");
    put(data + "/profiles/vashmere.json", "{}");
    ASSERT_TRUE(profile_find(places, &g, found, sizeof found));
    EXPECT_EQ(std::string(found), data + "/profiles/vashmere.json");
    std::string cli = t / "mine.json";
    places.cli_path = cli.c_str();
    ASSERT_TRUE(profile_find(places, &g, found, sizeof found));
    EXPECT_EQ(std::string(found), data + "/profiles/vashmere.json");  // the given file is missing
    put(cli, "{}");
    ASSERT_TRUE(profile_find(places, &g, found, sizeof found));
    EXPECT_EQ(std::string(found), cli);
    // The id names the file when there is no profile id.
    g.profile_id = nullptr;
    g.id = "other";
    places.cli_path = nullptr;
    // The vashmere files still exist, but the search is now for the name "other", which has none.
    EXPECT_FALSE(profile_find(places, &g, found, sizeof found));
}

// The same file is written anew for each case, while p and features are used again, so each load
// has to replace what the one before it left there.
TEST(ProfileLoad, AppliesAGoodProfileAndDropsABadOne) {
    temp_folder t;
    std::string data = t.path;
    ASSERT_TRUE(make_dirs((data + "/profiles").c_str()));
    profile_places places{nullptr, data.c_str(), nullptr};
    game_profile p;
    int32_t features[FEATURE_COUNT];
    char summary[400];

    put(data + "/profiles/vashmere.json", R"({"title": "Renamed", "features": {"rewind": false}})");
    game_descriptor g = make_game(true, true);
    profile_load(places, &g, &p, features, summary, sizeof summary);
    EXPECT_EQ(p.loaded, 1);
    EXPECT_EQ(std::string(p.path), data + "/profiles/vashmere.json");
    EXPECT_STREQ(g.title, "Renamed");
    EXPECT_EQ(features[FEATURE_REWIND], 0);

    // The comma before the last brace is met only after the title and the features were read.
    // Neither may reach the game, so a profile works as a whole or not at all.
    put(data + "/profiles/vashmere.json", R"({"title": "Renamed", "features": {"rewind": false}, })");
    g = make_game(true, true);
    profile_load(places, &g, &p, features, summary, sizeof summary);
    EXPECT_EQ(p.loaded, 0);
    EXPECT_STREQ(g.title, "Vashmere");
    EXPECT_EQ(features[FEATURE_REWIND], 1);  // as if no profile existed

    // This one is sound JSON with the wrong id, so its rewind switch must not count either. The
    // descriptor needs no renewal, as the broken profile left it unchanged.
    put(data + "/profiles/vashmere.json", R"({"id": "nope", "features": {"rewind": false}})");
    profile_load(places, &g, &p, features, summary, sizeof summary);
    EXPECT_EQ(p.loaded, 0);
    EXPECT_EQ(features[FEATURE_REWIND], 1);
}

// The failure comes before any parsing, so the message has a path and no line number. The words
// after the colon are the system's own text for a missing file.
TEST(ProfileReadFile, ReportsAnUnreadableFile) {
    game_profile p;
    EXPECT_FALSE(profile_read_file(&p, "/nonexistent/x.json"));
    EXPECT_STREQ(p.error, "cannot read /nonexistent/x.json: No such file or directory");
    EXPECT_EQ(p.loaded, 0);
}

}  // namespace
