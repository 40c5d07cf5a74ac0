// The host as the seat's input method (zwp_input_method_v2), where the
// compositor offers one: it learns which text field has the focus, what the
// field is for and the text before its caret (reported through
// platform/text_field.h), and types text into it as committed strings, in
// any script and without keymap changes. Keys with no text still go through
// the virtual keyboard (wayland_keyboard.cpp), which calls in here first so
// that everything arrives in the order it was typed. Process-wide,
// user-interface thread only.
#pragma once
#include <cstdint>

// Binds the seat's input method when the compositor offers one (after
// ConnectWayland); false when it does not or another program holds the
// seat's (said on one line), and the virtual keyboard types everything.
bool StartWaylandInputMethod();
// Commits what is queued and lets the input method go.
void StopWaylandInputMethod();
// Whether the host is the seat's input method: the compositor offers one and
// no other program holds it.
bool WaylandInputMethodHeld();

// A field has the focus and takes committed text.
bool WaylandFieldActive();
// Adds a character to the text committed next.
void QueueFieldCharacter(char32_t ch);
// A Backspace for the field: the character before the caret deleted (or the
// last one queued taken back) when the field told its text; false when it
// did not, and the Backspace key has to be pressed.
bool QueueFieldBackspace();
// Sends what was queued as one commit. Called before any key goes through the
// virtual keyboard; what is queued is sent on its own when the event loop
// next turns.
void CommitWaylandText();

// What the handler hears: a field took the focus, none has it any more, or
// another input method holds the seat and no field will ever be known.
enum class FieldFocus { Taken, Lost, Unknowable };
using FieldFocusHandler = void (*)(FieldFocus focus);
void SetFieldFocusHandler(FieldFocusHandler handler);
