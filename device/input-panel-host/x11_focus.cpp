#include "device/input-panel-host/x11_focus.h"

#include <X11/Xlib.h>

namespace {

// The connection the questions are asked on, opened at first use.
Display* Asked = nullptr;

// A window gone between two questions ends the walk, never the host.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool X11FocusIsWithin(unsigned long window) {
    if (Asked == nullptr) {
        Asked = XOpenDisplay(nullptr);
        if (Asked == nullptr) return false;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(Asked, &focus, &revert);
    const Window root = DefaultRootWindow(Asked);
    XErrorHandler previous = XSetErrorHandler(IgnoreError);
    bool within = false;
    // Up from the focus window to the root: the focus may be on a child.
    while (focus != None && focus != PointerRoot && focus != root && !within) {
        within = focus == window;
        Window rootOf = None, parent = None, *children = nullptr;
        unsigned count = 0;
        const bool known = XQueryTree(Asked, focus, &rootOf, &parent, &children, &count) != 0;
        if (children) XFree(children);
        focus = known ? parent : None;
    }
    XSetErrorHandler(previous);
    return within;
}

void StopAskingX11Focus() {
    if (Asked != nullptr) XCloseDisplay(Asked);
    Asked = nullptr;
}
