// The process entry: hands the arguments to the frontend with the game.
#include <SDL2/SDL.h>

#include "frontend/app/app.h"
#include "frontend/vashmere/vashmere_game.h"

int main(int argc, char** argv) { return frontend_main(&vashmere_game, argc, argv); }
