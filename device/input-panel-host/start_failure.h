// A desktop host that cannot start was often started from the desktop's menu,
// with no terminal to read its standard error on: it says why there and, where
// its display shows message boxes, in a box as well.
#pragma once
#include <string>

// "input-panel-host: <line>" on standard error, then the box "Tapora
// Keyboard" (the menu entry's name) holding `text` (UTF-8) where the
// application object's display shows boxes.
void ReportStartFailure(const std::string& line, const std::string& text);
