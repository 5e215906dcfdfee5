// Leaving the running game through a question (exit, the main menu, another
// ROM set): what the question says of the autosave it makes, and the game
// ended as the question was answered.
#pragma once
#include <cstddef>

#include "frontend/session/frontend_app.h"

// Saves the running game into a slot as slot_save does (its notices through
// `notify`), keeping why a save failed in save_failure until one works. A
// failure of the slot's own place (a folder in it) or of the game's state
// says nothing of the autosave's folder and is not kept. *error_number (when
// given) gets the failure's system error number, 0 on success.
bool app_slot_save(frontend_app& app, int slot, const fe_notify* notify, int* error_number = nullptr);

// Whether the autosave that leaving the game makes (with `autosave_on`, the
// save_states feature on and a game running) cannot be promised: its folder
// cannot be written now, or the last save failed. True with the sentence said
// in the promise's place in `clause`; that the older autosave stays and
// Continue would resume it is said there too.
bool autosave_doubted(frontend_app& app, bool autosave_on, char* clause, size_t clause_size);

enum class game_left { ended, ended_unsaved, going_on };

// Ends the game as the question of leaving it was answered with Yes, with the
// autosave when `autosave` is on. When the question promised the autosave (it
// was not `warned` of it) and the autosave fails, the game is not ended: it
// goes on (going_on), and an error box says why and what leaving it now
// loses. ended_unsaved: the autosave failed after a warning.
game_left app_end_game_answered(frontend_app& app, bool autosave, bool warned);
