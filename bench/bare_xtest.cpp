#include "bench/bare_xtest.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

namespace {

// The connection, the key of 'e' and the code lent to characters the map
// lacks; one per benchmark program.
Display* Connection = nullptr;
KeyCode Key = 0;
KeyCode Spare = 0;

// The lowest key code without symbols: the host lends the highest first, so
// that the two never share one.
KeyCode LowestEmptyKeyCode() {
    int first = 0, last = 0, width = 0;
    XDisplayKeycodes(Connection, &first, &last);
    KeySym* map = XGetKeyboardMapping(Connection, static_cast<KeyCode>(first), last - first + 1, &width);
    if (map == nullptr) return 0;
    KeyCode found = 0;
    for (int code = first; code <= last && found == 0; ++code) {
        const KeySym* row = map + (code - first) * width;
        if (std::all_of(row, row + width, [](KeySym s) { return s == NoSymbol; })) found = static_cast<KeyCode>(code);
    }
    XFree(map);
    return found;
}

}  // namespace

bool OpenBareXTest(const char* displayName) {
    CloseBareXTest();
    Connection = XOpenDisplay(displayName);
    int event = 0, error = 0, major = 0, minor = 0;
    if (Connection && !XTestQueryExtension(Connection, &event, &error, &major, &minor)) CloseBareXTest();
    if (Connection) {
        Key = XKeysymToKeycode(Connection, XK_e);
        Spare = LowestEmptyKeyCode();
    }
    return Connection != nullptr && Key != 0 && Spare != 0;
}

void TypeBareKey() {
    XTestFakeKeyEvent(Connection, Key, True, CurrentTime);
    XTestFakeKeyEvent(Connection, Key, False, CurrentTime);
    XSync(Connection, True);  // the map changes' notices are of no use here
}

bool TypeBareText(const std::u32string& text) {
    KeySym lent = NoSymbol;
    for (const char32_t ch : text) {
        // Latin-1 characters are their own key symbols. The connection never
        // takes in the map's changes: its copy is the map as it first was.
        KeySym keysym = ch;
        KeyCode code = XKeysymToKeycode(Connection, keysym);
        if (code == 0) {
            if (lent != NoSymbol && keysym != lent) return false;
            if (lent == NoSymbol) XChangeKeyboardMapping(Connection, Spare, 1, &keysym, 1);
            lent = keysym;
            code = Spare;
        }
        XTestFakeKeyEvent(Connection, code, True, CurrentTime);
        XTestFakeKeyEvent(Connection, code, False, CurrentTime);
    }
    XSync(Connection, True);  // the map changes' notices are of no use here
    return true;
}

void CloseBareXTest() {
    if (Connection) {
        if (Spare != 0) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(Connection, Spare, 1, &none, 1);
        }
        XCloseDisplay(Connection);
    }
    Connection = nullptr;
    Key = 0;
    Spare = 0;
}
