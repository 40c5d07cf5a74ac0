#include "device/input-panel-host/key_injection.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <vector>

#include "platform/input_panel.h"
#include "platform/virtual_keys.h"

namespace {

// The key of every virtual key the keyboard sends apart from digits and
// letters (their keys are computed).
struct VirtualKeyEntry {
    UINT vk;
    KeySymbol key;
};
constexpr VirtualKeyEntry VirtualKeys[] = {
    {VK_BACK, XKB_KEY_BackSpace},     {VK_TAB, XKB_KEY_Tab},           {VK_RETURN, XKB_KEY_Return},
    {VK_SHIFT, XKB_KEY_Shift_L},      {VK_CONTROL, XKB_KEY_Control_L}, {VK_MENU, XKB_KEY_Alt_L},
    {VK_CAPITAL, XKB_KEY_Caps_Lock},  {VK_ESCAPE, XKB_KEY_Escape},     {VK_SPACE, XKB_KEY_space},
    {VK_END, XKB_KEY_End},            {VK_HOME, XKB_KEY_Home},         {VK_LEFT, XKB_KEY_Left},
    {VK_UP, XKB_KEY_Up},              {VK_RIGHT, XKB_KEY_Right},       {VK_DOWN, XKB_KEY_Down},
    {VK_DELETE, XKB_KEY_Delete},      {VK_OEM_1, XKB_KEY_semicolon},   {VK_OEM_PLUS, XKB_KEY_equal},
    {VK_OEM_COMMA, XKB_KEY_comma},    {VK_OEM_MINUS, XKB_KEY_minus},   {VK_OEM_PERIOD, XKB_KEY_period},
    {VK_OEM_2, XKB_KEY_slash},        {VK_OEM_4, XKB_KEY_bracketleft}, {VK_OEM_5, XKB_KEY_backslash},
    {VK_OEM_6, XKB_KEY_bracketright}, {VK_OEM_7, XKB_KEY_apostrophe},
};

// Control characters that have keys of their own; the rest type nothing.
struct ControlKeyEntry {
    char32_t character;
    KeySymbol key;
};
constexpr ControlKeyEntry ControlKeys[] = {
    {0x08, XKB_KEY_BackSpace}, {0x09, XKB_KEY_Tab},    {0x0A, XKB_KEY_Return},
    {0x0D, XKB_KEY_Return},    {0x1B, XKB_KEY_Escape}, {0x7F, XKB_KEY_Delete},
};

// Symbols of the Latin-1 range are the characters themselves; every other
// character has the Unicode symbol.
constexpr KeySymbol UnicodeSymbolBase = 0x01000000;

// The desktop typed into and what the host holds down there, one per process.
struct Injection {
    const KeyTarget* target = nullptr;
    std::vector<KeySymbol> held;  // pressed by virtual-key events, not yet released
    bool pressed = false;         // a character event's key-down whose key-up has not come
    char16_t highSurrogate = 0;   // the first half of a character beyond 16 bits
};
Injection Desktop;

void ReleasePressed() {
    if (!Desktop.pressed) return;
    Desktop.pressed = false;
    Desktop.target->releasePressed();
}

void ReleaseHeld(KeySymbol key) {
    const auto found = std::find(Desktop.held.begin(), Desktop.held.end(), key);
    if (found == Desktop.held.end()) return;  // never ours to release
    Desktop.held.erase(found);
    Desktop.target->holdKey(key, false);
}

// A Ctrl code: the key it came from, or the letter's for a code without a key.
void PressCtrlCode(UINT vk, UINT code) {
    KeySymbol key = VirtualKeySymbol(vk);
    if (key == 0 && code >= 1 && code <= 26) key = XKB_KEY_a + (code - 1);
    if (key == 0) return;
    Desktop.target->pressCtrlCode(key);
    Desktop.pressed = true;
}

void PressCharacter(char32_t ch) {
    if (CharacterKeySymbol(ch) == 0) return;
    Desktop.target->pressCharacter(ch);
    Desktop.pressed = true;
}

}  // namespace

KeySymbol VirtualKeySymbol(UINT vk) {
    if (vk >= '0' && vk <= '9') return XKB_KEY_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z') return XKB_KEY_a + (vk - 'A');
    for (const VirtualKeyEntry& entry : VirtualKeys) {
        if (entry.vk == vk) return entry.key;
    }
    return 0;
}

KeySymbol CharacterKeySymbol(char32_t ch) {
    for (const ControlKeyEntry& entry : ControlKeys) {
        if (entry.character == ch) return entry.key;
    }
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) return 0;
    return ch <= 0xFF ? ch : UnicodeSymbolBase + ch;
}

bool StartInjection(const KeyTarget* (*startKeys)(std::string& error), std::string& error) {
    StopInjection();
    Desktop.target = startKeys(error);
    return Desktop.target != nullptr;
}

void StopInjection() {
    if (Desktop.target == nullptr) return;
    ReleasePressed();
    while (!Desktop.held.empty()) ReleaseHeld(Desktop.held.back());
    Desktop.target->followCapsLatch(false);
    Desktop.target->stop();
    Desktop = Injection();
}

void InjectVirtualKey(BYTE vk, DWORD flags) {
    if (Desktop.target == nullptr) return;
    const bool down = (flags & KEYEVENTF_KEYUP) == 0;
    if (vk == VK_CAPITAL) {
        Desktop.target->followCapsLatch(down);
    } else if (const KeySymbol key = VirtualKeySymbol(vk); key != 0) {
        if (!down) {
            ReleaseHeld(key);
        } else if (std::find(Desktop.held.begin(), Desktop.held.end(), key) == Desktop.held.end()) {
            Desktop.held.push_back(key);
            Desktop.target->holdKey(key, true);
        }
    }
    Desktop.target->flush();
}

void InjectCharEvent(UINT vk, UINT keyFlags, UINT character) {
    if (Desktop.target == nullptr) return;
    ReleasePressed();  // the key-up, or a key-down whose key-up never came
    if ((keyFlags & KeyStateDownFlag) == 0) {
        Desktop.target->flush();
        return;
    }
    const bool carries = (keyFlags & KeyShiftNoCharacterFlag) == 0 && character != NoCtrlCode;
    if (!carries) {
        // Only keys that type nothing: the no-character word of a character key is not typed.
        if (const KeySymbol key = VirtualKeySymbol(vk); key >= FirstFunctionKeySymbol) {
            Desktop.target->pressKey(key);
            Desktop.pressed = true;
        }
    } else if ((keyFlags & KeyShiftAnyCtrlFlag) != 0) {
        PressCtrlCode(vk, character);
    } else if (character >= 0xD800 && character < 0xDC00) {
        Desktop.highSurrogate = static_cast<char16_t>(character);
    } else if (character >= 0xDC00 && character < 0xE000) {
        if (Desktop.highSurrogate != 0) {
            PressCharacter(0x10000 + ((Desktop.highSurrogate - 0xD800) << 10) + (character - 0xDC00));
        }
        Desktop.highSurrogate = 0;
    } else {
        Desktop.highSurrogate = 0;
        PressCharacter(character);
    }
    Desktop.target->flush();
}

void InjectString(const WCHAR* text, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        InjectCharEvent(0, KeyStateDownFlag, text[i]);
        InjectCharEvent(0, KeyShiftNoCharacterFlag, text[i]);
    }
}
