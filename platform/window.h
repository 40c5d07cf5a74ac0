// Windows, painting, fonts and modal things, modelled on the calls the system
// makes of its window manager. On Linux every window is a Qt widget; this
// header carries no Qt type, so plain code can use it.
//
// All of it runs on the process's user-interface thread (the thread of its
// QApplication); windows need a QApplication, which the program creates: a
// library loaded into a host uses the host's. Every call taking an HWND checks
// it: a handle that names no live window fails (FALSE, 0 or null).
//
// A top-level window can be reached from other processes: FindWindowW gives a
// proxy for it there, on which PostMessageW, SendMessageW, ShowWindow,
// SetForegroundWindow, GetWindow(GW_CHILD) and IsWindow work (window_messages.h).
#pragma once
#include "platform/drawing_surface.h"
#include "platform/win_types.h"
#include "platform/window_scale.h"

struct Window;
using HWND = Window*;
struct GdiObject;
using HGDIOBJ = GdiObject*;
using HFONT = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HDC = DrawingSurface*;  // a window's device context is its surface
struct ModuleInstance;
using HINSTANCE = ModuleInstance*;
struct PopupMenu;
using HMENU = PopupMenu*;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window classes are process-wide; names compare ignoring case. "STATIC" is built in.
struct WNDCLASSW {
    UINT style;  // CS_ flags
    WNDPROC lpfnWndProc;
    HINSTANCE hInstance;   // not used: one process, one set of classes
    HBRUSH hbrBackground;  // fills invalidated parts on erase; null leaves them
    const WCHAR* lpszClassName;
};

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SETTINGCHANGE = 0x001A;  // wParam: the SPI_ action that changed
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr WPARAM WA_INACTIVE = 0;  // wParam of WM_ACTIVATE
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM MK_LBUTTON = 0x0001;  // wParam of mouse messages while the button is down
constexpr WORD STN_CLICKED = 0;        // WM_COMMAND notification of a SS_NOTIFY box

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr HWND HWND_TOP = nullptr;
// PostMessageW to every top-level window, of this process and the others.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(0xFFFF);

constexpr UINT GW_CHILD = 5;

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// Pen positions: lParam = (y << 16) | (x & 0xFFFF), each half a signed 16-bit
// number, so that positions left of or above a capturing window stay negative.
constexpr int GET_X_LPARAM(LPARAM lParam) {
    return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
}
constexpr int GET_Y_LPARAM(LPARAM lParam) {
    return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
}

// Returns the class atom, or 0 when the procedure or name is missing or the
// name is taken.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
// Fails while a window of the class exists, and for "STATIC".
BOOL UnregisterClassW(const WCHAR* className, HINSTANCE instance);

// Creates a window of a registered class (or "STATIC": a text box). WS_CHILD
// windows need a parent and lie in its client area; other windows are
// top-level (owned by `parent` when given) and can be found from other
// processes. WM_CREATE reaches the procedure before this returns; a result of
// -1 from it destroys the window and gives null. CW_USEDEFAULT as x and as
// width gives a child or WS_POPUP window (0, 0) and no size; any other
// top-level window takes the screen's free area on the handheld screen
// (OnHandheldScreen), and on the desktop the size of DesktopWindowSize inside
// the work area above the input panel, kept there (OpenOnDesktop,
// qt_surface.h). Rectangles may reach past the parent: the parent clips them.
// The window is shown after WM_CREATE when the style has WS_VISIBLE, and gets
// a WM_PAINT. `exStyle` is not used.
//
// A "STATIC" box shows its text (top-left, or SS_CENTER / SS_RIGHT; without
// SS_NOPREFIX "&&" shows as "&" and a lone '&' is dropped), draws a frame with
// WS_BORDER, takes WM_SETFONT (wParam a font handle, null for the default).
// With SS_NOTIFY a press sends WM_COMMAND to the parent, wParam
// MAKEWPARAM(id, STN_CLICKED) and lParam the box; without it the pen goes
// through the box to the parent.
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, int id);
// Sends WM_DESTROY to the window, then destroys its children and owned windows
// (each getting WM_DESTROY) and releases the capture it holds.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL SetForegroundWindow(HWND window);
// The top-level window of this process that is active on the display, or that
// owns the active dialog or message box; null while another program is active.
HWND GetActiveWindow();
// The active top-level window of this device root: this process's
// (GetActiveWindow), else a proxy for the window of another process that says
// it is active; null when none is.
HWND GetForegroundWindow();
// Moves and sizes in the parent's client coordinates (screen coordinates for a
// top-level window, whose frame belongs to the window manager and lies outside
// its rectangle); the size is in the window's own client pixels, which
// differ from its parent's only for a window of another scale (SetWindowScale).
// The stacking order is not kept: insertAfter is ignored.
// A change of size keeps the surface's content and invalidates the window:
// all of it when the class has CS_HREDRAW / CS_VREDRAW, else the new part.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// In screen coordinates: the pixels the window covers.
BOOL GetWindowRect(HWND window, RECT* rect);
// (0, 0, width, height), in the window's client pixels.
BOOL GetClientRect(HWND window, RECT* rect);

// Gives a child window and every child of it `scale`, keeping their client
// sizes: their widgets grow or shrink with it, the children's places and
// fonts too. The pen reaches the window in its client pixels, and its surface
// shows scaled: pixel for pixel (nearest) where each of its pixels covers a
// whole number of the display's pixels, smoothly otherwise. A new child takes
// its parent's scale. FALSE for a top-level window or a scale that is not
// positive.
BOOL SetWindowScale(HWND window, WindowScale scale);

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;   // TRUE when the background still needs erasing
    RECT rcPaint;  // the invalidated part, in client coordinates
};

// Adds `rect` (null: the whole client area) to the part to repaint; WM_PAINT
// follows from the event loop, once for everything invalidated before it.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Runs a pending WM_PAINT now.
BOOL UpdateWindow(HWND window);
// Gives the window's surface and the invalidated part, erasing it first (the
// procedure gets WM_ERASEBKGND; DefWindowProcW fills with the class brush)
// when an invalidation asked for it; the window counts as painted afterwards.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// The window's device context: an image the size of its client area, which
// the widget shows. Drawing on it (SRCCOPY, DSTINVERT) changes it at once,
// inside WM_PAINT or not. Its SetLineBoxText sets the text of the window's
// child box with id LineBoxFirstId + line. It lives as long as the window.
// Null for "STATIC" boxes, which draw their own text.
HDC GetWindowSurface(HWND window);
constexpr int LineBoxFirstId = 10;

// While a window holds the capture, pen input over any other window of the
// process goes to it, and pen moves and the release outside every window still
// reach it after a press, in its client coordinates (negative left of or above it).
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Default handling: WM_CLOSE destroys the window; WM_SETTEXT, WM_GETTEXT and
// WM_GETTEXTLENGTH keep its text (a text box shows it, a top-level window
// titles itself with it); WM_ERASEBKGND fills the invalidated part with the
// class brush; WM_PAINT marks the window painted; the key messages go to the
// control that has the keyboard focus in the window or in a dialog it owns
// (below). Everything else gives 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Keys typed into a window, as an input panel sends them to the foreground
// window. WM_CHAR types text: wParam one UTF-16 unit (a surrogate pair comes
// as two), lParam the KeyShiftAny flags of input_panel.h. WM_KEYDOWN and
// WM_KEYUP press and release a key that edits, moves or commands rather than
// types (Backspace, Enter, Tab, Escape, Delete, the cursor keys) or a key held
// with Ctrl or Alt: wParam its virtual key, lParam the same flags. The keys
// reach the control from the event loop, in the order they came.

// Accelerators: the keys of a physical keyboard that give a window commands,
// one table row per key as the device's accelerator resources hold them.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;  // FVIRTKEY and exactly the modifiers (FSHIFT, FCONTROL, FALT) held with the key
    WORD key;    // a virtual key (virtual_keys.h)
    WORD cmd;    // the command id
};
// Gives a top-level window of this process its table for as long as it lives
// (the table must live as long). A key of the table that the control with the
// focus does not take itself, typed on the keyboard or sent by WM_KEYDOWN,
// posts the window WM_COMMAND with MAKEWPARAM(cmd, 1), as an accelerator
// does; Return on a focused push button or tool button presses that button
// instead, as in any dialog. Keys typed in the window's dialogs and message
// boxes stay theirs. FALSE for a handle that names no such window.
BOOL SetWindowAccelerators(HWND window, const ACCEL* table, int count);

BOOL SetWindowTextW(HWND window, const WCHAR* text);
// Copies at most size - 1 units and a terminator; returns the units copied.
int GetWindowTextW(HWND window, WCHAR* buffer, int size);
// The name of the window's class, as registered, copied like GetWindowTextW's
// text; 0 for a proxy or no window.
int GetClassNameW(HWND window, WCHAR* buffer, int size);

// The first child with that id, in creation order.
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND window);
// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND window);
// GW_CHILD: the first child window still alive, in creation order.
HWND GetWindow(HWND window, UINT relation);

// Calls the window procedure now and returns its result. On a proxy the owner's
// procedure runs on the owner's user-interface thread and the caller waits for
// the result (0 after a timeout).
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the event loop. FALSE when the window is gone or
// there is no event loop.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The first top-level window with that class and title, each compared ignoring
// case and either one null for any: a window of this process, else a proxy for
// one of another process of this user and device root. Null when none is found.
HWND FindWindowW(const WCHAR* className, const WCHAR* title);

// Told of every text a window takes through WM_SETTEXT (SetWindowTextW), after
// it took it: a host traces what the keyboard's boxes show. Null: nobody.
using WindowTextObserver = void (*)(HWND window, const WCHAR* text);
void SetWindowTextObserver(WindowTextObserver observer);

// Fonts and brushes.
constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
    LONG lfHeight;  // negative: character height in pixels; positive: cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;  // 100 to 900, 0 for normal
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;  // the family (FF_) picks the substitute's kind
    WCHAR lfFaceName[LF_FACESIZE];
};
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;

// The face is asked for by name; fontconfig substitutes a font that is absent
// (so a system that has "Tahoma" uses it). Width, escapement, orientation,
// character set, precisions and quality are left to the font system.
HFONT CreateFontIndirectW(const LOGFONTW* font);
constexpr int WHITE_BRUSH = 0;
HGDIOBJ GetStockObject(int object);
// Frees a font; a stock object or an unknown handle is left alone (FALSE for
// the unknown handle). Boxes keep the font they were given.
BOOL DeleteObject(HGDIOBJ object);

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
// The screen's logical dots per inch (96 without a screen); `surface` may be null.
int GetDeviceCaps(HDC surface, int index);

// Installs the Qt message-box presenter (message_box.h), replacing any other.
// A program calls it once, after creating its QApplication; a library loaded
// into a host leaves it to the host.
void StartWindowLayer();

// Modal things: menus, message boxes and dialogs ask the installed answer
// source first, so that a host without a user can script them and a caller can
// run code while one is up (the source is called at that moment). Without an
// answer they are shown as Qt widgets; without a display (no QApplication, or
// the offscreen or minimal platform with no popup host, qt_surface.h) they are
// dismissed: a menu gives 0, a message box DefaultMessageBoxAnswer.
enum class ModalKind { Menu, MessageBox, Dialog };
struct ModalRequest {
    ModalKind kind;
    HWND owner;
    const WCHAR* caption;  // message box: its caption; otherwise null
    const WCHAR* text;     // message box: its text; otherwise null
    UINT type;             // message box: its MB_ flags; menu: its TPM_ flags
    int resourceId;        // dialog: its template id; otherwise 0
    HMENU menu;            // menu: the menu; otherwise null
};
constexpr int ModalNotAnswered = -1;
// Returns the answer (the chosen menu item's id or 0, the box's ID answer, the
// dialog's result), or ModalNotAnswered to have the thing shown.
using ModalAnswerSource = int (*)(const ModalRequest& request);
void SetModalAnswerSource(ModalAnswerSource source);
// What each modal thing calls first: the source's answer, or ModalNotAnswered.
int AskModalAnswerSource(const ModalRequest& request);
// False without a QApplication, and on the offscreen or minimal platform
// unless a popup host shows what Qt draws there.
bool HasInteractiveDisplay();
