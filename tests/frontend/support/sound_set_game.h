// The sound test set loaded into the Vashmere game through its descriptor: the set is
// built in a folder, loaded, and its file removed at once (the game keeps what it
// read), so no failure later in a test or benchmark leaves it behind.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "frontend/vashmere/vashmere_game.h"
#include "tests/board/sound_set.h"

namespace sound_set_game {

// "" when the game runs the set; otherwise what went wrong. `stem` names the file.
inline std::string load(const std::string& folder, const std::string& stem) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string zip = folder + "/" + stem + "-" + std::to_string(::getpid()) + ".zip";
    std::string err;
    char load_err[512] = "";
    const bool built = sound_set::build(SOUND_SET_PROG_DIR, zip, err);
    const bool loaded = built && vashmere_game.load_rom(zip.c_str(), load_err, sizeof load_err);
    std::filesystem::remove(zip, ec);
    if (!built) return err.empty() ? "the sound set was not built" : err;
    return loaded ? "" : (load_err[0] ? load_err : "the sound set did not load");
}

}  // namespace sound_set_game
