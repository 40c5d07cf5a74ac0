// The input-panel host's command line, as HostUsage describes it.
#pragma once
#include <string>

#include "platform/command_line.h"
#include "platform/device_constants.h"

struct HostOptions {
    std::string library;    // empty: the registered library, else the one built beside the host
    int screenWidth = HandheldScreenWidth;  // the simulated device screen
    int screenHeight = HandheldScreenHeight;
    int sipBottom = -1;     // the panel's bottom row; -1: the screen height less the menu bar
    bool headless = false;
    std::string script;     // headless: the script file; empty or "-" for standard input
    bool advisories = false;  // headless: trace the advisory lines too
    bool inject = false;    // type into the desktop's focused application
    std::string output;     // --inject: the output the panel docks on; empty: the first
    // --inject: show the panel when a text field takes the focus and hide it when
    // none has it. -1: the display's default (on where the Wayland compositor
    // offers an input method, off on X11); 0 off; 1 on.
    int autoShow = -1;
    bool traceFields = false;  // --inject: print the focused fields on standard output
    bool help = false;
    bool version = false;
};

extern const CommandUsage HostUsage;

// Fills `options` from argv[1..]; false with the reason in `error` for a
// command line it cannot take. `menuBarHeight` gives the default bottom.
// PATH and FILE come out as Linux paths (FILE "-" stays standard input).
[[nodiscard]] bool ParseHostOptions(int argc, char** argv, int menuBarHeight, HostOptions& options, std::string& error);
