#include "keyboard/advisory_boxes.h"

#include "keyboard/panel_fonts.h"
#include "keyboard/panel_geometry.h"

namespace {

// WS_CHILD | WS_VISIBLE | WS_BORDER | SS_NOTIFY | SS_NOPREFIX
constexpr DWORD LineBoxStyle = 0x50800180;
static_assert(LineBoxStyle == (WS_CHILD | WS_VISIBLE | WS_BORDER | SS_NOTIFY | SS_NOPREFIX));

// The two advisory-line boxes of the keyboard window, created with it and
// destroyed with it; keyboard window's thread only.
HWND LineBoxes[2] = {};

}  // namespace

void CreateAdvisoryLines(HWND keyboardWindow) {
    for (int line = 0; line < 2; ++line) {
        // Both exist whatever the number of lines shown: the window's height hides the rest.
        const PixelRect rect = AdvisoryLineRect(line);
        LineBoxes[line] = CreateWindowExW(0, u"STATIC", u"", LineBoxStyle, rect.x, rect.y, rect.width,
                                          rect.height, keyboardWindow, LineBoxFirstId + line);
        SendMessageW(LineBoxes[line], WM_SETFONT, reinterpret_cast<WPARAM>(PanelFontHandle(LineFont)), FALSE);
    }
}

void DestroyAdvisoryLines() {
    for (HWND& box : LineBoxes) {
        if (box != nullptr) DestroyWindow(box);
        box = nullptr;
    }
}
