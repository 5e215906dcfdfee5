/*
 * Decides what happens to the autosave, slot 0, when a running game is left. Before the question,
 * autosave_doubted supplies a warning if the save cannot be promised; the answer then goes to
 * app_end_game_answered with whether that warning was given. Both rely on save_failure, which
 * app_slot_save sets and clears with each save that bears on it.
 */
#include "frontend/session/game_leaving.h"

#include <cerrno>
#include <cstdio>

#include "frontend/platform/files.h"
#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"
#include "frontend/session/game_session.h"
#include "frontend/ui/dialogs.h"

namespace {

// A save failing for what is in one slot's place, or for the game's state,
// tells nothing of whether the autosave can be written.
bool bears_on_other_slots(int error_number) {
    return error_number != EISDIR && error_number != plat_error_not_regular && error_number != EINVAL;
}

// Leaving makes an autosave only if all three hold; otherwise there is nothing to doubt or to
// fail.
bool autosave_promised(const frontend_app& app, bool autosave_on) {
    return autosave_on && app.running && app.features[FEATURE_SAVE_STATES];
}

// An autosave of this set from before is there: a Continue would resume it.
bool older_autosave(const frontend_app& app) {
    char path[fe_path_max];
    return slot_path(app.paths.states_dir, app.game, 0, path, sizeof path) && file_exists(path);
}

}  // namespace

bool app_slot_save(frontend_app& app, int slot, const fe_notify* notify, int* error_number) {
    int why = 0;
    // An empty frame buffer is passed as null, so the slot is saved without a picture.
    const uint32_t* picture = app.picture.frame_xrgb.empty() ? nullptr : app.picture.frame_xrgb.data();
    const bool saved = slot_save(app.paths.states_dir, app.game, picture, app.frame_count, slot, notify, &why);
    if (error_number) *error_number = why;
    // Any save that works clears the remembered reason, whichever slot it went to. A failure
    // peculiar to one slot leaves an earlier reason standing.
    if (saved) app.save_failure[0] = 0;
    else if (bears_on_other_slots(why)) str_copy(app.save_failure, sizeof app.save_failure, plat_error_text(why));
    return saved;
}

bool autosave_doubted(frontend_app& app, bool autosave_on, char* clause, size_t clause_size) {
    if (!autosave_promised(app, autosave_on)) return false;
    char why[96];
    // The folder is tested first because its present state tells more than an older failure, which
    // counts only if the folder can be written now. In both cases clause is filled only when true
    // is returned.
    if (!slot_writable(app.paths.states_dir, app.game, 0, why, sizeof why)) {
        std::snprintf(clause, clause_size, "The game cannot be autosaved (%s): its progress will be lost%s", why,
                      older_autosave(app) ? ", and Continue resumes the older autosave." : ".");
        return true;
    }
    if (!app.save_failure[0]) return false;
    std::snprintf(clause, clause_size, "The last save failed (%s), so the game may not be autosaved.",
                  app.save_failure);
    return true;
}

game_left app_end_game_answered(frontend_app& app, bool autosave, bool warned) {
    // Once warned, or with no autosave due, the game ends whatever the save does. With none due
    // game_end returns true, so the result is ended.
    if (warned || !autosave_promised(app, autosave))
        return game_end(app, autosave) ? game_left::ended : game_left::ended_unsaved;
    // The promised autosave first: the game ends only once it is made.
    const fe_notify to_the_log{nullptr, nullptr, nullptr};  // the box below says it
    int why = 0;
    const bool saved = app_slot_save(app, 0, &to_the_log, &why);
    // Marked stale even after a failure, so the slot list is read again rather than assumed
    // unchanged.
    app.slots_stale = true;
    if (saved) {
        // The autosave is already made, so passing false keeps game_end from making it twice.
        game_end(app, false);
        return game_left::ended;
    }
    char path[fe_path_max], failed[400];
    // The message still needs a name when no path can be built, so the bare file name stands in.
    if (!slot_path(app.paths.states_dir, app.game, 0, path, sizeof path)) str_copy(path, sizeof path, "autosave.fest");
    file_failure_text("The game could not be autosaved to", path, why, 300, failed, sizeof failed);
    error_box_show(app.menu, "Not autosaved",
                   "%s.\n\nThe game goes on, so nothing is lost. Left now, it is not saved%s", failed,
                   older_autosave(app) ? ", and Continue resumes the older autosave." : ".");
    return game_left::going_on;
}
