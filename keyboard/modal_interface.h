// What the keyboard's menus, message boxes and dialogs share: the window that
// owns them, and the no-modal-interface flag that keeps the library loaded
// while one is up. Keyboard window's thread only.
#pragma once
#include "platform/window.h"

// The input-panel window given to Select: owner of the keyboard's message
// boxes and menu, anchor of the menu. Null outside Select/Deselect.
void SetInputPanelWindow(HWND window);
HWND InputPanelWindow();

// 1 normally; 0 while the library shows a menu, message box or dialog.
LONG NoModalInterface();
void SetNoModalInterface(LONG value);

// A message box of the keyboard: owner the input-panel window, caption
// "Tapora", MB_SETFOREGROUND with one OK button, the flag at 0 while it is up.
void ShowKeyboardMessage(const WCHAR* text);
