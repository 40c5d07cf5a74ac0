// Key output: everything the keyboard types leaves through the host's callback
// as key events, with flag words that report the modifier latches. Without a
// registered callback nothing is sent and the latches keep their values.
#pragma once
#include "platform/input_panel.h"
#include "platform/virtual_keys.h"

enum Modifier { ShiftModifier, CtrlModifier, AltModifier, CapsLockModifier };

enum CursorKey { HomeCursorKey, EndCursorKey, LeftCursorKey, RightCursorKey, DownCursorKey, UpCursorKey };

void SetKeyCallback(IIMCallback* callback);  // null: nothing is sent

// A key-down carrying the character, then a key-up carrying none.
void SendCharacter(WCHAR ch);
// SendCharacter for each unit before the terminator.
void SendText(const WCHAR* text);
// A press and a release of `vk` with no character and no modifier flags.
void SendKeyTap(BYTE vk);
void SendCursorKey(CursorKey key);

void PressModifier(Modifier m);
void ReleaseModifier(Modifier m);
int IsModifierHeld(Modifier m);  // the latch, 0 or 1
// Shift, Ctrl, Alt and Caps Lock, in this order.
void ReleaseAllModifiers();
// Asks the system to hide the input panel.
void HidePanel();
