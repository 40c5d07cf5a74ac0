#include "device/input-panel-host/text_editing.h"

#include <algorithm>

#include "platform/input_panel.h"
#include "platform/virtual_keys.h"

namespace {

// Ctrl codes of the letters the shortcuts use.
constexpr UINT CtrlA = 1;
constexpr UINT CtrlC = 3;
constexpr UINT CtrlV = 22;
constexpr UINT CtrlX = 24;
constexpr UINT CtrlZ = 26;

// Enough to take back a good while of typing; each step keeps a whole copy.
constexpr size_t UndoSteps = 200;

bool HasSelection(const EditorText& editor) { return editor.anchor != editor.pad.caret; }

void RememberForUndo(EditorText& editor) {
    if (editor.undo.size() == UndoSteps) editor.undo.erase(editor.undo.begin());
    editor.undo.push_back(editor.pad);
}

void CollapseSelection(EditorText& editor) { editor.anchor = editor.pad.caret; }

void DeleteSelection(EditorText& editor) {
    const size_t start = SelectionStart(editor);
    editor.pad.text.erase(start, SelectionEnd(editor) - start);
    editor.pad.caret = start;
    CollapseSelection(editor);
}

std::u16string SelectedText(const EditorText& editor) {
    return editor.pad.text.substr(SelectionStart(editor), SelectionEnd(editor) - SelectionStart(editor));
}

void Undo(EditorText& editor) {
    if (editor.undo.empty()) return;
    editor.pad = editor.undo.back();
    editor.undo.pop_back();
    CollapseSelection(editor);
}

// The shortcuts; false for any other Ctrl code.
bool RunShortcut(EditorText& editor, UINT code, EditorClipboard& clipboard) {
    switch (code) {
        case CtrlA:
            editor.anchor = 0;
            editor.pad.caret = editor.pad.text.size();
            return true;
        case CtrlC:
            if (HasSelection(editor)) clipboard.SetText(SelectedText(editor));
            return true;
        case CtrlX:
            if (!HasSelection(editor)) return true;
            clipboard.SetText(SelectedText(editor));
            RememberForUndo(editor);
            DeleteSelection(editor);
            return true;
        case CtrlV: InsertEditorText(editor, clipboard.Text()); return true;
        case CtrlZ: Undo(editor); return true;
        default: return false;
    }
}

}  // namespace

size_t SelectionStart(const EditorText& editor) { return std::min(editor.anchor, editor.pad.caret); }
size_t SelectionEnd(const EditorText& editor) { return std::max(editor.anchor, editor.pad.caret); }

void ApplyEditorCharEvent(EditorText& editor, UINT vk, UINT keyFlags, UINT character, EditorClipboard& clipboard) {
    if ((keyFlags & KeyStateDownFlag) == 0) return;
    const bool ctrl = (keyFlags & KeyShiftAnyCtrlFlag) != 0;
    if (ctrl && character < 0x20 && RunShortcut(editor, character, clipboard)) return;
    const bool movesCaret = (keyFlags & KeyShiftNoCharacterFlag) != 0 || character == NoCtrlCode;
    if (movesCaret) {
        ApplyCharEvent(editor.pad, vk, keyFlags, character);
        if ((keyFlags & KeyShiftAnyShiftFlag) == 0) CollapseSelection(editor);
        return;
    }
    if (ctrl && character < 0x20) return;  // a control code the text does not take
    const std::u16string before = editor.pad.text;
    RememberForUndo(editor);
    if (HasSelection(editor)) {
        DeleteSelection(editor);
        // Backspace has done its work on the selection.
        if (character == u'\b') return;
    }
    ApplyCharEvent(editor.pad, vk, keyFlags, character);
    CollapseSelection(editor);
    if (editor.pad.text == before) editor.undo.pop_back();  // nothing to take back
}

void ApplyEditorVirtualKey(EditorText& editor, BYTE vk, DWORD flags) {
    if ((flags & KEYEVENTF_KEYUP) != 0 || vk != VK_DELETE) return;
    if (!HasSelection(editor) && editor.pad.caret == editor.pad.text.size()) return;
    RememberForUndo(editor);
    if (HasSelection(editor))
        DeleteSelection(editor);
    else
        ApplyVirtualKey(editor.pad, vk, flags);
}

void InsertEditorText(EditorText& editor, const std::u16string& text) {
    if (text.empty() && !HasSelection(editor)) return;
    RememberForUndo(editor);
    if (HasSelection(editor)) DeleteSelection(editor);
    editor.pad.text.insert(editor.pad.caret, text);
    editor.pad.caret += text.size();
    CollapseSelection(editor);
}
