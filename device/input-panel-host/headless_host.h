// The host without a user: runs a script of pen strokes and panel commands
// against the selected input method, one line at a time as the lines arrive,
// and prints the trace of `tapora replay`: every event the method sends, the
// panel requests, programs it would start, menus, message boxes and dialogs
// with their answers, and messages other processes post to its window.
// With --inject the key events are typed into the desktop's focused
// application instead of the trace's text.
#pragma once
#include "device/input-panel-host/desktop_back_end.h"
#include "device/input-panel-host/host_options.h"

// Runs the whole session in the program's QApplication, typing with
// --inject through `desktop`; returns the exit status: 0 done, 1 the input
// method could not be started, 2 a bad script.
int RunHeadlessHost(const HostOptions& options, const DesktopBackEnd& desktop);
