#include "tests/support/input_panel_window.h"

namespace {

LRESULT InputPanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreateInputPanelWindow(int top, int width, int height) {
    const WNDCLASSW panelClass = {0, InputPanelProcedure, nullptr, GetStockObject(WHITE_BRUSH), u"SipWndClass"};
    if (RegisterClassW(&panelClass) == 0) return nullptr;
    return CreateWindowExW(0, u"SipWndClass", u"", WS_VISIBLE, 0, top, width, height, nullptr, 0);
}

void DestroyInputPanelWindow(HWND window) {
    DestroyWindow(window);
    UnregisterClassW(u"SipWndClass", nullptr);
}
