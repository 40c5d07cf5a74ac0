// The keyboard's pop-up menu, opened by the menu key: help, the About box, the
// options program and the number of advisory lines.
#pragma once
#include "keyboard/keyboard_grid.h"
#include "keyboard/keyboard_menu_rows.h"

// Builds the menu, shows it and carries out the choice: on the handheld's
// screen just above the input panel, on a desktop just above `menuKey`, the
// cell the menu key was tapped in.
void ShowKeyboardMenu(GridCell menuKey);
