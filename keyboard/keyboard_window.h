// The keyboard window, class "TaporaPanel": a child of the input-panel window
// whose surface is the keyboard's device context and whose procedure routes
// pen input, paint, advisory-line taps and the companions' two messages.
#pragma once
#include "settings/parameters.h"  // WordResetMessage, SettingsReloadMessage
#include "platform/window.h"

bool RegisterKeyboardWindowClass();
void UnregisterKeyboardWindowClass();

// Creates and shows the window in `inputPanelWindow`; null when it cannot be made.
HWND CreateKeyboardWindow(HWND inputPanelWindow);
// The window between its creation and its destruction, else null.
HWND KeyboardWindow();

// Gives the window the panel's current size and builds the keyboard state afresh.
void ResizeAndRestartKeyboard();

// How the panel shows on the screen: "Panel size" on a desktop, for the
// screen's width; as it is on the handheld's screen, where the option does
// not apply. The window keeps the engine's pixels; its widget is this much
// larger.
WindowScale PanelScale();
