// What the keyboard's menus, message boxes and dialogs share: the window that
// owns them, and the no-modal-interface flag that keeps the library loaded
// while one is up. Keyboard window's thread only.
#pragma once
#include "platform/window.h"

// The input-panel window given to Select: owner of the keyboard's message
// boxes and menu, anchor of the menu. Null outside Select/Deselect.
void SetInputPanelWindow(HWND window);
HWND InputPanelWindow();

// The no-modal-interface flag: 1 while no menu, message box or dialog of the
// library is up (the normal case), 0 while one is. A "modal interface" is
// such a window, which keeps running the library's code until it closes;
// DllCanUnloadNow refuses to let the host unload the library while the flag
// is 0. The name is the handheld's: read it as "no modal window is up".
LONG NoModalInterface();
void SetNoModalInterface(LONG value);

// A message box of the keyboard: owner the input-panel window, caption
// "Tapora", MB_SETFOREGROUND with one OK button, the flag at 0 while it is up.
void ShowKeyboardMessage(const WCHAR* text);
