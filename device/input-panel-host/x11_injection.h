// Typing into the X display's focused application through XTest: the X11
// side of key_injection.h. Process-wide, user-interface thread only.
#pragma once
#include <string>

#include "device/input-panel-host/key_injection.h"
#include "platform/win_types.h"

// Connects to $DISPLAY and checks for the XTEST extension; null with the
// reason in `error`. Its stop gives the lent key codes their own symbols back.
const KeyTarget* StartX11Keys(std::string& error);

// Returns once the X server has handled every key event sent so far.
void SyncX11Keys();
