// Typing into the X display's focused application: the key events an input
// method sends through the host's callback become XTest key presses and
// releases. Process-wide, touched only on the user-interface thread.
#pragma once
#include <string>

#include "platform/win_types.h"

// Connects to $DISPLAY and checks for the XTEST extension; false with the
// reason in `error`.
bool StartInjection(std::string& error);
// Lets go of every key still held and of the Caps Lock it turned on, gives
// the lent key codes their own symbols back, and disconnects.
void StopInjection();

// SendVirtualKey: a press (flags without KEYEVENTF_KEYUP) or release of
// Shift, Ctrl, Alt, Caps Lock (the desktop's lock follows the latch),
// Backspace, Tab, Enter, Escape, Delete, Home, End and the arrows.
void InjectVirtualKey(BYTE vk, DWORD flags);
// One SendCharEvents event. A key-down that carries a character types it
// with the modifiers its key needs (a lent key code when the keyboard map
// lacks it); under the Ctrl flag the Ctrl code is typed as Ctrl and the key of
// `vk`; a key-down without a character presses `vk` only when that key types
// nothing (the arrows, Home, End); the key-up releases what the key-down pressed.
void InjectCharEvent(UINT vk, UINT keyFlags, UINT character);
// SendString: each unit typed as a key-down and its key-up.
void InjectString(const WCHAR* text, DWORD count);
