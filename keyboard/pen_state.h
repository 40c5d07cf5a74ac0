// The state of the stroke in progress, which pen tracking keeps and hands to
// the key actions.
#pragma once
#include "keyboard/keyboard_grid.h"
#include "keyboard/panel_tables.h"

struct PenState {
    int downX;                 // pen-down position
    int downY;
    GridCell downCell;         // 255, 255 while no stroke is in progress
    int halfFlag;              // of the pen-down point: 1 above its cell's diagonal, 0 below (HalfFlag)
    GridCell previousCell;     // of the last accepted pen-down, kept across strokes
    int repeatCount;           // accepted pen-downs in a row on previousCell
    WCHAR tapCharacter;        // the pen-down cell evaluated as a tap
    KeyKind tapKind;
    int slideCode;             // latest classification
    int shownSlideCode;        // slide whose feedback is on screen, -1 for none
};
