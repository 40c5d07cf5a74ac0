// Pen tracking: the three pen events of a stroke, classified into a slide code
// and handed to the key actions. Process-wide state, keyboard window's thread only.
#pragma once
#include "keyboard/keyboard_grid.h"
#include "keyboard/panel_tables.h"

struct PenState {
    int downX;                 // pen-down position
    int downY;
    GridCell downCell;         // 255, 255 while no stroke is in progress
    int halfFlag;              // of the pen-down point
    GridCell previousCell;     // of the last accepted pen-down, kept across strokes
    int repeatCount;           // accepted pen-downs in a row on previousCell
    WCHAR tapCharacter;        // the pen-down cell evaluated as a tap
    KeyKind tapKind;
    int slideCode;             // latest classification
    int shownSlideCode;        // slide whose feedback is on screen, -1 for none
};

const PenState& CurrentPenState();

// Rebuilds the two 512-entry hit tables for the current side-bar position.
void BuildHitTables();
// Column of pixel x, row of pixel y; 255 where no band lies.
BYTE HitColumn(int x);
BYTE HitRow(int y);

int HalfFlag(int x, int y);
int ClassifyStroke(int x0, int y0, int x1, int y1);

// Pen events at keyboard-window coordinates.
void PenDown(int x, int y);
void PenMove(int x, int y);
void PenUp(int x, int y);
