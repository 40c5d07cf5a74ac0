// The host as an on-screen keyboard for the X desktop (--inject): only the
// input panel, docked at the bottom of the X screen, always on top and never
// focused, typing through XTest into whichever application has the focus.
// The mouse is the stylus.
#pragma once
#include "device/input-panel-host/host_options.h"

// Runs until SIGINT or SIGTERM; returns the exit status (1 when the display
// or the input method cannot be started).
int RunDesktopHost(HostOptions options);
