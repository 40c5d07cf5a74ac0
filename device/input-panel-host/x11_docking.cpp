#include "device/input-panel-host/x11_docking.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The connection the properties are set on, opened at first use.
Display* Dock = nullptr;

bool Connected() {
    if (Dock == nullptr) Dock = XOpenDisplay(nullptr);
    return Dock != nullptr;
}

}  // namespace

void ReserveBottomBand(unsigned long window, int band, int first, int last) {
    if (!Connected()) return;
    const Atom partial = XInternAtom(Dock, "_NET_WM_STRUT_PARTIAL", False);
    const Atom strut = XInternAtom(Dock, "_NET_WM_STRUT", False);
    if (band <= 0) {
        XDeleteProperty(Dock, window, partial);
        XDeleteProperty(Dock, window, strut);
    } else {
        // left, right, top, bottom, then the start and end of each side's
        // span: left y, right y, top x, bottom x.
        // Format 32 properties travel as longs.
        const long values[12] = {0, 0, 0, band, 0, 0, 0, 0, 0, 0, first, last};
        const auto* data = reinterpret_cast<const unsigned char*>(values);
        XChangeProperty(Dock, window, partial, XA_CARDINAL, 32, PropModeReplace, data, 12);
        XChangeProperty(Dock, window, strut, XA_CARDINAL, 32, PropModeReplace, data, 4);
    }
    XFlush(Dock);
}

bool StickToEveryWorkspace(unsigned long window) {
    if (!Connected()) return false;
    const long everyWorkspace = 0xFFFFFFFF;
    XChangeProperty(Dock, window, XInternAtom(Dock, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everyWorkspace), 1);
    // Qt adds its own states to the list when it maps the window.
    const Atom state = XInternAtom(Dock, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(Dock, "_NET_WM_STATE_STICKY", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    bool stuck = false;
    if (XGetWindowProperty(Dock, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &left, &data) ==
            Success &&
        data != nullptr && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !stuck; ++i) stuck = atoms[i] == sticky;
    }
    if (data) XFree(data);
    if (!stuck) {
        const auto* added = reinterpret_cast<const unsigned char*>(&sticky);
        XChangeProperty(Dock, window, state, XA_ATOM, 32, PropModeAppend, added, 1);
    }
    XSync(Dock, False);
    return true;
}

int RootHeight() { return Connected() ? DisplayHeight(Dock, DefaultScreen(Dock)) : 0; }

void StopDocking() {
    if (Dock != nullptr) XCloseDisplay(Dock);
    Dock = nullptr;
}
