// What the host knows of its input panel: the simulated screen, the panel's
// flags and rectangle, and the desktop left visible above it. Process-wide,
// touched only on the user-interface thread.
#pragma once
#include "platform/input_panel.h"
#include "platform/shell.h"

// A panel before any input method has said how tall it is.
constexpr int DefaultPanelHeight = 160;

// A screen `width` x `height` with the panel's bottom row at `bottom`; the
// panel starts shown and docked, full width, and the desktop's work area is
// the whole width of the screen.
void StartPanelState(int width, int height, int bottom);
// The desktop keeps columns outside `left` to `right` (exclusive) and rows
// above `top` for itself (its own panels): the visible desktop lies inside.
void SetWorkArea(int left, int top, int right);

int ScreenWidth();
int ScreenHeight();
// The panel's bottom row as the command line set it: the menu bar lies below.
int PanelBottom();
DWORD PanelFlags();
bool PanelShown();
// Left, top, right and bottom as the input method reports them: the bottom row
// belongs to the panel, the right column does not.
RECT PanelRect();
// The part of the work area above the panel when it is shown, above the menu
// bar when it is not.
RECT VisibleDesktop();

// SipGetInfo: every field filled from the state (no input-method data).
void FillSipInfo(SIPINFO& info);
// Whether a panel could have these flags and this rectangle: known flags, a
// rectangle that is not empty and keeps to the screen's rows.
bool PanelInfoFits(DWORD flags, const RECT& panel);
// SipSetInfo and SetImInfo: take new flags and rectangle; false, changing
// nothing, when they do not fit.
[[nodiscard]] bool TakePanelInfo(DWORD flags, const RECT& panel);
void SetPanelShown(bool shown);

// The answer to SipHostQuery for `field`; 0 for a field it does not know.
LONG AnswerPanelQuery(WPARAM field);
