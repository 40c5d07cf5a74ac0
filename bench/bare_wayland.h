// The bare Wayland typing that the benchmarks set the host's beside: a
// virtual keyboard of its own (zwp_virtual_keyboard_v1) with one keymap
// holding the keys of 'e' and 'é', given once, then only the key requests and
// a round trip for each text typed.
#pragma once
#include <string>

// Connects to the compositor at `socket` (a path) and makes the keyboard;
// false when it cannot or the compositor lacks the protocol.
bool OpenBareWayland(const char* socket);
// Each character of `text` ('e' or 'é') pressed and released, then a round
// trip; false for another character or a broken connection.
bool TypeBareWaylandText(const std::u32string& text);
void CloseBareWayland();
