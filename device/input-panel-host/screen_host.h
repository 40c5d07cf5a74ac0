// The host on screen: a window that shows the simulated device screen, with
// a text pad as the focused application above the input panel, and a menu
// bar whose input-panel button shows and hides the panel. The mouse is the
// stylus.
#pragma once
#include "device/input-panel-host/host_options.h"

// Runs until the window is closed; returns the exit status (1 when the input
// method cannot be started).
int RunScreenHost(const HostOptions& options);
