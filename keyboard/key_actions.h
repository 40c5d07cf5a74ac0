// What the keys do: the keyboard modes, the panel each zone shows because of
// them, and the pen-down and pen-up action of every key kind. Process-wide
// state, keyboard window's thread only.
#pragma once
#include "keyboard/keyboard_grid.h"
#include "keyboard/panel_tables.h"
#include "keyboard/pen_state.h"

struct KeyboardModes {
    bool capsLock;
    bool shift;                // one-shot
    bool ctrl;                 // one-shot
    bool alt;                  // one-shot
    int numberMode;            // 0 letters, 1 numbers in MainZone
    int accentMode;            // 0 none, 1 grave, 2 acute, 3 circumflex, 4 umlaut; one-shot
    int previousAccentMode;
    // Cell of the last pen-down on each key, to draw it pressed or released later.
    GridCell capsLockCell;
    GridCell shiftCell;
    GridCell ctrlCell;
    GridCell altCell;          // the Escape/Alt key that was slid
    GridCell accentCells[4];   // grave, acute, circumflex, umlaut
};

const KeyboardModes& CurrentModes();

// Builds every zone from the settings, all modes off. StartKeyboardInput
// also readies pen tracking.
void StartKeyboard();
void StopKeyboard();

// Called by pen tracking with the stroke: the tap kind of its pen-down cell,
// its cell and, at pen-up, its slide code.
void PenDownAction(const PenState& pen);
void PenUpAction(const PenState& pen);

// The focused field (platform/text_field.h) as the host reports it: a field
// for digits takes the focus on the numbers panel, and the next field that
// is not for digits on the letters again.
void FollowFieldPurpose();
// Forgets the last field followed, so that the next one known takes the focus.
void ForgetFieldPurpose();

void SelectMainPanel(bool draw);
void SelectSymbolPanel();
// Switches off Shift, Ctrl, Alt and the accent mode.
void ReleaseOneShots();

// Draws the key holding the grid cell pressed and marks the cell; release
// inverts it back and clears the marks of the whole key.
void PressKey(GridCell cell);
void ReleaseKey(GridCell cell);

// The keyboard menu belongs to the keyboard window, which installs the opener
// the menu key calls with its cell; with no window there is no menu to open.
using KeyboardMenuOpener = void (*)(GridCell menuKey);
void SetKeyboardMenuOpener(KeyboardMenuOpener opener);
