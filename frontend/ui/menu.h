// The immediate-mode menu framework. Every presented frame the page function
// on top of a 16-entry page stack lays out its header (menu_page_begin), calls
// one item function per row in a fixed order (menu_item), and ends with
// menu_page_end, which moves the cursor and scrolls. Items draw themselves and
// report activation and left/right changes from this frame's navigation input;
// only the cursor, scroll and highlight position persist, per page id. Every
// length is a multiple of ui_unit ("n u" is ui_unit * n / 100 pixels).
#pragma once
#include <SDL.h>

#include <cstdint>

#include "frontend/input/binding_capture.h"
#include "frontend/ui/toast.h"

enum menu_page : int32_t {
    PAGE_MAIN = 0,
    PAGE_PAUSE = 1,
    PAGE_DISPLAY = 2,
    PAGE_AUDIO = 3,
    PAGE_CONTROLS = 4,
    PAGE_PLAYER_CONTROLLERS = 5,
    PAGE_HOTKEYS = 6,
    PAGE_GAMEPLAY = 7,
    PAGE_GADGETS = 8,
    PAGE_EXTRAS = 9,
    PAGE_ABOUT = 10,
    PAGE_SAVE_STATE = 11,
    PAGE_LOAD_STATE = 12,
    PAGE_ROM_SELECTION = 13,
    PAGE_CONFIRM = 14,
    PAGE_ERROR = 15,
    PAGE_CAPTURE = 16,
    PAGE_GADGET_PLACEMENT = 17,
};
constexpr int menu_page_count = 18;
constexpr int menu_stack_size = 16;

// The actions a confirmation dialog runs on "Yes".
enum confirm_action : int32_t {
    CONFIRM_PLAY_MOVIE = 0,
    CONFIRM_EXIT = 1,
    CONFIRM_MAIN_MENU = 2,
    CONFIRM_RESTART = 3,
    CONFIRM_LOAD_SLOT = 4,
    CONFIRM_SAVE_SLOT = 5,
    CONFIRM_NEW_GAME = 6,
    CONFIRM_RESET_SETTINGS = 7,
    CONFIRM_DEFAULT_CONTROLS = 8,
    CONFIRM_DELETE_SLOT = 9,
    CONFIRM_SWITCH_ROM = 10,
};

// The menu's navigation input of one main-loop pass; the flags count one press each.
struct menu_input {
    int32_t up, down, left, right, accept, back, page_up, page_down;
    int32_t action;                // 0 none, 1 secondary (Tab / Y), 2 delete (Delete / X)
    int32_t pointer_x, pointer_y;  // -1 makes every hover test fail
    int32_t pointer_moved;
    int32_t click;  // the left button went down
    int32_t wheel;  // vertical wheel steps, positive away from the user
};

// Cleared input: no presses, no pointer.
void menu_input_clear(menu_input& in);

struct menu_layout {
    int32_t list_top, row_height, list_x, list_width, list_bottom, visible_rows;
    // Rows of two lines: the label, and the value under it (a page whose
    // labels and values do not fit beside each other).
    int32_t two_line;
};

struct dialog_state {
    confirm_action action;
    int32_t value;
    char message[256];
    // A path the action needs (the archive to switch to); kept apart from any
    // message or error text so that nothing shown later can replace it.
    char path[2048];
};

struct error_box_state {
    char title[64];
    char text[700];
    int32_t scroll;  // the first text line shown, when the text is longer than the box
};

// What the framework needs from the rest of the frontend. Every hook may be null.
struct menu_hooks {
    void* user;
    bool (*game_running)(void* user);
    bool (*menu_is_open)(void* user);  // null: open while the stack is not empty
    // Everything opening the menu does besides the stack: the menu-open flag,
    // the game inputs held back, the audio flushed and paused.
    void (*open_menu)(void* user);
    void (*close_menu)(void* user);  // the frame step's menu_close
    // Runs a confirmed action ("Yes"); the dialog has already been popped.
    void (*confirm)(void* user, const dialog_state& dialog);
};

// What the page being drawn is drawn on; set at the start of every presented frame.
struct menu_view {
    SDL_Renderer* renderer;
    int32_t width, height;  // output size
    int32_t ui_unit;
    uint32_t accent;        // the accent colour
    const char* game_title;
    uint64_t now, counter_frequency;  // performance counter
    // The page drawn now lies under a question or an error box, as the
    // ground it was asked from: it takes no input, and what it would say
    // waits until it is on top.
    bool beneath;
};

struct menu_state {
    int32_t page_stack[menu_stack_size];  // bottom first
    int32_t depth;
    int32_t cursor[menu_page_count];  // selected row of each page id, kept across visits
    int32_t scroll[menu_page_count];  // first visible row of each page id
    float highlight_y;                // smoothed top of the highlight; -1 places it at once
    uint64_t opened_at;               // counter time of the last page change
    menu_input input;
    menu_layout layout;
    int32_t item_counter;  // the next item of the page being drawn
    int32_t item_count;    // items of the last completed page
    char help_text[256];
    toast_state toast;
    dialog_state dialog;
    error_box_state error_box;
    capture_state capture;
    menu_view view;
    menu_hooks hooks;
};

// Zeroes the state: empty stack, cursors at row 0, no toast, no pointer.
void menu_state_init(menu_state& m);

// max(45, min(w * 100 / 1280, h * 100 / 760)).
int ui_unit_for(int w, int h);
// n u in pixels at the current unit.
inline int menu_u(const menu_state& m, int n) { return m.view.ui_unit * n / 100; }

// The toast over a menu sits above the footer's separator, so the help and
// the hint stay readable: its text size, its box's height, and the top of
// its box in an output of height h. While it shows, the list ends above it.
// A toast longer than the output's width wraps onto more lines (the box
// grows with them), so it keeps its start (what happened) and its end (the
// file and the reason) whole.
int toast_text_size(const menu_state& m);
int toast_box_height(const menu_state& m);
int menu_toast_top(const menu_state& m, int h);
constexpr int toast_max_lines = 4;
struct toast_lines {
    int32_t count;
    int32_t width;  // of the widest line
    char line[toast_max_lines][sizeof(toast_state::text) + 4];
};
// The toast's text laid out in lines at most as wide as the output leaves it
// (the view's width); what even four lines cannot hold is cut in the middle
// of the last one.
toast_lines toast_lay_out(const menu_state& m);

// The accent colours "Azure", "Amber", "Crimson", "Jade", "Violet", "Silver" (index mod 6).
uint32_t accent_colour(int accent);
const char* accent_name(int accent);

// Sets the view for this frame: output size, ui_unit, accent, title and the clock.
void menu_frame_begin(menu_state& m, SDL_Renderer* r, int w, int h, int accent, const char* game_title);

// The page on top (PAGE_MAIN while the stack is empty).
int menu_top(const menu_state& m);
// Page changes: each restarts the opening fade and places the highlight at once.
void menu_push(menu_state& m, int page);  // ignored beyond 16 pages (still a page change)
void menu_pop(menu_state& m);             // nothing below an empty stack
void menu_set_only(menu_state& m, int page);  // the stack becomes this page alone
void menu_page_changed(menu_state& m);

// Header and list geometry of a page; returns the visible row count.
int menu_page_begin(menu_state& m, const char* title, const char* subtitle);
// The width a page's subtitle line has, right of the accent bar.
int menu_subtitle_width(const menu_state& m);
// Over the game's picture a page is drawn on a panel at the output's left,
// this wide (55% of the output, and the list's width with its margin where
// that is more); the margin; the subtitle's width inside it (the picture
// right of it stays clear).
int menu_panel_width(const menu_state& m);
int menu_panel_margin(const menu_state& m);
int menu_panel_subtitle_width(const menu_state& m);
// As menu_page_begin, for a page drawn on that panel over the game: its
// subtitle's lines have the panel's subtitle width.
int menu_page_begin_in_panel(menu_state& m, const char* title, const char* subtitle);
// As menu_page_begin, for a page whose rows hold long values (key names):
// its list spans the page's whole width.
int menu_page_begin_wide(menu_state& m, const char* title, const char* subtitle);
// Whether a row's label and value fit beside each other in the list of the
// page being laid out (a changeable row measured with the frame it shows
// when selected).
bool menu_row_fits(const menu_state& m, const char* label, const char* value, bool changeable);
// Widens the list of the page being laid out to the page's whole width (as
// menu_page_begin_wide lays it out), for a page with nothing beside its list
// whose row would otherwise be cut with room to spare. Call it before the
// first row.
void menu_widen_list(menu_state& m);
// Makes every row of the page being laid out two lines tall, its value on
// the second line under its label, for a page whose rows do not all fit
// beside each other. Call it before the first row; returns the visible row count.
int menu_two_line_rows(menu_state& m);
// One row. A non-null change output marks the row as changeable and receives
// -1, 0 or +1. Returns 1 when the row was activated this frame.
int menu_item(menu_state& m, const char* label, const char* value, int* change, const char* help);
// As menu_item; a disabled row can be selected and shows its help but never
// reports a change or an activation.
int menu_item_enabled(menu_state& m, const char* label, const char* value, bool enabled, int* change,
                      const char* help);
// Moves the cursor, scrolls, draws the scroll bar and the footer (nothing at
// all for a page without items).
void menu_page_end(menu_state& m);

// A slot thumbnail fitted into a box and turned like the picture. Returns SDL's result.
int thumbnail_draw(SDL_Renderer* r, SDL_Texture* t, int x, int y, int w, int h, double aspect, int rotation);
