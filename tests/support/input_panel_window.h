// The window a host gives an input method to live in: a visible top-level
// window of class "SipWndClass" at the panel's place, with no behaviour of its own.
#pragma once
#include "platform/window.h"

// Registers the class and creates the window at (0, top), `width` x `height`;
// null when either fails.
HWND CreateInputPanelWindow(int top, int width, int height);
// Destroys it and unregisters the class.
void DestroyInputPanelWindow(HWND window);
