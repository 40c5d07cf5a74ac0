// A plain one-line-per-paragraph editor text driven by the key events the
// keyboard sends, as the focused application would apply them. Lines are
// separated by carriage returns; the caret is a unit index into the text.
#pragma once
#include <string>

#include "platform/win_types.h"

struct TextPad {
    std::u16string text;
    size_t caret = 0;
};

// One character event (SendCharEvents with count 1): a key-down that carries
// a character inserts it, except backspace (deletes before the caret), carriage
// return (a new line) and control codes under Ctrl or the no-character word
// (nothing). A key-down without a character moves the caret for the cursor
// keys. Key-ups change nothing.
void ApplyCharEvent(TextPad& pad, UINT vk, UINT keyFlags, UINT character);

// One virtual-key event (SendVirtualKey): a press of Delete deletes after the caret.
void ApplyVirtualKey(TextPad& pad, BYTE vk, DWORD flags);
