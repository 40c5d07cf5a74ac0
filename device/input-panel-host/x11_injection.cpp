#include "device/input-panel-host/x11_injection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/input_panel.h"
#include "platform/virtual_keys.h"

namespace {

// The X key of every virtual key the keyboard sends apart from digits and
// letters (their keys are computed).
struct VirtualKeySymbol {
    UINT vk;
    KeySym keysym;
};
constexpr VirtualKeySymbol VirtualKeySymbols[] = {
    {VK_BACK, XK_BackSpace}, {VK_TAB, XK_Tab},         {VK_RETURN, XK_Return},  {VK_SHIFT, XK_Shift_L},
    {VK_CONTROL, XK_Control_L}, {VK_MENU, XK_Alt_L},   {VK_CAPITAL, XK_Caps_Lock}, {VK_ESCAPE, XK_Escape},
    {VK_SPACE, XK_space},    {VK_END, XK_End},         {VK_HOME, XK_Home},      {VK_LEFT, XK_Left},
    {VK_UP, XK_Up},          {VK_RIGHT, XK_Right},     {VK_DOWN, XK_Down},      {VK_DELETE, XK_Delete},
    {186, XK_semicolon},     {187, XK_equal},          {188, XK_comma},         {189, XK_minus},
    {190, XK_period},        {191, XK_slash},          {219, XK_bracketleft},   {220, XK_backslash},
    {221, XK_bracketright},  {222, XK_apostrophe},
};

// Control characters that have keys of their own; the rest type nothing.
struct ControlKeySymbol {
    char32_t character;
    KeySym keysym;
};
constexpr ControlKeySymbol ControlKeySymbols[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab}, {0x0A, XK_Return}, {0x0D, XK_Return}, {0x1B, XK_Escape}, {0x7F, XK_Delete},
};

// Keysyms of the Latin-1 range are the characters themselves; every other
// character has the Unicode keysym.
constexpr KeySym UnicodeKeySymBase = 0x01000000;

// Keys with a symbol at or above this one type no character.
constexpr KeySym FirstFunctionKeySym = 0xFF00;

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

// The connection and what it holds down, one per process.
struct Injection {
    Display* display = nullptr;
    std::vector<KeyCode> held;  // pressed by virtual-key events, not yet released
    bool capsLocked = false;    // the desktop's Caps Lock turned on for the latch
    CharacterPress press;
    std::vector<LentKey> lent;
    unsigned long lendings = 0;  // orders the lent keys by when they were lent
    char16_t highSurrogate = 0;  // the first half of a character beyond 16 bits
};
// The connection to the X server the host types into: one per process, opened
// once and used only from the user-interface thread.
Injection X;

void FakeKey(KeyCode code, bool down) { XTestFakeKeyEvent(X.display, code, down ? True : False, CurrentTime); }

KeyCode CodeOf(KeySym keysym) { return keysym == NoSymbol ? 0 : XKeysymToKeycode(X.display, keysym); }

KeySym VirtualKeySym(UINT vk) {
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    for (const VirtualKeySymbol& entry : VirtualKeySymbols) {
        if (entry.vk == vk) return entry.keysym;
    }
    return NoSymbol;
}

KeySym CharacterKeySym(char32_t ch) {
    for (const ControlKeySymbol& entry : ControlKeySymbols) {
        if (entry.character == ch) return entry.keysym;
    }
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) return NoSymbol;
    return ch <= 0xFF ? ch : UnicodeKeySymBase + ch;
}

XkbStateRec KeyboardState() {
    XkbStateRec state = {};
    XkbGetState(X.display, XkbUseCoreKbd, &state);
    return state;
}

// What an application's XLookupString makes of `code` in `state`.
KeySym LookedUp(KeyCode code, unsigned state) {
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
    const XkbStateRec state = KeyboardState();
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
std::vector<KeyCode> ModifierKeysDown(int index) {
    std::vector<KeyCode> down;
    char keys[32];
    XQueryKeymap(X.display, keys);
    XModifierKeymap* map = XGetModifierMapping(X.display);
    if (map == nullptr) return down;
    for (int i = 0; i < map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[index * map->max_keypermod + i];
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) down.push_back(code);
    }
    XFreeModifiermap(map);
    return down;
}

bool UsedByModifier(KeyCode code) {
    XModifierKeymap* map = XGetModifierMapping(X.display);
    if (map == nullptr) return true;
    const KeyCode* begin = map->modifiermap;
    const KeyCode* end = begin + 8 * map->max_keypermod;
    const bool found = std::find(begin, end, code) != end;
    XFreeModifiermap(map);
    return found;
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
}

// The key-down of one character: its key with the Shift state its level needs.
void PressCharacter(char32_t ch) {
    const KeySym keysym = CharacterKeySym(ch);
    if (keysym == NoSymbol) return;
    CharacterPress press;
    KeyCode code = CodeOf(keysym);
    bool shifted = false;
    if (!FindLevel(code, keysym, shifted)) {
        code = LendKey(keysym);
        if (!FindLevel(code, keysym, shifted)) return;
    }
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
    X.press = press;
}

// A Ctrl code: Ctrl and the key it came from (the letter's, for a code
// without a key), Shift left as the latch holds it.
void PressCtrlCode(UINT vk, UINT code) {
    KeySym keysym = VirtualKeySym(vk);
    if (keysym == NoSymbol && code >= 1 && code <= 26) keysym = XK_a + (code - 1);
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

void ReleaseHeldKey(KeyCode code) {
    const auto found = std::find(X.held.begin(), X.held.end(), code);
    if (found == X.held.end()) return;  // never ours to release
    X.held.erase(found);
    FakeKey(code, false);
}

}  // namespace

bool StartInjection(std::string& error) {
    const char* name = std::getenv("DISPLAY");
    X.display = XOpenDisplay(nullptr);
    if (X.display == nullptr) {
        error = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
        return false;
    }
    int event = 0, reply = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(X.display, &event, &reply, &major, &minor)) {
        XCloseDisplay(X.display);
        X.display = nullptr;
        error = "the X display has no XTEST extension to type with";
        return false;
    }
    return true;
}

void StopInjection() {
    if (X.display == nullptr) return;
    ReleaseCharacter();
    while (!X.held.empty()) ReleaseHeldKey(X.held.back());
    FollowCapsLatch(false);
    GiveBackLentKeys();
    XSync(X.display, False);
    XCloseDisplay(X.display);
    X = Injection();
}

void InjectVirtualKey(BYTE vk, DWORD flags) {
    if (X.display == nullptr) return;
    const bool down = (flags & KEYEVENTF_KEYUP) == 0;
    if (vk == VK_CAPITAL) {
        FollowCapsLatch(down);
    } else if (const KeyCode code = CodeOf(VirtualKeySym(vk)); code != 0) {
        if (!down) {
            ReleaseHeldKey(code);
        } else if (std::find(X.held.begin(), X.held.end(), code) == X.held.end()) {
            X.held.push_back(code);
            FakeKey(code, true);
        }
    }
    XFlush(X.display);
}

void InjectCharEvent(UINT vk, UINT keyFlags, UINT character) {
    if (X.display == nullptr) return;
    if ((keyFlags & KeyStateDownFlag) == 0) {
        ReleaseCharacter();
        XFlush(X.display);
        return;
    }
    ReleaseCharacter();  // a key-down whose key-up never came
    const bool carries = (keyFlags & KeyShiftNoCharacterFlag) == 0 && character != NoCtrlCode;
    if (!carries) {
        // Only keys that type nothing: the no-character word of a character key is not typed.
        if (const KeySym keysym = VirtualKeySym(vk); keysym >= FirstFunctionKeySym) {
            X.press.code = CodeOf(keysym);
            if (X.press.code != 0) FakeKey(X.press.code, true);
        }
    } else if ((keyFlags & KeyShiftAnyCtrlFlag) != 0) {
        PressCtrlCode(vk, character);
    } else if (character >= 0xD800 && character < 0xDC00) {
        X.highSurrogate = static_cast<char16_t>(character);
    } else if (character >= 0xDC00 && character < 0xE000) {
        if (X.highSurrogate != 0) PressCharacter(0x10000 + ((X.highSurrogate - 0xD800) << 10) + (character - 0xDC00));
        X.highSurrogate = 0;
    } else {
        X.highSurrogate = 0;
        PressCharacter(character);
    }
    XFlush(X.display);
}

void InjectString(const WCHAR* text, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        InjectCharEvent(0, KeyStateDownFlag, text[i]);
        InjectCharEvent(0, KeyShiftNoCharacterFlag, text[i]);
    }
}
