// The keyboard's pop-up menu, opened by the menu key: help, the About box, the
// options program and the number of advisory lines.
#pragma once
#include "keyboard/keyboard_menu_rows.h"

// Builds the menu, shows it just above the input panel and carries out the choice.
void ShowKeyboardMenu();
