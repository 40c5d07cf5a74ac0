// What docks the host's windows on the X screen: each one's band reserved
// with _NET_WM_STRUT_PARTIAL (and _NET_WM_STRUT for older window managers),
// so that the window manager keeps maximised windows and its work area above
// it, and each one on every workspace. Process-wide, user-interface thread
// only.
#pragma once

// Reserves the `band` rows at the bottom of the X root window, over the
// root's columns `first` to `last`, for `window`; a band of 0 reserves
// nothing, and so does an X display that cannot be reached.
void ReserveBottomBand(unsigned long window, int band, int first, int last);

// Puts `window`, not mapped yet, on every workspace: _NET_WM_DESKTOP
// 0xFFFFFFFF and _NET_WM_STATE_STICKY, which the window manager reads when it
// takes the window (and forgets when the window is withdrawn, so each mapping
// needs them again). Waits until the X server has them, so that they are
// there before the map request of another connection. False when the X
// display cannot be reached.
bool StickToEveryWorkspace(unsigned long window);

// The height of the X root window, which struts are measured from; 0 when the
// X display cannot be reached.
int RootHeight();

// Closes the connection the reservations were made on.
void StopDocking();
