#include "device/input-panel-host/foreground_typing.h"

namespace {

constexpr UINT ModifierFlagsMask = KeyShiftAnyShiftFlag | KeyShiftAnyCtrlFlag | KeyShiftAnyAltFlag;

// The modifiers held by virtual-key events, as flags; user-interface thread only.
UINT HeldModifiers = 0;

// Whether a character event, down or up, stands for typed text.
bool TypesText(UINT shiftState, UINT character) {
    const bool commanded = (shiftState & (KeyShiftAnyCtrlFlag | KeyShiftAnyAltFlag)) != 0;
    return !commanded && character >= 0x20 && character != 0x7F && character <= 0xFFFF;
}

UINT ModifierFlagOf(BYTE vk) {
    switch (vk) {
        case VK_SHIFT: return KeyShiftAnyShiftFlag;
        case VK_CONTROL: return KeyShiftAnyCtrlFlag;
        case VK_MENU: return KeyShiftAnyAltFlag;
        default: return 0;
    }
}

// A send keeps the keys in their order; the receiver queues them at once.
void Send(HWND window, UINT message, WPARAM wParam, UINT flags) {
    SendMessageW(window, message, wParam, static_cast<LPARAM>(flags & ModifierFlagsMask));
}

}  // namespace

HWND ForegroundProgramWindow() {
    // One of the host's own windows in front (the device screen, the keyboard's dialogs) is the host's.
    if (GetActiveWindow() != nullptr) return nullptr;
    return GetForegroundWindow();
}

void TypeCharEvent(HWND window, UINT vk, UINT shiftState, UINT character) {
    const bool down = (shiftState & KeyStateDownFlag) != 0;
    if (TypesText(shiftState, character)) {
        // The character is the whole key; its release types nothing more.
        if (down && !(shiftState & KeyShiftNoCharacterFlag)) Send(window, WM_CHAR, character, shiftState);
        return;
    }
    Send(window, down ? WM_KEYDOWN : WM_KEYUP, vk, shiftState);
}

void TypeVirtualKey(HWND window, BYTE vk, DWORD flags) {
    NoteVirtualKey(vk, flags);
    if (ModifierFlagOf(vk) != 0 || vk == VK_CAPITAL) return;
    Send(window, (flags & KEYEVENTF_KEYUP) ? WM_KEYUP : WM_KEYDOWN, vk, HeldModifiers);
}

void TypeString(HWND window, const WCHAR* text, DWORD count) {
    for (DWORD i = 0; i < count; ++i) Send(window, WM_CHAR, text[i], 0);
}

void NoteVirtualKey(BYTE vk, DWORD flags) {
    const UINT flag = ModifierFlagOf(vk);
    if (flags & KEYEVENTF_KEYUP)
        HeldModifiers &= ~flag;
    else
        HeldModifiers |= flag;
}
