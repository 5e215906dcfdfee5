// The descriptor of Vashmere, the one game this frontend runs.
#pragma once
#include "frontend/game/game_descriptor.h"

extern const game_descriptor vashmere_game;

// Its 27 inputs, in the order of their bindings and of the Controls page.
extern const game_input vashmere_inputs[27];
