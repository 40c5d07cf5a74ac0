#include "keyboard/keyboard_window.h"

#include "keyboard/input_method_object.h"
#include "keyboard/key_actions.h"
#include "keyboard/keyboard_accessibility.h"
#include "keyboard/keyboard_menu.h"
#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"
#include "keyboard/rendering.h"
#include "keyboard/word_tracking.h"
#include "platform/shell.h"
#include "platform/text_field.h"

namespace {

const WCHAR* const KeyboardWindowClass = u"TaporaPanel";

// From WM_CREATE to WM_DESTROY; the engine draws on its surface meanwhile.
HWND Keyboard = nullptr;

// Pen tracking holds the state, not this window: a stroke is under way while the cell of the press
// has both a row and a column.
bool StrokeInProgress() {
    const GridCell cell = CurrentPenState().downCell;
    return cell.row != NoCell && cell.column != NoCell;
}

void SizeWindow() {
    SetWindowScale(Keyboard, PanelScale());
    SetWindowPos(Keyboard, HWND_TOP, 0, 0, PanelWidth(), PanelHeight(), SWP_NOZORDER);
}

// A keyboard built afresh opens on the panel of the field that has the focus.
void OpenFieldPanel() {
    ForgetFieldPurpose();
    FollowFieldPurpose();
}

// The host reported the focused field: the keyboard takes its panel and its word.
void FollowFocusedField() {
    if (Keyboard == nullptr) return;
    FollowFieldPurpose();
    RestartWordFromField();
    UpdateKeyboardAccessibility();
}

void Create(HWND window) {
    Keyboard = window;
    SetDrawingSurface(GetWindowSurface(window));
    SetKeyboardMenuOpener(ShowKeyboardMenu);
    SizeWindow();
    StartKeyboardInput();
    StartKeyboardAccessibility();
    OpenFieldPanel();
    SetTextFieldObserver(FollowFocusedField);
}

void Destroy() {
    SetTextFieldObserver(nullptr);
    StopKeyboardAccessibility();
    StopKeyboard();
    SetKeyboardMenuOpener(nullptr);
    SetDrawingSurface(nullptr);
    Keyboard = nullptr;
}

void Paint(HWND window) {
    PAINTSTRUCT paint;
    if (BeginPaint(window, &paint) == nullptr) return;
    SetInsidePaint(true);
    PaintPanel();
    SetInsidePaint(false);
    EndPaint(window, &paint);
}

// The pen is captured for the length of an accepted stroke, so its moves and
// its release outside the window still arrive.
void PenPressed(HWND window, LPARAM position) {
    // PenDown decides whether the press counts; the test after it sees the outcome, so a refused
    // press captures nothing.
    PenDown(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    if (StrokeInProgress()) SetCapture(window);
}

void PenReleased(LPARAM position) {
    // The release of a press that was not accepted ends here, without PenUp and without giving up
    // a capture never taken.
    if (!StrokeInProgress()) return;
    PenUp(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    ReleaseCapture();
}

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        Create(window);
        return 0;
    case WM_DESTROY:
        Destroy();
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_COMMAND:
        // Exactly a tap (notification 0) on box 10 or 11; anything else is not ours.
        if (wParam != WPARAM{LineBoxFirstId} && wParam != WPARAM{LineBoxFirstId + 1}) break;
        AcceptAdvisory(static_cast<int>(wParam) - LineBoxFirstId);
        return 0;
    case WM_MOUSEMOVE:
        PenMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        PenPressed(window, lParam);
        return 0;
    case WM_LBUTTONUP:
        PenReleased(lParam);
        return 0;
    case WordResetMessage:
        ResetWord();
        return 0;
    case SettingsReloadMessage:
        ReadAllOptions();
        InvalidateRect(window, nullptr, TRUE);
        ResizeAndRestartKeyboard();
        ReportPanelSize();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// What may change the keys, their modes or the advisory lines is told to
// screen readers after it ran.
LRESULT KeyboardWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = HandleMessage(window, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WordResetMessage:
    case SettingsReloadMessage:
        UpdateKeyboardAccessibility();
        break;
    default:
        break;
    }
    return result;
}

}  // namespace

bool RegisterKeyboardWindowClass() {
    const WNDCLASSW windowClass = {CS_HREDRAW | CS_VREDRAW, KeyboardWindowProcedure, nullptr,
                                   GetStockObject(WHITE_BRUSH), KeyboardWindowClass};
    return RegisterClassW(&windowClass) != 0;
}

void UnregisterKeyboardWindowClass() { UnregisterClassW(KeyboardWindowClass, nullptr); }

HWND CreateKeyboardWindow(HWND inputPanelWindow) {
    // WM_CREATE is handled inside this call, so Create has already replaced the default size with
    // the panel's when it returns.
    HWND window = CreateWindowExW(0, KeyboardWindowClass, u"Tapora", WS_CHILD, 0, 0, CW_USEDEFAULT,
                                  CW_USEDEFAULT, inputPanelWindow, 0);
    if (window != nullptr) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

HWND KeyboardWindow() { return Keyboard; }

WindowScale PanelScale() {
    if (OnHandheldScreen()) return {};
    return PanelScaleOf(GetPanelSize(), GetSystemMetrics(SM_CXSCREEN));
}

void ResizeAndRestartKeyboard() {
    if (Keyboard == nullptr) return;
    SizeWindow();
    StopKeyboard();
    StartKeyboardInput();
    OpenFieldPanel();
    UpdateKeyboardAccessibility();
}
