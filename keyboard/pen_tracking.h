// Pen tracking: the three pen events of a stroke, classified into a slide code
// and handed to the key actions. Process-wide state, keyboard window's thread only.
#pragma once
#include "keyboard/pen_state.h"

const PenState& CurrentPenState();

// Rebuilds the two 512-entry hit tables for the current side-bar position.
void BuildHitTables();
// Starts the keyboard for pen input: the hit tables, then every zone with all
// modes off (StartKeyboard).
void StartKeyboardInput();
// Column of pixel x, row of pixel y; 255 where no band lies.
BYTE HitColumn(int x);
BYTE HitRow(int y);

int HalfFlag(int x, int y);
int ClassifyStroke(int x0, int y0, int x1, int y1);

// Pen events at keyboard-window coordinates.
void PenDown(int x, int y);
void PenMove(int x, int y);
void PenUp(int x, int y);
