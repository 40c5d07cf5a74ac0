#include "keyboard/modal_interface.h"

#include "platform/message_box.h"

namespace {
// Set at Select and cleared at Deselect; read whenever the keyboard shows something.
HWND PanelWindow = nullptr;
// Library-wide: DllCanUnloadNow refuses while it is 0.
LONG NoModalInterfaceFlag = 1;
}  // namespace

void SetInputPanelWindow(HWND window) { PanelWindow = window; }

HWND InputPanelWindow() { return PanelWindow; }

LONG NoModalInterface() { return NoModalInterfaceFlag; }

void SetNoModalInterface(LONG value) { NoModalInterfaceFlag = value; }

void ShowKeyboardMessage(const WCHAR* text) {
    SetNoModalInterface(0);
    MessageBoxW(PanelWindow, text, u"Tapora", MB_SETFOREGROUND);
    SetNoModalInterface(1);
}
