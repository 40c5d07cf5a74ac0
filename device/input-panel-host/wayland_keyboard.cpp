#include "device/input-panel-host/wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "protocols/virtual-keyboard-unstable-v1-client-protocol.h"
#include "device/input-panel-host/wayland_connection.h"
#include "device/input-panel-host/wayland_input_method.h"

namespace {

enum KeyRole { ModifierKey, FunctionKey, CharacterKey };

// The keys every keymap holds, on the evdev codes a US keyboard has them on,
// so that programs reading key codes (shortcuts by position) see the usual
// ones; the letters and digits are added from their ranges.
struct BaseKey {
    std::uint32_t code;  // evdev
    KeySymbol symbol;
    KeyRole role;
};
constexpr BaseKey FixedKeys[] = {
    {1, XKB_KEY_Escape, FunctionKey},        {14, XKB_KEY_BackSpace, FunctionKey},
    {15, XKB_KEY_Tab, FunctionKey},          {28, XKB_KEY_Return, FunctionKey},
    {29, XKB_KEY_Control_L, ModifierKey},    {42, XKB_KEY_Shift_L, ModifierKey},
    {56, XKB_KEY_Alt_L, ModifierKey},        {58, XKB_KEY_Caps_Lock, ModifierKey},
    {102, XKB_KEY_Home, FunctionKey},        {103, XKB_KEY_Up, FunctionKey},
    {105, XKB_KEY_Left, FunctionKey},        {106, XKB_KEY_Right, FunctionKey},
    {107, XKB_KEY_End, FunctionKey},         {108, XKB_KEY_Down, FunctionKey},
    {111, XKB_KEY_Delete, FunctionKey},      {57, XKB_KEY_space, CharacterKey},
    {12, XKB_KEY_minus, CharacterKey},       {13, XKB_KEY_equal, CharacterKey},
    {26, XKB_KEY_bracketleft, CharacterKey}, {27, XKB_KEY_bracketright, CharacterKey},
    {39, XKB_KEY_semicolon, CharacterKey},   {40, XKB_KEY_apostrophe, CharacterKey},
    {41, XKB_KEY_grave, CharacterKey},       {43, XKB_KEY_backslash, CharacterKey},
    {51, XKB_KEY_comma, CharacterKey},       {52, XKB_KEY_period, CharacterKey},
    {53, XKB_KEY_slash, CharacterKey},
};
// The letters' evdev codes in alphabetical order, and the digits' from 1.
constexpr std::uint32_t LetterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr std::uint32_t DigitCodes[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// XKB numbers keys 8 above evdev and up to 255.
constexpr std::uint32_t XkbOffset = 8;
constexpr std::uint32_t LastEvdevCode = 255 - XkbOffset;

// A key code given to a character outside the base keys; it keeps it until
// the code is needed for another one.
struct LentKey {
    std::uint32_t code;
    KeySymbol symbol;
    unsigned long lentAt;
};

// The virtual keyboard and its keymap, one per process.
struct VirtualKeyboard {
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    std::vector<BaseKey> base;
    std::vector<std::uint32_t> spare;  // evdev codes no base key uses
    std::vector<LentKey> lent;
    unsigned long lendings = 0;
    // Modifier masks of the keymap, and the state the compositor was told.
    std::uint32_t shiftMask = 0, lockMask = 0, controlMask = 0, altMask = 0;
    std::uint32_t depressed = 0, locked = 0;
    // The key down between a press* and releasePressed, and a Ctrl added for it.
    std::uint32_t pressedCode = 0;
    bool pressed = false;
    bool ctrlAdded = false;
};
VirtualKeyboard Board;

std::vector<BaseKey> BaseKeys() {
    std::vector<BaseKey> keys(std::begin(FixedKeys), std::end(FixedKeys));
    for (int i = 0; i < 26; ++i) keys.push_back({LetterCodes[i], static_cast<KeySymbol>(XKB_KEY_a + i), CharacterKey});
    for (int i = 0; i < 10; ++i) keys.push_back({DigitCodes[i], static_cast<KeySymbol>(XKB_KEY_0 + i), CharacterKey});
    return keys;
}

std::string SymbolName(KeySymbol symbol) {
    char name[64];
    return xkb_keysym_get_name(symbol, name, sizeof name) > 0 ? std::string(name) : std::string("NoSymbol");
}

std::string KeyName(std::uint32_t code) { return "<I" + std::to_string(code + XkbOffset) + ">"; }

std::string KeymapText(const std::vector<BaseKey>& base, const std::vector<LentKey>& lent) {
    std::vector<BaseKey> keys = base;
    for (const LentKey& key : lent) keys.push_back({key.code, key.symbol, CharacterKey});
    std::sort(keys.begin(), keys.end(), [](const BaseKey& a, const BaseKey& b) { return a.code < b.code; });
    std::string text = "xkb_keymap {\nxkb_keycodes \"tapora\" {\n minimum = 8;\n maximum = 255;\n";
    for (const BaseKey& key : keys) text += " " + KeyName(key.code) + " = " + std::to_string(key.code + XkbOffset) + ";\n";
    // A character's key has one level whatever Shift and Caps Lock say: both
    // are consumed, so neither changes the character or makes it a capital.
    text +=
        "};\nxkb_types \"tapora\" {\n"
        " type \"ONE_LEVEL\" { modifiers = none; level_name[Level1] = \"Any\"; };\n"
        " type \"TAPORA_CHARACTER\" { modifiers = Shift+Lock; level_name[Level1] = \"Character\"; };\n"
        "};\nxkb_compatibility \"tapora\" {\n"
        " interpret Caps_Lock { action = LockMods(modifiers = Lock); };\n"
        " interpret Any + AnyOf(all) { action = SetMods(modifiers = modMapMods, clearLocks); };\n"
        "};\nxkb_symbols \"tapora\" {\n";
    for (const BaseKey& key : keys) {
        const char* type = key.role == CharacterKey ? "TAPORA_CHARACTER" : "ONE_LEVEL";
        text += " key " + KeyName(key.code) + " { repeat = False, type = \"" + type + "\", [ " + SymbolName(key.symbol) +
                " ] };\n";
    }
    const std::pair<const char*, KeySymbol> modifiers[] = {{"Shift", XKB_KEY_Shift_L},
                                                           {"Lock", XKB_KEY_Caps_Lock},
                                                           {"Control", XKB_KEY_Control_L},
                                                           {"Mod1", XKB_KEY_Alt_L}};
    for (const auto& [modifier, symbol] : modifiers) {
        for (const BaseKey& key : keys) {
            if (key.symbol == symbol) text += std::string(" modifier_map ") + modifier + " { " + KeyName(key.code) + " };\n";
        }
    }
    return text + "};\n};\n";
}

// Compiles the keymap as the compositor and its programs will and takes its
// modifier masks; false when it does not compile.
bool LearnModifiers(const std::string& text) {
    xkb_context* context = xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (context == nullptr) return false;
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap != nullptr) {
        const auto Mask = [keymap](const char* name) {
            const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
            return index == XKB_MOD_INVALID ? 0u : 1u << index;
        };
        Board.shiftMask = Mask(XKB_MOD_NAME_SHIFT);
        Board.lockMask = Mask(XKB_MOD_NAME_CAPS);
        Board.controlMask = Mask(XKB_MOD_NAME_CTRL);
        Board.altMask = Mask(XKB_MOD_NAME_ALT);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return keymap != nullptr;
}

// Hands the compositor the keymap as it is now, in a sealed-off memory file
// with its terminating null, as keymaps are read.
bool UploadKeymap() {
    const std::string text = KeymapText(Board.base, Board.lent);
    if (!LearnModifiers(text)) return false;
    const int fd = memfd_create("tapora-keymap", MFD_CLOEXEC);
    if (fd < 0) return false;
    const size_t size = text.size() + 1;
    bool written = true;
    for (size_t done = 0; done < size && written;) {
        const ssize_t n = write(fd, text.c_str() + done, size - done);
        written = n > 0;
        if (written) done += static_cast<size_t>(n);
    }
    if (written) {
        zwp_virtual_keyboard_v1_keymap(Board.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(size));
    }
    close(fd);  // the request carries a copy
    return written;
}

void SendKey(std::uint32_t code, bool down) {
    zwp_virtual_keyboard_v1_key(Board.keyboard, WaylandTime(), code,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

void SendModifiers() { zwp_virtual_keyboard_v1_modifiers(Board.keyboard, Board.depressed, 0, Board.locked, 0); }

const BaseKey* FindBase(KeySymbol symbol) {
    const auto found = std::find_if(Board.base.begin(), Board.base.end(),
                                    [symbol](const BaseKey& key) { return key.symbol == symbol; });
    return found == Board.base.end() ? nullptr : &*found;
}

std::uint32_t ModifierMask(KeySymbol symbol) {
    switch (symbol) {
        case XKB_KEY_Shift_L: return Board.shiftMask;
        case XKB_KEY_Control_L: return Board.controlMask;
        case XKB_KEY_Alt_L: return Board.altMask;
        default: return 0;
    }
}

// The key code that types `symbol`: a base key, one lent to it before, or a
// newly lent one (a spare code, else the one lent longest ago that is not
// down), the keymap uploaded again. 0 when none can be had.
std::uint32_t CodeFor(KeySymbol symbol) {
    if (const BaseKey* key = FindBase(symbol)) return key->code;
    for (LentKey& key : Board.lent) {
        if (key.symbol == symbol) {
            key.lentAt = ++Board.lendings;
            return key.code;
        }
    }
    LentKey* chosen = nullptr;
    if (Board.lent.size() < Board.spare.size()) {
        chosen = &Board.lent.emplace_back(LentKey{Board.spare[Board.lent.size()], symbol, 0});
    } else {
        for (LentKey& key : Board.lent) {
            if ((!Board.pressed || key.code != Board.pressedCode) && (chosen == nullptr || key.lentAt < chosen->lentAt))
                chosen = &key;
        }
    }
    if (chosen == nullptr) return 0;
    chosen->symbol = symbol;
    chosen->lentAt = ++Board.lendings;
    return UploadKeymap() ? chosen->code : 0;
}

void Press(std::uint32_t code) {
    Board.pressedCode = code;
    Board.pressed = true;
    SendKey(code, true);
}

void HoldKey(KeySymbol symbol, bool down) {
    CommitWaylandText();
    const BaseKey* key = FindBase(symbol);
    if (key == nullptr) return;
    SendKey(key->code, down);
    if (const std::uint32_t mask = ModifierMask(symbol); mask != 0) {
        Board.depressed = down ? (Board.depressed | mask) : (Board.depressed & ~mask);
        SendModifiers();
    }
}

// The latch is a state: the lock is the host's own, so it simply follows,
// with a tap of the Caps Lock key for programs that watch keys.
void FollowCapsLatch(bool held) {
    CommitWaylandText();
    if (held == ((Board.locked & Board.lockMask) != 0)) return;
    if (const BaseKey* key = FindBase(XKB_KEY_Caps_Lock)) {
        SendKey(key->code, true);
        SendKey(key->code, false);
    }
    Board.locked = held ? (Board.locked | Board.lockMask) : (Board.locked & ~Board.lockMask);
    SendModifiers();
}

// A character for the focused field goes into its text, unless Ctrl or Alt
// make it a command; Backspace deletes there when the field told its text.
// Enter, Tab, Escape and Delete are keys.
bool TypeIntoField(char32_t ch) {
    if (!WaylandFieldActive() || (Board.depressed & (Board.controlMask | Board.altMask)) != 0) return false;
    if (ch == 0x08) return QueueFieldBackspace();
    if (ch < 0x20 || ch == 0x7F) return false;
    QueueFieldCharacter(ch);
    return true;
}

void PressCharacter(char32_t ch) {
    if (TypeIntoField(ch)) return;
    CommitWaylandText();
    if (const std::uint32_t code = CodeFor(CharacterKeySymbol(ch)); code != 0) Press(code);
}

void PressCtrlCode(KeySymbol symbol) {
    CommitWaylandText();
    const std::uint32_t code = CodeFor(symbol);
    if (code == 0) return;
    const BaseKey* control = FindBase(XKB_KEY_Control_L);
    if ((Board.depressed & Board.controlMask) == 0 && control != nullptr) {
        Board.ctrlAdded = true;
        SendKey(control->code, true);
        Board.depressed |= Board.controlMask;
        SendModifiers();
    }
    Press(code);
}

void PressKey(KeySymbol symbol) {
    CommitWaylandText();
    if (const BaseKey* key = FindBase(symbol)) Press(key->code);
}

void ReleasePressed() {
    if (Board.pressed) SendKey(Board.pressedCode, false);
    Board.pressed = false;
    if (!Board.ctrlAdded) return;
    Board.ctrlAdded = false;
    if (const BaseKey* control = FindBase(XKB_KEY_Control_L)) SendKey(control->code, false);
    Board.depressed &= ~Board.controlMask;
    SendModifiers();
}

// The requests of one pass of the event loop (a whole expansion, keymap and
// modifiers before the keys that need them) go out in one write as the loop
// is about to wait: the connection flushes then (ConnectWayland).
void Flush() {}

void Stop() {
    // The compositor has taken every key before the keyboard goes; over a
    // broken connection there is nothing left to take.
    StopWaylandInputMethod();
    [[maybe_unused]] const bool answered = RoundTripWayland();
    if (Board.keyboard) zwp_virtual_keyboard_v1_destroy(Board.keyboard);
    Board = VirtualKeyboard();
    DisconnectWayland();
}

constexpr KeyTarget WaylandKeys = {HoldKey, FollowCapsLatch, PressCharacter, PressCtrlCode, PressKey, ReleasePressed,
                                   Flush, Stop};

}  // namespace

const KeyTarget* StartWaylandKeys(std::string& error) {
    if (!ConnectWayland(error)) return nullptr;
    const WaylandGlobals& wayland = Wayland();
    if (wayland.keyboardManager == nullptr || wayland.seat == nullptr) {
        error = wayland.keyboardManager == nullptr
                    ? "the Wayland compositor lacks the virtual-keyboard protocol (zwp_virtual_keyboard_manager_v1) "
                      "to type with"
                    : "the Wayland compositor has no seat to type on";
        DisconnectWayland();
        return nullptr;
    }
    Board.base = BaseKeys();
    for (std::uint32_t code = 1; code <= LastEvdevCode; ++code) {
        if (std::none_of(Board.base.begin(), Board.base.end(), [code](const BaseKey& key) { return key.code == code; }))
            Board.spare.push_back(code);
    }
    Board.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(wayland.keyboardManager, wayland.seat);
    if (!UploadKeymap()) {
        error = "cannot hand the Wayland compositor a keymap";
        Stop();
        return nullptr;
    }
    SendModifiers();
    StartWaylandInputMethod();
    FlushWayland();
    return &WaylandKeys;
}
