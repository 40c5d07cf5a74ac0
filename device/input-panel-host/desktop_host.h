// The host as an on-screen keyboard for the desktop (--inject): only the
// input panel, docked at the bottom of the screen with its band reserved (an
// X11 strut, a Wayland layer surface's exclusive zone), always on top and
// never focused, typing into whichever application has the focus (XTest, a
// Wayland virtual keyboard), all of it through the desktop's back end. The
// mouse or the touch screen is the stylus.
#pragma once
#include "device/input-panel-host/desktop_back_end.h"
#include "device/input-panel-host/host_options.h"

// Runs on `desktop` until SIGINT or SIGTERM; returns the exit status (1 when
// the display or the input method cannot be started, 2 when --output names
// none of the desktop's outputs).
int RunDesktopHost(HostOptions options, const DesktopBackEnd& desktop);
