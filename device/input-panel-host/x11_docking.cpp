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

int RootHeight() { return Connected() ? DisplayHeight(Dock, DefaultScreen(Dock)) : 0; }

void StopDocking() {
    if (Dock != nullptr) XCloseDisplay(Dock);
    Dock = nullptr;
}
