// Typing into the focused application of a Wayland desktop: the host plays a
// virtual keyboard of the seat (zwp_virtual_keyboard_v1) under an XKB keymap
// of its own, which holds every character it has typed: each on a key whose
// one level ignores Shift and Caps Lock, so that the character arrives as it
// was sent, with the modifiers the keyboard holds. The Wayland side of
// key_injection.h. Process-wide, user-interface thread only.
#pragma once
#include <string>

#include "device/input-panel-host/key_injection.h"

// Connects to $WAYLAND_DISPLAY and makes the virtual keyboard; null with the
// reason in `error` (one naming the protocol when the compositor lacks it).
const KeyTarget* StartWaylandKeys(std::string& error);
