// Where the X server's keyboard focus is, asked of the server itself: Qt lets
// go of a window's activation only a moment after the focus left it.
// Process-wide, user-interface thread only.
#pragma once

// Whether the focus is in `window` or one of its descendants; false when the
// X display cannot be reached.
bool X11FocusIsWithin(unsigned long window);

// Closes the connection the questions were asked on.
void StopAskingX11Focus();
