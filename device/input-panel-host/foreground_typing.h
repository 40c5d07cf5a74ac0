// The simulated device's foreground program: while a window of another
// process of the device root is active (a companion and its dialogs), what
// the input method types goes to it as key messages (window.h), as an input
// panel types into the foreground window; the host's own screen takes the
// keys otherwise. User-interface thread only.
#pragma once
#include "platform/input_panel.h"
#include "platform/window.h"

// The window of another process that is active now; null when the host's
// own screen, or no window of the device, is.
HWND ForegroundProgramWindow();

// The callback's events, sent to `window` (ForegroundProgramWindow) in the
// order they came. A character event types its character (WM_CHAR) unless it
// carries none, is a control code or is held with Ctrl or Alt: then it is a
// key pressed (WM_KEYDOWN) and released (WM_KEYUP).
void TypeCharEvent(HWND window, UINT vk, UINT shiftState, UINT character);
// Modifier keys only change the flags that later virtual keys carry; other
// keys are pressed or released.
void TypeVirtualKey(HWND window, BYTE vk, DWORD flags);
void TypeString(HWND window, const WCHAR* text, DWORD count);

// Follows a modifier key that went to the host's own screen, so that a later
// virtual key sent to a window carries it.
void NoteVirtualKey(BYTE vk, DWORD flags);
