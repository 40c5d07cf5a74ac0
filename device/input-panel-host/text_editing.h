// The on-screen host's text pad: the replay's text model (text_pad_model.h)
// with what a text editor adds to it: a selection, the clipboard shortcuts
// Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V, and Ctrl+Z undo.
#pragma once
#include <string>
#include <vector>

#include "device/input-panel-host/text_pad_model.h"

// Where copied text goes: the system clipboard on screen.
struct EditorClipboard {
    virtual ~EditorClipboard() = default;
    virtual std::u16string Text() = 0;
    virtual void SetText(const std::u16string& text) = 0;
};

struct EditorText {
    TextPad pad;
    size_t anchor = 0;           // the selection runs from here to the caret; empty when equal
    std::vector<TextPad> undo;   // earlier texts, the latest last
};

// The selected part as [first, last).
size_t SelectionStart(const EditorText& editor);
size_t SelectionEnd(const EditorText& editor);

// One character event as the keyboard sent it. Under Ctrl the codes 1, 3, 24,
// 22 and 26 are the shortcuts; typing, Backspace and Enter replace the
// selection; cursor keys move the caret, keeping the selection's anchor while
// Shift is held.
void ApplyEditorCharEvent(EditorText& editor, UINT vk, UINT keyFlags, UINT character, EditorClipboard& clipboard);
// One virtual-key event: Delete removes the selection, or the unit after the caret.
void ApplyEditorVirtualKey(EditorText& editor, BYTE vk, DWORD flags);
// SendString: the text typed at once, replacing the selection.
void InsertEditorText(EditorText& editor, const std::u16string& text);
