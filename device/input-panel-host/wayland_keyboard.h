// Typing into the focused application of a Wayland desktop: the host plays a
// virtual keyboard of the seat (zwp_virtual_keyboard_v1) under an XKB keymap
// of its own, which holds every character it has typed: each on a key whose
// one level ignores Shift and Caps Lock, so that the character arrives as it
// was sent, with the modifiers the keyboard holds. While a text field has the
// focus of the seat's input method, its text goes there as committed text
// instead (wayland_input_method.h). The Wayland side of key_injection.h.
// Process-wide, user-interface thread only.
#pragma once
#include <string>

#include "device/input-panel-host/key_injection.h"

// Connects to $WAYLAND_DISPLAY, makes the virtual keyboard and binds the input
// method where the compositor offers one; null with the
// reason in `error` (one naming the protocol when the compositor lacks it).
const KeyTarget* StartWaylandKeys(std::string& error);
