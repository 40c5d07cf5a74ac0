// The options sheet as a Qt window: a top-level window of class "Dialog"
// titled "Tapora Options" that holds the four pages as tabs, each page built
// when it is first shown, above a bar with OK and Cancel. Every control has
// its id as its object name.
#pragma once
#include "platform/window.h"

// Starts a sheet (the options are read), creates it over the part of the
// screen that the input panel leaves free with its first page open, and shows
// it. Null when the window cannot be made. WM_COMMAND IDOK accepts and closes
// it; IDCANCEL and WM_CLOSE close it without writing; its destruction ends the
// event loop.
HWND CreateOptionsSheet();

// Runs a sheet until it has closed.
void RunOptionsSheet();
