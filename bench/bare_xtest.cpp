/*
 * Opening fills one shared connection and key code, typing sends that key through them, and
 * closing clears both, so typing needs a successful open first.
 */
#include "bench/bare_xtest.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The connection and the key it types; one per benchmark program.
Display* Connection = nullptr;
// 0 means no key: XKeysymToKeycode returns it when no key carries the keysym.
KeyCode Key = 0;

}  // namespace

// Closing first keeps a repeated call from leaking the earlier connection.
bool OpenBareXTest(const char* displayName) {
    CloseBareXTest();
    Connection = XOpenDisplay(displayName);
    int event = 0, error = 0, major = 0, minor = 0;
    if (Connection && !XTestQueryExtension(Connection, &event, &error, &major, &minor)) CloseBareXTest();
    if (Connection) Key = XKeysymToKeycode(Connection, XK_e);
    return Connection != nullptr && Key != 0;
}

// XSync waits until the server has processed both events; False keeps queued events.
void TypeBareKey() {
    XTestFakeKeyEvent(Connection, Key, True, CurrentTime);
    XTestFakeKeyEvent(Connection, Key, False, CurrentTime);
    XSync(Connection, False);
}

// The null check and the resets make repeated calls harmless.
void CloseBareXTest() {
    if (Connection) XCloseDisplay(Connection);
    Connection = nullptr;
    Key = 0;
}
