#include "keyboard/key_output.h"

#include <initializer_list>

namespace {

// The host's callback, registered by the input-method object; null until then.
IIMCallback* Callback = nullptr;
// The modifier latches as the host sees them, 0 or 1, in Modifier order.
int Latches[4] = {};

constexpr BYTE ModifierKeys[4] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL};

struct CursorKeyEvent {
    BYTE vk;
    UINT character;
};
constexpr CursorKeyEvent CursorKeys[6] = {
    {VK_HOME, 0}, {VK_END, 0}, {VK_LEFT, 27}, {VK_RIGHT, 26}, {VK_DOWN, 25}, {VK_UP, 24},
};

// Punctuation of the US keyboard and the key that makes it.
struct PunctuationKey {
    WCHAR character;
    BYTE vk;
};
constexpr PunctuationKey PunctuationKeys[] = {
    {u')', 48}, {u'!', 49}, {u'@', 50}, {u'#', 51}, {u'$', 52}, {u'%', 53}, {u'^', 54},
    {u'&', 55}, {u'*', 56}, {u'(', 57},
    {u';', VK_OEM_1}, {u':', VK_OEM_1}, {u'=', VK_OEM_PLUS}, {u'+', VK_OEM_PLUS},
    {u',', VK_OEM_COMMA}, {u'<', VK_OEM_COMMA}, {u'-', VK_OEM_MINUS}, {u'_', VK_OEM_MINUS},
    {u'.', VK_OEM_PERIOD}, {u'>', VK_OEM_PERIOD}, {u'/', VK_OEM_2}, {u'?', VK_OEM_2},
    {u'[', VK_OEM_4}, {u'{', VK_OEM_4}, {u'\\', VK_OEM_5}, {u'|', VK_OEM_5},
    {u']', VK_OEM_6}, {u'}', VK_OEM_6}, {u'\'', VK_OEM_7}, {u'"', VK_OEM_7},
};

// Characters that have a Ctrl code besides the letters.
struct CtrlCode {
    WCHAR character;
    UINT code;
};
constexpr CtrlCode CtrlCodes[] = {
    {u'@', 0}, {u'2', 0}, {u'[', 27}, {u'{', 27}, {u'\\', 28}, {u'|', 28}, {u']', 29},
    {u'}', 29}, {u'^', 30}, {u'6', 30}, {u'_', 31}, {u'-', 31}, {u' ', 32}, {u'\r', 10},
};

// Virtual key of the US-keyboard key that makes `ch` (0 for none).
BYTE VirtualKeyOf(WCHAR ch) {
    switch (ch) {
    case u'\b': return VK_BACK;
    case u'\t': return VK_TAB;
    case u'\r': return VK_RETURN;
    case u' ': return VK_SPACE;
    default: break;
    }
    if (ch >= u'0' && ch <= u'9') return static_cast<BYTE>(ch);
    if (ch >= u'A' && ch <= u'Z') return static_cast<BYTE>(ch);
    if (ch >= u'a' && ch <= u'z') return static_cast<BYTE>(ch - 32);
    for (const PunctuationKey& key : PunctuationKeys) {
        if (key.character == ch) return key.vk;
    }
    return 0;
}

// The code `ch` becomes under Ctrl, or NoCtrlCode.
UINT CtrlCodeOf(WCHAR ch) {
    if (ch >= u'A' && ch <= u'Z') return ch - u'A' + 1;
    if (ch >= u'a' && ch <= u'z') return ch - u'a' + 1;
    for (const CtrlCode& code : CtrlCodes) {
        if (code.character == ch) return code.code;
    }
    return NoCtrlCode;
}

// Shift, Ctrl and Alt flags from the latches.
UINT ModifierFlags() {
    UINT flags = 0;
    if (Latches[ShiftModifier]) flags |= KeyShiftAnyShiftFlag;
    if (Latches[CtrlModifier]) flags |= KeyShiftAnyCtrlFlag;
    if (Latches[AltModifier]) flags |= KeyShiftAnyAltFlag;
    return flags;
}

// A key-down with `downFlags`, then a key-up that carries no character.
void SendKeyPair(UINT vk, UINT downFlags, UINT character) {
    if (Callback == nullptr) return;
    UINT shift = downFlags;
    UINT word = character;
    Callback->SendCharEvents(vk, downFlags, 1, &shift, &word);
    UINT upFlags = KeyShiftNoCharacterFlag | ModifierFlags();
    word = character;
    Callback->SendCharEvents(vk, upFlags, 1, &upFlags, &word);
}

}  // namespace

void SetKeyCallback(IIMCallback* callback) { Callback = callback; }

void SendCharacter(WCHAR ch) {
    const UINT vk = VirtualKeyOf(ch);
    const UINT word = Latches[CtrlModifier] ? CtrlCodeOf(ch) : ch;
    UINT downFlags = KeyStateDownFlag | ModifierFlags();
    if (Latches[CtrlModifier] && word == NoCtrlCode) downFlags |= KeyShiftNoCharacterFlag;
    SendKeyPair(vk, downFlags, word);
}

void SendText(const WCHAR* text) {
    for (; text != nullptr && *text != 0; ++text) SendCharacter(*text);
}

void SendKeyTap(BYTE vk) {
    if (Callback == nullptr) return;
    Callback->SendVirtualKey(vk, KEYEVENTF_SILENT);
    Callback->SendVirtualKey(vk, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
}

void SendCursorKey(CursorKey key) {
    const CursorKeyEvent& event = CursorKeys[key];
    SendKeyPair(event.vk, KeyStateDownFlag | KeyShiftNoCharacterFlag | ModifierFlags(), event.character);
}

void PressModifier(Modifier m) {
    if (Callback == nullptr) return;
    Latches[m] = 1;
    Callback->SendVirtualKey(ModifierKeys[m], KEYEVENTF_SILENT);
}

void ReleaseModifier(Modifier m) {
    if (Callback == nullptr) return;
    Latches[m] = 0;
    Callback->SendVirtualKey(ModifierKeys[m], KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
}

int IsModifierHeld(Modifier m) { return Latches[m]; }

void ReleaseAllModifiers() {
    for (Modifier m : {ShiftModifier, CtrlModifier, AltModifier, CapsLockModifier}) ReleaseModifier(m);
}

void HidePanel() { SipShowIM(SIPF_OFF); }
