#include "device/input-panel-host/x11_injection.h"

// Qt's first: Xlib's macros (None, Bool) would break its headers.
#include <QAbstractEventDispatcher>

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "device/input-panel-host/field_echo.h"
#include "platform/input_panel.h"
#include "platform/virtual_keys.h"

namespace {

// A key code lent to a character the keyboard map lacks, with what it held.
// It keeps the character until the code is needed for another one or the
// host ends: an application looks a key up when it reads the event, and a
// map already given back by then would make the key type nothing.
struct LentKey {
    KeyCode code = 0;
    KeySym lent = NoSymbol;
    std::vector<KeySym> own;  // its symbols before, one row of the map
    unsigned long lentAt = 0;
};

// The character key between its key-down and key-up, and the modifier keys
// changed for it.
struct CharacterPress {
    KeyCode code = 0;  // 0: none is down
    std::vector<KeyCode> shiftsLifted;  // Shift keys let go for a character of the first level
    KeyCode shiftAdded = 0;             // a Shift key pressed for one of the second level
    KeyCode ctrlAdded = 0;              // a Ctrl key pressed for a Ctrl code
};

// The key and Shift state found to type a key symbol in one keyboard state
// (its modifiers and group), kept until the map of that key code changes.
struct FoundLevel {
    KeySym keysym = NoSymbol;
    unsigned mods = 0;
    unsigned group = 0;
    KeyCode code = 0;
    bool shifted = false;
};
// Enough for the characters of a long expansion; when full, it starts again.
constexpr std::size_t FoundLevelsKept = 64;
// How long a lent key code typed just before the host stops keeps its character.
constexpr std::chrono::milliseconds LentKeysLinger(250);

// The connection, what it knows of the keyboard, and what it changed; one per
// process. Asking the server costs a round trip each time, so the keyboard
// state and the modifier map are kept from the events that tell their
// changes, and the state is asked again only after a modifier key of ours
// moved, whose own event may still be on its way. The key found for a
// character is kept too: a change of the map elsewhere (another program
// lending a key code) leaves it as it was, and Xlib's own copy of the map,
// whose refresh costs a round trip, is brought up to date only when a
// character has to be looked up again. The key events of one pass of the
// event loop go out together as it is about to wait, in one write; a change
// of the map goes out at once, after the keys before it, and is synced.
struct Injection {
    Display* display = nullptr;
    xcb_connection_t* xcb = nullptr;        // the display's own, which the key events go through
    int xkbEvent = -1;                      // XKB's event code; -1: the display has no XKB
    XkbStateRec state = {};                 // the keyboard state, when `stateKnown`
    bool stateKnown = false;
    unsigned long stateSerial = 0;          // the request the state was asked with; older events are stale
    XModifierKeymap* modifiers = nullptr;   // the modifier map, kept from MappingNotify events
    bool capsLocked = false;    // the desktop's Caps Lock turned on for the latch
    CharacterPress press;
    std::vector<LentKey> lent;
    unsigned long lendings = 0;  // orders the lent keys by when they were lent
    std::vector<FoundLevel> found;
    std::vector<XMappingEvent> mapChanges;  // not yet given to Xlib's copy of the map
    bool flushPending = false;
    bool socketRead = false;  // in this pass of the event loop (ReadEvents)
    std::chrono::steady_clock::time_point lentPressedAt;  // the last press of a lent key code
    QMetaObject::Connection flushBeforeWaiting;
};
// The connection to the X server the host types into: one per process, opened
// once and used only from the user-interface thread.
Injection X;

void TakeState(const XkbStateNotifyEvent& event) {
    if (event.serial < X.stateSerial) return;  // from before the state was last asked
    XkbStateRec& state = X.state;
    state.group = static_cast<unsigned char>(event.group);
    state.locked_group = static_cast<unsigned char>(event.locked_group);
    state.base_group = static_cast<unsigned short>(event.base_group);
    state.latched_group = static_cast<unsigned short>(event.latched_group);
    state.mods = static_cast<unsigned char>(event.mods);
    state.base_mods = static_cast<unsigned char>(event.base_mods);
    state.latched_mods = static_cast<unsigned char>(event.latched_mods);
    state.locked_mods = static_cast<unsigned char>(event.locked_mods);
    state.compat_state = static_cast<unsigned char>(event.compat_state);
    state.grab_mods = event.grab_mods;
    state.compat_grab_mods = event.compat_grab_mods;
    state.lookup_mods = event.lookup_mods;
    state.compat_lookup_mods = event.compat_lookup_mods;
    state.ptr_buttons = static_cast<unsigned short>(event.ptr_buttons);
}

void ReadModifierMap() {
    if (X.modifiers != nullptr) XFreeModifiermap(X.modifiers);
    X.modifiers = XGetModifierMapping(X.display);
}

// Forgets the keys found on the key codes `first` to `first + count - 1`.
void ForgetFoundLevels(int first, int count) {
    std::erase_if(X.found, [first, count](const FoundLevel& level) {
        return level.code >= first && level.code < first + count;
    });
}

// Brings Xlib's copy of the map up to date: a round trip for each change.
void RefreshMap() {
    for (XMappingEvent& change : X.mapChanges) XRefreshKeyboardMapping(&change);
    X.mapChanges.clear();
}

// Takes in the events that have arrived, without waiting for any. The socket
// is read once a pass of the event loop (and after a sync); between, what
// Xlib read while it waited for a reply: an event later than the pass's first
// character is one still on its way.
void ReadEvents() {
    const int mode = X.socketRead ? QueuedAlready : QueuedAfterReading;
    X.socketRead = static_cast<bool>(X.flushBeforeWaiting);
    while (XEventsQueued(X.display, mode) > 0) {
        XEvent event;
        XNextEvent(X.display, &event);
        if (event.type == X.xkbEvent) {
            const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
            if (xkb.any.xkb_type == XkbStateNotify) TakeState(xkb.state);
        } else if (event.type == MappingNotify && event.xmapping.request == MappingKeyboard) {
            ForgetFoundLevels(event.xmapping.first_keycode, event.xmapping.count);
            X.mapChanges.push_back(event.xmapping);
        } else if (event.type == MappingNotify) {
            RefreshMap();
            XRefreshKeyboardMapping(&event.xmapping);
            X.found.clear();
            if (event.xmapping.request == MappingModifier) ReadModifierMap();
        }
    }
}

bool UsedByModifier(KeyCode code) {
    const XModifierKeymap* map = X.modifiers;
    if (map == nullptr) return true;
    const KeyCode* begin = map->modifiermap;
    const KeyCode* end = begin + 8 * map->max_keypermod;
    return std::find(begin, end, code) != end;
}

// On the XCB connection, whose flush only writes: Xlib's XFlush reads the
// socket for events after every write too. XCB sends whatever Xlib holds first.
void FakeKey(KeyCode code, bool down) {
    xcb_test_fake_input(X.xcb, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (UsedByModifier(code)) X.stateKnown = false;
}

KeyCode CodeOf(KeySym keysym) {
    if (keysym == NoSymbol) return 0;
    RefreshMap();
    return XKeysymToKeycode(X.display, keysym);
}

// The keyboard state as the events read so far leave it.
const XkbStateRec& KeyboardState() {
    if (!X.stateKnown) {
        X.stateSerial = NextRequest(X.display);
        XkbGetState(X.display, XkbUseCoreKbd, &X.state);
        // Without XKB there are no events to follow the state with.
        X.stateKnown = X.xkbEvent >= 0;
    }
    return X.state;
}

// What an application's XLookupString makes of `code` in `state`.
KeySym LookedUp(KeyCode code, unsigned state) {
    RefreshMap();
    XKeyEvent event = {};
    event.type = KeyPress;
    event.display = X.display;
    event.keycode = code;
    event.state = state;
    KeySym keysym = NoSymbol;
    char text[16];
    XLookupString(&event, text, sizeof text, &keysym, nullptr);
    return keysym;
}

// Whether `code` types `keysym` with the desktop's modifiers, Shift as it
// is or else changed; `shifted` says which Shift state it needs.
bool FindLevel(KeyCode code, KeySym keysym, bool& shifted) {
    if (code == 0) return false;
    const XkbStateRec& state = KeyboardState();
    const bool shiftNow = (state.mods & ShiftMask) != 0;
    for (const bool shift : {shiftNow, !shiftNow}) {
        const unsigned mods = (state.mods & ~ShiftMask) | (shift ? ShiftMask : 0);
        if (LookedUp(code, XkbBuildCoreState(mods, state.group)) == keysym) {
            shifted = shift;
            return true;
        }
    }
    return false;
}

// The key codes of modifier `index` (ShiftMapIndex, ...) that are down now.
// Which keys are down is asked only while one of the modifier's keys is held.
std::vector<KeyCode> ModifierKeysDown(int index) {
    std::vector<KeyCode> down;
    const XModifierKeymap* map = X.modifiers;
    if (map == nullptr || (KeyboardState().base_mods & (1u << index)) == 0) return down;
    char keys[32];
    XQueryKeymap(X.display, keys);
    for (int i = 0; i < map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[index * map->max_keypermod + i];
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) down.push_back(code);
    }
    return down;
}

bool IsLent(int code) {
    return std::any_of(X.lent.begin(), X.lent.end(), [code](const LentKey& key) { return key.code == code; });
}

// A key code not lent yet: one without symbols, else (only when none has been
// lent) the highest that no modifier uses; 0 when there is none.
KeyCode FreeKeyCode(std::vector<KeySym>& own) {
    int first = 0, last = 0, width = 0;
    XDisplayKeycodes(X.display, &first, &last);
    KeySym* map = XGetKeyboardMapping(X.display, static_cast<KeyCode>(first), last - first + 1, &width);
    if (map == nullptr) return 0;
    int chosen = 0;
    for (int code = last; code >= first && chosen == 0; --code) {
        const KeySym* row = map + (code - first) * width;
        if (!IsLent(code) && std::all_of(row, row + width, [](KeySym s) { return s == NoSymbol; })) chosen = code;
    }
    for (int code = last; code >= first && chosen == 0 && X.lent.empty(); --code) {
        if (!UsedByModifier(static_cast<KeyCode>(code))) chosen = code;
    }
    if (chosen != 0) own.assign(map + (chosen - first) * width, map + (chosen - first + 1) * width);
    XFree(map);
    return static_cast<KeyCode>(chosen);
}

// The key code lent to `keysym`: the one it already has, a free one, or the
// one lent longest ago; 0 when the display has none to lend.
KeyCode LendKey(KeySym keysym) {
    for (LentKey& key : X.lent) {
        if (key.lent == keysym) {
            key.lentAt = ++X.lendings;
            return key.code;
        }
    }
    LentKey* key = nullptr;
    std::vector<KeySym> own;
    if (const KeyCode code = FreeKeyCode(own); code != 0) {
        key = &X.lent.emplace_back(LentKey{code, NoSymbol, own, 0});
    } else if (!X.lent.empty()) {
        key = &*std::min_element(X.lent.begin(), X.lent.end(),
                                 [](const LentKey& a, const LentKey& b) { return a.lentAt < b.lentAt; });
    } else {
        return 0;
    }
    key->lent = keysym;
    key->lentAt = ++X.lendings;
    ForgetFoundLevels(key->code, 1);
    XChangeKeyboardMapping(X.display, key->code, 1, &keysym, 1);
    // Our own lookup and the press that follows must see the new symbol.
    XSync(X.display, False);
    return key->code;
}

// Every lent key code gets its symbols back, unless the map was changed
// under it since.
void GiveBackLentKeys() {
    for (LentKey& key : X.lent) {
        int width = 0;
        KeySym* now = XGetKeyboardMapping(X.display, key.code, 1, &width);
        const bool stillLent = now != nullptr && width > 0 && now[0] == key.lent;
        if (now != nullptr) XFree(now);
        if (stillLent) XChangeKeyboardMapping(X.display, key.code, static_cast<int>(key.own.size()), key.own.data(), 1);
    }
    X.lent.clear();
    X.found.clear();
}

// A lent key code typed again is the last one to be lent to another character.
void NoteLentKeyUsed(KeyCode code) {
    for (LentKey& key : X.lent) {
        if (key.code == code) key.lentAt = ++X.lendings;
    }
}

// The key code lent to `keysym` already; 0 when none is. A character lent a
// key code keeps to it, whatever key another program gives it meanwhile.
KeyCode LentCodeOf(KeySym keysym) {
    const auto key = std::find_if(X.lent.begin(), X.lent.end(), [keysym](const LentKey& k) { return k.lent == keysym; });
    return key == X.lent.end() ? 0 : key->code;
}

// The key that types `keysym` in the keyboard state now and whether it needs
// Shift changed: the one found before in this state, else its own key, else
// a key code lent to it. False when there is none to lend.
bool KeyOfCharacter(KeySym keysym, KeyCode& code, bool& shifted) {
    const XkbStateRec& state = KeyboardState();
    for (const FoundLevel& level : X.found) {
        if (level.keysym == keysym && level.mods == state.mods && level.group == state.group) {
            code = level.code;
            shifted = level.shifted;
            NoteLentKeyUsed(code);
            return true;
        }
    }
    code = LentCodeOf(keysym);
    NoteLentKeyUsed(code);
    if (code == 0) code = CodeOf(keysym);
    if (!FindLevel(code, keysym, shifted)) {
        code = LendKey(keysym);
        if (!FindLevel(code, keysym, shifted)) return false;
    }
    if (X.found.size() >= FoundLevelsKept) X.found.clear();
    // The state as FindLevel read it: lending a key may have taken in newer events.
    const XkbStateRec& now = KeyboardState();
    X.found.push_back({keysym, now.mods, now.group, code, shifted});
    return true;
}

// What a character's key does to the focused field's text, so that the
// field's echo of it is told from changes by other means (field_echo.h): a
// character adds itself and Backspace takes one away, unless Ctrl or Alt
// makes them a command; other control characters do what only the field can tell.
void ExpectKeyEffect(char32_t ch, bool command) {
    if (command || (ch < 0x20 && ch != 0x08) || ch == 0x7F)
        ForgetFieldText();
    else if (ch == 0x08)
        ExpectTypedBackspace();
    else
        ExpectTypedCharacter(ch);
    AwaitFieldEcho();
}

// The key-down of one character: its key with the Shift state its level needs.
void PressCharacter(char32_t ch) {
    const KeySym keysym = CharacterKeySymbol(ch);
    if (keysym == NoSymbol) return;
    ReadEvents();
    CharacterPress press;
    KeyCode code = 0;
    bool shifted = false;
    if (!KeyOfCharacter(keysym, code, shifted)) return;
    const bool command = (KeyboardState().mods & (ControlMask | Mod1Mask)) != 0;
    const std::vector<KeyCode> shifts = ModifierKeysDown(ShiftMapIndex);
    if (shifted && shifts.empty()) {
        press.shiftAdded = CodeOf(XK_Shift_L);
        FakeKey(press.shiftAdded, true);
    } else if (!shifted) {
        press.shiftsLifted = shifts;
        for (KeyCode shift : shifts) FakeKey(shift, false);
    }
    press.code = code;
    FakeKey(code, true);
    if (LentCodeOf(keysym) == code) X.lentPressedAt = std::chrono::steady_clock::now();
    X.press = press;
    ExpectKeyEffect(ch, command);
}

// A Ctrl code: Ctrl and its key, Shift left as the latch holds it.
void PressCtrlCode(KeySymbol keysym) {
    ReadEvents();
    const KeyCode key = CodeOf(keysym);
    if (key == 0) return;
    CharacterPress press;
    if (ModifierKeysDown(ControlMapIndex).empty()) {
        press.ctrlAdded = CodeOf(XK_Control_L);
        FakeKey(press.ctrlAdded, true);
    }
    press.code = key;
    FakeKey(key, true);
    X.press = press;
    ForgetFieldText();
}

// A key that types nothing (the arrows, Home, End), as the desktop's modifiers are.
void PressKey(KeySymbol keysym) {
    X.press.code = CodeOf(keysym);
    if (X.press.code == 0) return;
    FakeKey(X.press.code, true);
    ForgetFieldText();
}

void ReleaseCharacter() {
    const CharacterPress press = X.press;
    if (press.code == 0) return;
    X.press = {};
    FakeKey(press.code, false);
    for (KeyCode shift : press.shiftsLifted) FakeKey(shift, true);
    if (press.shiftAdded != 0) FakeKey(press.shiftAdded, false);
    if (press.ctrlAdded != 0) FakeKey(press.ctrlAdded, false);
}

bool CapsLockOn() { return (KeyboardState().locked_mods & LockMask) != 0; }

void TapKey(KeyCode code) {
    FakeKey(code, true);
    FakeKey(code, false);
}

// The latch is a state, the desktop's Caps Lock a toggle: tap it so that the
// lock follows, and only ever undo a lock of our own.
void FollowCapsLatch(bool held) {
    ReadEvents();
    const KeyCode code = CodeOf(XK_Caps_Lock);
    if (code == 0) return;
    if (held && !X.capsLocked && !CapsLockOn()) {
        TapKey(code);
        X.capsLocked = true;
    } else if (!held && X.capsLocked) {
        if (CapsLockOn()) TapKey(code);
        X.capsLocked = false;
    }
}

void HoldKey(KeySymbol keysym, bool down) {
    const KeyCode code = CodeOf(keysym);
    if (code == 0) return;
    FakeKey(code, down);
    // An editing key held down does what only the field can tell.
    if (down && keysym != XK_Shift_L && keysym != XK_Control_L && keysym != XK_Alt_L && keysym != XK_Caps_Lock)
        ForgetFieldText();
}

void FlushNow() {
    if (!X.flushPending) return;
    X.flushPending = false;
    xcb_flush(X.xcb);
}

// The key events of one pass of the event loop (a tap's, an expansion's) go
// out together as it is about to wait; at once without an event loop. A
// client that follows the map's change notices still sees a lent code's new
// symbol before its key: the lending is written and synced behind the keys
// before it (LendKey).
void FlushBeforeWaiting() {
    X.socketRead = false;
    FlushNow();
}

void Flush() {
    X.flushPending = true;
    if (!X.flushBeforeWaiting) FlushNow();
}

void Stop() {
    QObject::disconnect(X.flushBeforeWaiting);
    // The last keys may have gone out just now, with this stop: an
    // application reading them after the map was given back would type
    // nothing, so a lent code typed that late keeps its character a moment.
    SyncX11Keys();
    const auto sinceLentPress = std::chrono::steady_clock::now() - X.lentPressedAt;
    if (sinceLentPress < LentKeysLinger) std::this_thread::sleep_for(LentKeysLinger - sinceLentPress);
    GiveBackLentKeys();
    SyncX11Keys();
    if (X.modifiers != nullptr) XFreeModifiermap(X.modifiers);
    XCloseDisplay(X.display);
    X = Injection();
}

constexpr KeyTarget X11Keys = {HoldKey, FollowCapsLatch, PressCharacter, PressCtrlCode, PressKey, ReleaseCharacter,
                               Flush, Stop};

}  // namespace

const KeyTarget* StartX11Keys(std::string& error) {
    const char* name = std::getenv("DISPLAY");
    X.display = XOpenDisplay(nullptr);
    if (X.display == nullptr) {
        error = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
        return nullptr;
    }
    int event = 0, reply = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(X.display, &event, &reply, &major, &minor)) {
        XCloseDisplay(X.display);
        X.display = nullptr;
        error = "the X display has no XTEST extension to type with";
        return nullptr;
    }
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(X.display, &xkbOpcode, &X.xkbEvent, &xkbError, &xkbMajor, &xkbMinor)) {
        XkbSelectEventDetails(X.display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
                              XkbAllStateComponentsMask);
    } else {
        X.xkbEvent = -1;
    }
    X.xcb = XGetXCBConnection(X.display);
    ReadModifierMap();
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
        X.flushBeforeWaiting = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, FlushBeforeWaiting);
    }
    return &X11Keys;
}

void SyncX11Keys() {
    if (X.display == nullptr) return;
    X.flushPending = false;
    X.socketRead = false;
    XSync(X.display, False);
}
