// The options program from start to exit: one sheet per device, and the
// keyboard told to reread its settings once an accepted sheet has closed.
#pragma once
#include "platform/com.h"
#include "platform/device_constants.h"
#include "settings/parameters.h"
#include "platform/window.h"

// A running sheet is found by this class and the title "Tapora Options".
// OptionsWindowClass and OptionsWindowTitle (device_constants.h) are the
// sheet's class and title, by which a second start finds it.


// Brings a running sheet to the front when there is one; otherwise creates
// the font, calls `runSheet` (which shows the sheet and returns when it has
// closed), sends the reload notice when the sheet was accepted and deletes the
// font. Returns the program's exit status.
int RunOptionsProgram(void (*runSheet)());

// Posts the settings-reload message to the keyboard window when the keyboard
// is the current input method; does nothing when it is not, or when no
// input-panel window or keyboard window exists.
void SendReloadNotice();
