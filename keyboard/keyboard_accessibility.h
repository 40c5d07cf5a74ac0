// The keyboard window for screen readers, through Qt's accessibility (which
// Qt hands to AT-SPI): each key an accessible button named by what a tap on
// it types, the latching keys check boxes that say whether they are on,
// and the advisory lines buttons named by their text. Pressing one sends the
// pen through the window as a tap (a slide for Alt and Delete) would.
// Keyboard window's thread only.
#pragma once

// When the keyboard window has been created: its widget and its advisory-line
// boxes take the keyboard's accessible interfaces.
void StartKeyboardAccessibility();
// After anything that may have changed the keys, their modes or the lines:
// screen readers are told of what changed.
void UpdateKeyboardAccessibility();
// When the keyboard window goes: every interface of the library is deleted
// now, before the library may be unloaded.
void StopKeyboardAccessibility();
