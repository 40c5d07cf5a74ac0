#include "device/input-panel-host/text_pad_model.h"

#include <algorithm>

#include "platform/input_panel.h"
#include "platform/virtual_keys.h"

namespace {

size_t LineStart(const TextPad& pad, size_t at) {
    const size_t previous = at == 0 ? std::u16string::npos : pad.text.rfind(u'\r', at - 1);
    return previous == std::u16string::npos ? 0 : previous + 1;
}

size_t LineEnd(const TextPad& pad, size_t at) {
    const size_t next = pad.text.find(u'\r', at);
    return next == std::u16string::npos ? pad.text.size() : next;
}

// Up and Down keep the column where the other line is long enough; there is
// no line beyond the first and the last, so the caret stays there.
void MoveLine(TextPad& pad, bool down) {
    const size_t start = LineStart(pad, pad.caret);
    const size_t column = pad.caret - start;
    if (down) {
        const size_t end = LineEnd(pad, pad.caret);
        if (end == pad.text.size()) return;
        const size_t nextStart = end + 1;
        pad.caret = std::min(nextStart + column, LineEnd(pad, nextStart));
    } else {
        if (start == 0) return;
        const size_t previousStart = LineStart(pad, start - 1);
        pad.caret = std::min(previousStart + column, start - 1);
    }
}

void MoveCaret(TextPad& pad, UINT vk) {
    switch (vk) {
    case VK_LEFT:
        if (pad.caret > 0) --pad.caret;
        break;
    case VK_RIGHT:
        if (pad.caret < pad.text.size()) ++pad.caret;
        break;
    case VK_HOME:
        pad.caret = LineStart(pad, pad.caret);
        break;
    case VK_END:
        pad.caret = LineEnd(pad, pad.caret);
        break;
    case VK_UP:
        MoveLine(pad, false);
        break;
    case VK_DOWN:
        MoveLine(pad, true);
        break;
    default:
        break;
    }
}

}  // namespace

void ApplyCharEvent(TextPad& pad, UINT vk, UINT keyFlags, UINT character) {
    if ((keyFlags & KeyStateDownFlag) == 0) return;
    if ((keyFlags & KeyShiftNoCharacterFlag) != 0 || character == NoCtrlCode) {
        MoveCaret(pad, vk);
        return;
    }
    if ((keyFlags & KeyShiftAnyCtrlFlag) != 0 && character < 0x20) return;
    if (character == u'\b') {
        if (pad.caret > 0) pad.text.erase(--pad.caret, 1);
        return;
    }
    pad.text.insert(pad.caret, 1, static_cast<char16_t>(character));
    ++pad.caret;
}

void ApplyVirtualKey(TextPad& pad, BYTE vk, DWORD flags) {
    if ((flags & KEYEVENTF_KEYUP) != 0) return;
    if (vk == VK_DELETE && pad.caret < pad.text.size()) pad.text.erase(pad.caret, 1);
}
