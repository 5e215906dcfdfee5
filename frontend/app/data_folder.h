// The data folder: chosen (portable or per-user), made with its subfolders,
// and checked for what the user must be told about it.
#pragma once
#include <cstddef>

#include "frontend/session/frontend_app.h"
#include "frontend/platform/notice.h"

// What start-up tells the user about the data folder: the full text (error
// box and standard error) and a short form for a toast over a game that
// started at once. Empty when there is nothing to say.
struct data_folder_notice {
    char text[2 * fe_path_max + 512];
    char brief[notice_toast_size];
};

// Chooses the data folder, makes it and its subfolders and sets every path
// of fe_paths. When the per-user folder cannot be had the executable's
// folder is used; the notice says so, and says when the folder cannot be
// made or written to (a read-only mount). False when a path does not fit.
bool data_folder_choose(frontend_app& app, bool portable_asked, data_folder_notice& notice);
