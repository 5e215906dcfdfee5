// The ROM set check's reason made to fit the caller's text buffer. The check
// names every file that is missing or wrong, which for an archive of some
// other set is most of the 27: a list cut at the buffer's size would end in
// the middle of a name and hide how many were left out. A list is shortened
// by whole names instead, each shortened list saying how many more it holds.
#pragma once
#include <cstddef>
#include <string>

// The reason in at most max_bytes bytes: as it stands when it fits; else the
// lists of set file names lose names from their ends (the longest list first),
// a shortened one ending "(and N more)" (or "(N files)" with no name left); a text that even then does not fit,
// or that holds no such list, is cut with the frontend's cut mark.
std::string rom_check_message_fit(const std::string& reason, size_t max_bytes);

// rom_check_message_fit into a caller's (text, size) buffer; nothing for a null or empty one.
void rom_check_message_copy(const std::string& reason, char* out, size_t out_size);
