// The platform's standard keyboard, built into the host: a plain tap keyboard
// (letters, digits, punctuation, Shift, Caps Lock, editing and arrow keys)
// that the panel shows while the device's current input method is the
// standard one, as it is while a package is installed or removed.
#pragma once
#include "platform/input_method_interface.h"

// The one standard keyboard object; the host neither frees nor counts it.
IInputMethod* StandardKeyboardMethod();
