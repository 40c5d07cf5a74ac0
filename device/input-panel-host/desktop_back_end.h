// What the desktop host (--inject) needs of the desktop it runs on: to dock
// there and undock, to reserve the panel's band, to show a popup, to type
// into the focused application. X11 and Wayland are each one file behind
// this table (x11_desktop.cpp, wayland_desktop.cpp); the host's main chooses
// one at start and every call goes through it, so a third desktop is a third
// file. Process-wide, user-interface thread only.
#pragma once
#include <string>

#include "device/input-panel-host/host_options.h"
#include "device/input-panel-host/key_injection.h"
#include "platform/win_types.h"

class QWidget;

struct DesktopBackEnd {
    // Qt's platform for the host's own windows: the desktop's display, or
    // offscreen when the back end shows their pictures on surfaces of its own.
    const char* qtPlatform;
    // Connects to the desktop and measures the screen the panel docks on (the
    // output `options.output` names, else the first) into `options` (its size
    // and the panel's bottom row). When that screen changes later, the back
    // end tells the host (ChangeHostScreen) and calls `placeAgain`. 0 when
    // docked; else the exit status (1: the desktop cannot dock the panel, 2:
    // the command line names no output it has) with the reason in `error`.
    int (*dock)(HostOptions& options, void (*placeAgain)(), std::string& error);
    // Once the host runs: the desktop's work area becomes the visible desktop,
    // and the panel starts following text fields where the desktop tells them.
    void (*takeWorkArea)();
    // Takes every surface and reservation away and disconnects; harmless
    // after a dock that failed.
    void (*undock)();
    // Makes a window of the host float over the desktop without ever taking
    // the keyboard focus from the application being typed into.
    void (*keepUnfocused)(QWidget* window);
    // Places the panel's window at `rect` of the screen and, while `shown`,
    // keeps its band at the bottom of the screen free of other windows.
    void (*reserveBand)(QWidget* panel, const RECT& rect, bool shown);
    // Shows `popup`, `width` by `height`, at the screen's right edge with its
    // bottom at row `bottom`; hides it unless `shown`. On X11 its band is
    // reserved as the panel's is, so that it covers no other window. (The
    // menus, message boxes and dialogs of the keyboard are Qt's; a back end
    // whose Qt platform is offscreen shows them too.)
    void (*showPopup)(QWidget* popup, int width, int height, int bottom, bool shown);
    // Connects the typing (StartInjection); null with the reason in `error`.
    const KeyTarget* (*startKeys)(std::string& error);
};

extern const DesktopBackEnd X11Desktop;
extern const DesktopBackEnd WaylandDesktop;

// Wayland when WAYLAND_DISPLAY names a display, else X11.
const DesktopBackEnd& DesktopOfEnvironment();
