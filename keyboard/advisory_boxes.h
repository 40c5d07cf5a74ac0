// The two advisory-line boxes below the keys: text boxes with ids 10 and 11
// that tell the keyboard window when they are tapped. Their text is set through
// the window's surface (SetAdvisoryLineText).
#pragma once
#include "platform/window.h"

void CreateAdvisoryLines(HWND keyboardWindow);
void DestroyAdvisoryLines();
