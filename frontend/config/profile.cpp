/*
 * Finds a game's JSON profile, parses it into a fixed-size record, and lays it over the game's
 * descriptor. Loading runs in a set order: search for the file, read and check it, apply it, then
 * resolve the features. Each stage relies on the record's loaded flag, which is set only after a
 * whole parse has passed its checks. A profile that is absent, broken or meant for another game
 * leaves the descriptor as the adapter set it, and the features then follow from what the adapter
 * supports.
 */
#include "frontend/config/profile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/config/json_reader.h"
#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/notice.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/text.h"

const char* feature_name(int index) {
    static const char* const names[FEATURE_COUNT] = {
        "save_states", "rewind", "nvram", "input_movies",
        "gadgets", "input_display", "screenshots", "widescreen",
    };
    return index >= 0 && index < FEATURE_COUNT ? names[index] : "?";
}

namespace {

const char aspect_message[] = "display.aspect must look like \"4:3\"";

// Minus one marks a rotation, scale or feature the profile did not give, because 0 is a real
// answer there. For the aspect and the player count zero itself means not given.
void profile_reset(game_profile* p) {
    std::memset(p, 0, sizeof *p);
    p->rotation = -1;
    p->integer_scale = -1;
    for (int32_t& f : p->features) f = -1;
}

// A number that must become a 32-bit integer: checked before the conversion.
bool read_int(json_cursor* c, int32_t* out) {
    double v;
    if (!json_read_number(c, &v)) return false;
    // The bounds lie one past the 32-bit range because the fraction is dropped: 2147483647.5 still
    // fits as 2147483647. Converting a double outside the range would be undefined.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return json_fail(c, "a number is out of range");
    *out = int32_t(v);  // toward zero
    return true;
}

// "W:H" with two numbers above 0, as the text form of an aspect ratio.
bool parse_aspect_text(const char* text, double* out) {
    // A cursor of its own keeps errors inside the short text away from the profile's cursor, so
    // the caller can report its own message at the right line.
    json_cursor s = json_begin(text, std::strlen(text));
    double w, h;
    json_skip_space(&s);
    if (!json_read_number(&s, &w) || !json_accept(&s, ':')) return false;
    json_skip_space(&s);
    if (!json_read_number(&s, &h)) return false;
    if (!(w > 0 && h > 0)) return false;
    *out = w / h;
    // Two finite numbers can still divide to infinity, as 1e300 by 1e-300 does.
    return std::isfinite(*out);
}

// Members of an object one by one: calls member(key) at each value.
template <typename F>
bool read_object(json_cursor* c, F member) {
    // The callback must consume exactly one value and leave the cursor just behind it. When it
    // returns false it must have set the cursor's error, since that message is what the user gets.
    json_skip_space(c);
    if (!json_accept(c, '{')) return json_fail(c, "expected an object");
    json_skip_space(c);
    if (json_accept(c, '}')) return true;
    for (;;) {
        // A longer key is cut to 63 characters, which is longer than the names compared here, so
        // it cannot match one by accident.
        char key[64];
        json_skip_space(c);
        if (!json_read_string(c, key, sizeof key)) return false;
        json_skip_space(c);
        if (!json_accept(c, ':')) return json_fail(c, "expected ':'");
        json_skip_space(c);
        if (!member(key)) return false;
        json_skip_space(c);
        if (json_accept(c, ',')) continue;
        if (json_accept(c, '}')) return true;
        return json_fail(c, "expected ',' or '}'");
    }
}

// What the member readers share. The player count stays a double until the parse is over, so a
// huge number is refused before it is converted.
struct parse_state {
    game_profile* p;
    json_cursor* c;
    bool players_given = false;
    double players = 0;
};

bool read_display(parse_state& st) {
    json_cursor* c = st.c;
    return read_object(c, [&](const char* key) {
        if (!std::strcmp(key, "aspect")) {
            // The first character picks the form: a quote means text such as "4:3", anything else
            // must be a plain number such as 1.333.
            if (c->pos < c->end && *c->pos == '"') {
                char text[64];
                if (!json_read_string(c, text, sizeof text)) return false;
                if (!parse_aspect_text(text, &st.p->aspect)) return json_fail(c, aspect_message);
                return true;
            }
            return json_read_number(c, &st.p->aspect);
        }
        if (!std::strcmp(key, "rotation")) return read_int(c, &st.p->rotation);
        if (!std::strcmp(key, "integer_scale")) {
            // The reader's 1, 0 and -1 are stored as they are, so null means the same as leaving
            // the member out.
            int v;
            if (!json_read_bool_or_null(c, &v)) return false;
            st.p->integer_scale = v;
            return true;
        }
        // Unknown members are skipped but must still be valid JSON.
        return json_skip_value(c, 0);
    });
}

bool read_features(parse_state& st) {
    json_cursor* c = st.c;
    return read_object(c, [&](const char* key) {
        for (int i = 0; i < FEATURE_COUNT; i++)
            if (!std::strcmp(key, feature_name(i))) {
                int v;
                if (!json_read_bool_or_null(c, &v)) return false;
                st.p->features[i] = v;
                return true;
            }
        return json_skip_value(c, 0);
    });
}

bool read_member(parse_state& st, const char* key) {
    game_profile* p = st.p;
    json_cursor* c = st.c;
    struct text_member { const char* key; char* out; size_t size; };
    const text_member texts[] = {
        {"id", p->id, sizeof p->id},
        {"title", p->title, sizeof p->title},
        {"subtitle", p->subtitle, sizeof p->subtitle},
        {"manufacturer", p->manufacturer, sizeof p->manufacturer},
        {"rom_hint", p->rom_hint, sizeof p->rom_hint},
    };
    for (const text_member& t : texts)
        if (!std::strcmp(key, t.key)) return json_read_string(c, t.out, t.size);
    if (!std::strcmp(key, "year")) {
        // Both "1987" and 1987 are accepted and end up as the same text.
        if (c->pos < c->end && *c->pos == '"') return json_read_string(c, p->year, sizeof p->year);
        int32_t y = 0;
        if (!read_int(c, &y)) return false;
        std::snprintf(p->year, sizeof p->year, "%d", int(y));
        return true;
    }
    if (!std::strcmp(key, "players")) {
        // The flag tells an explicit 0, which is refused later, from a missing member, which is
        // fine.
        st.players_given = true;
        return json_read_number(c, &st.players);
    }
    if (!std::strcmp(key, "display")) return read_display(st);
    if (!std::strcmp(key, "features")) return read_features(st);
    return json_skip_value(c, 0);
}

}  // namespace

bool profile_parse(game_profile* profile, const char* text, size_t length) {
    profile_reset(profile);
    const char* base = text ? text : "";
    json_cursor c = json_begin(base, text ? length : 0);
    parse_state st{profile, &c};
    bool ok = read_object(&c, [&](const char* key) { return read_member(st, key); });
    if (ok) {
        json_skip_space(&c);
        // Only blanks may follow the closing brace.
        if (c.pos < c.end) ok = json_fail(&c, "trailing data after the profile object");
    }
    if (!ok) {
        std::snprintf(profile->error, sizeof profile->error, "line %d: %s",
                      json_line_of(base, c.error_pos), c.message);
        return false;
    }
    // The player count is checked as a number, before it becomes an integer.
    if (st.players_given) {
        // The fraction is dropped after the check, so 8.5 becomes 8, while 0.5 is refused.
        if (!(st.players >= 1 && st.players < 9)) {
            std::snprintf(profile->error, sizeof profile->error, "players must be 1-8");
            return false;
        }
        profile->players = int32_t(st.players);
    }
    // Zero passes because it stands for no aspect given; 4 itself is still allowed.
    if (profile->aspect < 0 || profile->aspect > 4) {
        std::snprintf(profile->error, sizeof profile->error, "display.aspect is out of range");
        return false;
    }
    profile->loaded = 1;
    return true;
}

bool profile_read_file(game_profile* profile, const char* path) {
    size_t size = 0;
    errno = 0;
    unsigned char* data = read_file(path, &size);
    if (!data) {
        // errno was cleared before the read, so zero here means no reason was given and EIO stands
        // in.
        const int why = errno ? errno : EIO;
        std::memset(profile, 0, sizeof *profile);
        // The path cut in its middle where it is long: the reason stays whole.
        file_failure_text("cannot read", path ? path : "", why, sizeof profile->error - 1, profile->error,
                          sizeof profile->error);
        return false;
    }
    bool ok = profile_parse(profile, reinterpret_cast<const char*>(data), size);
    std::free(data);
    // The path is stored last because the parse resets the whole record.
    if (ok) str_copy(profile->path, sizeof profile->path, path);
    return ok;
}

static const char* profile_name_of(const game_descriptor* game) {
    return game->profile_id ? game->profile_id : game->id;
}

// The first match wins: the command-line path, then "profiles" under the data folder, then beside
// the program, then in the share folder. On failure the output is empty.
bool profile_find(const profile_places& places, const game_descriptor* game, char* out,
                  size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = '\0';
    // A --profile that is there but may not be read (or lies in a folder the
    // user may not enter) is the one asked for: its read says why, rather
    // than another profile standing in for it as if it were missing.
    if (places.cli_path && places.cli_path[0] && !path_missing(places.cli_path))
        return str_copy(out, out_size, places.cli_path);
    char name[256];
    int n = std::snprintf(name, sizeof name, "%s.json", profile_name_of(game));
    // snprintf returns the full length, so a name that was cut is caught here instead of being
    // searched for.
    if (n < 0 || size_t(n) >= sizeof name) return false;
    char folder[fe_path_max];
    auto try_folder = [&](const char* dir) {
        if (!dir || !path_join(out, out_size, dir, name)) return false;
        return search_place_holds(out, "profile");
    };
    if (places.data_dir && path_join(folder, sizeof folder, places.data_dir, "profiles") &&
        try_folder(folder))
        return true;
    if (places.exe_dir && places.exe_dir[0]) {
        if (path_join(folder, sizeof folder, places.exe_dir, "profiles") && try_folder(folder))
            return true;
        // No separator is added after exe_dir, so it has to end with one. The folder is named by
        // the game's id even when the file goes by profile_id.
        n = std::snprintf(folder, sizeof folder, "%s../share/%s/profiles", places.exe_dir, game->id);
        if (n >= 0 && size_t(n) < sizeof folder && try_folder(folder)) return true;
    }
    // A failed attempt can leave its path in the output.
    out[0] = '\0';
    return false;
}

bool profile_apply(game_profile* profile, game_descriptor* game) {
    if (!profile->loaded) return false;
    // A profile without an id fits whichever game asks for it.
    if (profile->id[0] && std::strcmp(profile->id, game->id) != 0) {
        log_printf("profile id '%s' does not match game '%s'; ignoring it", profile->id, game->id);
        // Clearing the record also clears its loaded flag, so its feature choices are dropped
        // along with the rest.
        std::memset(profile, 0, sizeof *profile);
        return false;
    }
    // The descriptor copy points into the profile record, which lives as long.
    if (profile->title[0]) game->title = profile->title;
    // Empty texts leave the descriptor's own values in place.
    if (profile->subtitle[0]) game->kind = profile->subtitle;
    if (profile->rom_hint[0]) game->rom_archive = profile->rom_hint;
    if (profile->aspect > 0) game->aspect = profile->aspect;
    if (profile->players > 0 && profile->players != game->players)
        log_printf("profile asks for %d players; the adapter defines %d (adapter wins)",
                   int(profile->players), int(game->players));
    if (profile->rotation >= 0) {
        // Degrees become quarter turns: 270 gives 3, and 450 gives 5 & 3 = 1, the full turn
        // dropped.
        if (profile->rotation % 90 != 0)
            log_printf("profile rotation %d is not a multiple of 90; ignored", int(profile->rotation));
        else
            game->rotation = (profile->rotation / 90) & 3;
    }
    return true;
}

void profile_resolve_features(const game_profile* profile, const game_descriptor* game,
                              int32_t features[FEATURE_COUNT], char* summary, size_t summary_size) {
    // Saving, checking and loading must all be there, since rewind and movies depend on the same
    // three callbacks.
    bool states = game->save_state && game->validate_state && game->load_state;
    bool nvram = game->nvram_get && game->nvram_set;
    // The order must match the names in feature_name, as one index serves both tables and the
    // profile's array.
    const bool supported[FEATURE_COUNT] = {states, states, nvram, states, true, true, true, false};
    bool loaded = profile && profile->loaded;
    if (summary && summary_size > 0) summary[0] = '\0';
    size_t used = 0;
    for (int i = 0; i < FEATURE_COUNT; i++) {
        // Without a loaded profile the record may be all zeros, which would read as "off" for each
        // feature; -1 keeps the defaults.
        int value = loaded ? profile->features[i] : -1;
        const char* requested = value == 1 ? "yes" : value == 0 ? "no" : "-";
        const char* result;
        if (supported[i]) {
            // A supported feature is on unless the profile says false.
            features[i] = value == 0 ? 0 : 1;
            result = value == 0 ? "off" : "on";
        } else {
            features[i] = 0;
            result = value == 1 ? "unsupported" : "n/a";
        }
        log_printf("feature %-14s requested=%s supported=%s -> %s", feature_name(i), requested,
                   supported[i] ? "yes" : "no", result);
        if (summary && used <= 359 && used + 1 < summary_size) {
            int n = std::snprintf(summary + used, summary_size - used, "%s%s: %s",
                                  i == 0 ? "" : ",  ", feature_name(i), result);
            if (n > 0) used += size_t(n);
            // snprintf returns the length it wanted. With 20 bytes, "save_states: on" uses 15 and
            // the next piece wants 13 more; 28 is pulled back to 19, which stops further writing.
            if (used >= summary_size) used = summary_size - 1;
        }
    }
}

void profile_load(const profile_places& places, game_descriptor* game, game_profile* profile,
                  int32_t features[FEATURE_COUNT], char* summary, size_t summary_size) {
    std::memset(profile, 0, sizeof *profile);
    char path[fe_path_max];
    if (!profile_find(places, game, path, sizeof path)) {
        log_printf("profile: none found for '%s' (using adapter defaults)", profile_name_of(game));
    } else if (!profile_read_file(profile, path)) {
        log_printf("profile %s rejected: %s (using adapter defaults)", path, profile->error);
        // A rejected parse can leave some members filled in. The clearing takes the error text
        // too, so it is logged first.
        std::memset(profile, 0, sizeof *profile);
    } else {
        log_printf("profile: %s", path);
        profile_apply(profile, game);
    }
    // Runs after the apply step, which may have cleared the record, and on each path, so the
    // features are always filled in.
    profile_resolve_features(profile, game, features, summary, summary_size);
}
