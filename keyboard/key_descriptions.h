// The keys of the panel as a screen reader presents them: each named by what
// a tap on it types now, or by what it does; the latching keys with whether
// they are on; where each lies and where a press puts the pen. A key whose
// two halves type different characters is two keys, and the keys that do
// something else when slid (Escape/Alt, Backspace/Delete) have a second entry
// for the slide. Made afresh from the zones and modes at every call.
// Keyboard window's thread only.
#pragma once
#include <string>
#include <vector>

#include "keyboard/panel_geometry.h"

enum class KeyRole { Button, Toggle };

struct KeyDescription {
    std::u16string name;
    KeyRole role;
    bool on;          // a toggle: its latch or mode is on
    PixelRect rect;   // the key, in keyboard-window pixels
    int downX, downY; // where the press puts the pen down
    int upX;          // where it lifts it, on the same row: downX for a tap, right of it for a slide
};

// In reading order: row by row from the top, each row from the left.
std::vector<KeyDescription> DescribeKeys();
