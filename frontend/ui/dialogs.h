// The confirmation dialog (a Yes/No question that runs one confirm_action,
// "No" preselected) and the modal error box, both drawn over the page beneath.
#pragma once
#include <cstddef>

#include "frontend/ui/menu.h"

// Formats the question (255 characters at most; a longer one is cut and ends
// with text_cut_mark), stores the action and value,
// selects "No" and pushes PAGE_CONFIRM. The dialog's path is cleared.
void dialog_open(menu_state& m, confirm_action action, int value, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// As dialog_open, keeping a path for the action (the archive CONFIRM_SWITCH_ROM
// loads) in the dialog's own 2,048-byte buffer. False, with no dialog opened,
// when the path does not fit: a cut path could name another file.
bool dialog_open_path(menu_state& m, confirm_action action, int value, const char* path, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The PAGE_CONFIRM page: draws the dialog over the page beneath, moves the
// selection, and on a choice pops itself and, for "Yes", runs the action
// through the confirm hook.
void page_confirm(menu_state& m);

// Formats the text (699 characters at most), copies the title (63), each cut
// past its size ending with text_cut_mark, logs
// "title: text" and shows PAGE_ERROR: pushed over an open menu, or else as the
// only page of a menu opened for it (the game stops behind it).
void error_box_show(menu_state& m, const char* title, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The PAGE_ERROR overlay: draws the box, as tall as its text needs within the
// window; a text longer than that scrolls with up/down, the page keys and the
// wheel, and the box shows a scroll bar and "More below" / "More above".
// Accept, back or a click closes it.
void page_error(menu_state& m);

// One line of the error box's wrapped text: `length` bytes of the text from
// `start`, with its top `y` below the first line (in pixels).
struct wrapped_line {
    size_t start, length;
    int y;
};
// Lays the text out in lines at most max_width pixels wide at a text size,
// breaking at "\n" and, in longer lines, at the last space, "/" or "\\";
// an empty line advances empty_advance, a drawn line line_advance. Stops
// before a line whose top would reach max_y. Returns the number of lines.
int error_text_wrap(const char* text, int size, int max_width, int line_advance, int empty_advance, int max_y,
                    wrapped_line* lines, int max_lines);
