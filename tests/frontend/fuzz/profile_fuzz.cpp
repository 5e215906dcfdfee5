// libFuzzer target on game profiles: the input is the JSON text, parsed with
// profile_parse and, when accepted, applied with profile_apply to a copy of the
// game's descriptor, then resolved. Every text of the record must end inside its
// member, a refusal must say why, and what the profile changes must stay in the
// descriptor's ranges. On an empty corpus folder the target writes profiles as seeds.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/config/profile.h"
#include "frontend/vashmere/vashmere_game.h"
#include "frontend/platform/log.h"
#include "tests/fuzz_support.h"

namespace {

constexpr const char* target = "profile_fuzz";

template <size_t N>
void expect_ended(const char (&text)[N], const char* what) {
    if (!std::memchr(text, 0, N)) fuzz::fail(target, std::string(what) + " is not ended inside its member");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    log_to_stderr(false);  // no line per input: the run\'s report stays readable
    const fuzz::seed_writer seeds(*argc, *argv);
    seeds.write("full.json",
                "{\n  \"id\": \"vashmere\",\n  \"title\": \"Vashmere\",\n  \"subtitle\": \"Ostrel W5\",\n"
                "  \"manufacturer\": \"Ostrel\",\n  \"year\": 1996,\n  \"rom_hint\": \"vashmere.zip\",\n"
                "  \"players\": 2,\n  \"display\": {\"aspect\": \"4:3\", \"rotation\": 270, \"integer_scale\": true},\n"
                "  \"features\": {\"save_states\": true, \"rewind\": false, \"nvram\": null, \"input_movies\": true,\n"
                "    \"gadgets\": true, \"input_display\": false, \"screenshots\": true, \"widescreen\": true}\n}\n");
    seeds.write("escapes.json", "{\"title\": \"a\\u00e9\\n\\t\\\"b\", \"year\": \"1996\", \"display\": {\"aspect\": 1.25}}");
    seeds.write("nested.json", "{\"x\": [[[[[[[[1, 2, {\"y\": [true, false, null, -1e5]}]]]]]]]], \"players\": 9}");
    seeds.write("other_game.json", "{\"id\": \"another\", \"display\": {\"rotation\": 45}}");
    seeds.write("empty.json", "{}");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static game_profile profile;
    const bool ok = profile_parse(&profile, reinterpret_cast<const char*>(data), size);
    expect_ended(profile.error, "the error");
    if (!ok) {
        if (!profile.error[0]) fuzz::fail(target, "a refused profile without a reason");
        return 0;
    }
    expect_ended(profile.id, "id");
    expect_ended(profile.title, "title");
    expect_ended(profile.subtitle, "subtitle");
    expect_ended(profile.manufacturer, "manufacturer");
    expect_ended(profile.year, "year");
    expect_ended(profile.rom_hint, "rom_hint");
    if (profile.players > 8) fuzz::fail(target, "players above 8 accepted");
    if (!(profile.aspect >= 0.0 && profile.aspect <= 4.0)) fuzz::fail(target, "aspect out of range accepted");

    game_descriptor game = vashmere_game;
    if (profile_apply(&profile, &game)) {
        if (game.rotation < 0 || game.rotation > 3) fuzz::fail(target, "rotation outside 0-3");
        if (!(game.aspect > 0.0 && std::isfinite(game.aspect))) fuzz::fail(target, "aspect not a positive number");
        if (game.players != vashmere_game.players) fuzz::fail(target, "the profile changed the players");
    }
    int32_t features[FEATURE_COUNT];
    char summary[400];
    profile_resolve_features(&profile, &game, features, summary, sizeof summary);
    if (!std::memchr(summary, 0, sizeof summary)) fuzz::fail(target, "summary not ended");
    for (int32_t f : features)
        if (f != 0 && f != 1) fuzz::fail(target, "a feature switch that is neither on nor off");
    return 0;
}
