// Pen tracking: the three pen events of a stroke (the stylus put down, moved,
// lifted), classified into a slide code (panel_tables.h) and handed to the key
// actions. Every position is in pixels of the keyboard window, x to the right
// and y downwards from its top left corner; north is up. Process-wide state,
// keyboard window's thread only.
#pragma once
#include "keyboard/pen_state.h"

const PenState& CurrentPenState();

// Rebuilds the two 512-entry hit tables for the current side-bar position.
void BuildHitTables();
// Starts the keyboard for pen input: the hit tables, then every zone with all
// modes off (StartKeyboard).
void StartKeyboardInput();
// Grid column (0 to 12) of pixel column x, grid row (0 to 4) of pixel row y;
// 255 (NoCell) where no band lies, the gaps between keys' bands included.
BYTE HitColumn(int x);
BYTE HitRow(int y);

// The half flag of a point within its cell: 1 when the point lies above the
// cell's diagonal rising from its bottom left corner at 45 degrees, 0 on or
// below it. A symbol key split in halves ("half cells") types its upper
// character for 1 and its lower one for 0. Only for a point inside a cell
// (HitColumn and HitRow not 255).
int HalfFlag(int x, int y);
// The slide code of a stroke from (x0, y0) to (x1, y1): TapCode (-1) when it
// is shorter than the "Short slide distance" setting; else the compass
// direction of the nearest of eight 45-degree sectors, 0 to 7, plus
// LongSlideOffset when it is at least the "Long slide distance". Any ints,
// however far apart: the arithmetic is 64-bit.
int ClassifyStroke(int x0, int y0, int x1, int y1);

// Pen events. PenDown outside every cell starts no stroke, and the moves and
// lift that follow it do nothing; within a stroke, PenMove shows the slide's
// feedback whenever its code changes, and PenUp hands the final code to the
// key actions and restores the key.
void PenDown(int x, int y);
void PenMove(int x, int y);
void PenUp(int x, int y);
