// The panel's band of the X screen, reserved for it: _NET_WM_STRUT_PARTIAL
// (and _NET_WM_STRUT for older window managers) on the panel's window, so
// that the window manager keeps maximised windows and its work area above it.
// Process-wide, user-interface thread only.
#pragma once

// Reserves the `band` rows at the bottom of the X root window, over the
// root's columns `first` to `last`, for `window`; a band of 0 reserves
// nothing, and so does an X display that cannot be reached.
void ReserveBottomBand(unsigned long window, int band, int first, int last);

// The height of the X root window, which struts are measured from; 0 when the
// X display cannot be reached.
int RootHeight();

// Closes the connection the reservations were made on.
void StopDocking();
