#include "device/input-panel-host/panel_state.h"

#include <cstring>

#include "platform/device_constants.h"

namespace {
// Until StartPanelState: the handheld's screen, the panel docked above its
// 26-pixel menu bar.
constexpr int StartBottom = HandheldScreenHeight - 26;

// The one panel of this host; user-interface thread only.
int Width = HandheldScreenWidth;
int Height = HandheldScreenHeight;
int Bottom = StartBottom;
DWORD Flags = SIPF_ON | SIPF_DOCKED;
RECT Panel = {0, StartBottom - DefaultPanelHeight + 1, HandheldScreenWidth, StartBottom};
int WorkLeft = 0, WorkTop = 0, WorkRight = HandheldScreenWidth;

constexpr DWORD KnownFlags = SIPF_ON | SIPF_DOCKED | SIPF_LOCKED;
}  // namespace

void StartPanelState(int width, int height, int bottom) {
    Width = width;
    Height = height;
    Bottom = bottom;
    Flags = SIPF_ON | SIPF_DOCKED;
    Panel = {0, bottom - DefaultPanelHeight + 1, width, bottom};
    WorkLeft = 0;
    WorkTop = 0;
    WorkRight = width;
}

void SetWorkArea(int left, int top, int right) {
    WorkLeft = left;
    WorkTop = top;
    WorkRight = right;
}

int ScreenWidth() { return Width; }
int ScreenHeight() { return Height; }
int PanelBottom() { return Bottom; }
DWORD PanelFlags() { return Flags; }
bool PanelShown() { return (Flags & SIPF_ON) != 0; }
RECT PanelRect() { return Panel; }

RECT VisibleDesktop() { return RECT{WorkLeft, WorkTop, WorkRight, PanelShown() ? Panel.top : Bottom}; }

void FillSipInfo(SIPINFO& info) {
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fdwFlags = Flags;
    info.rcVisibleDesktop = VisibleDesktop();
    info.rcSipRect = Panel;
}

bool PanelInfoFits(DWORD flags, const RECT& panel) {
    // A panel may overhang the screen's sides (a 480-pixel panel centred on a
    // narrower screen) but not its top or bottom.
    return (flags & ~KnownFlags) == 0 && panel.right > panel.left && panel.bottom >= panel.top && panel.top >= 0 &&
           panel.bottom < Height;
}

bool TakePanelInfo(DWORD flags, const RECT& panel) {
    if (!PanelInfoFits(flags, panel)) return false;
    Flags = flags;
    Panel = panel;
    return true;
}

void SetPanelShown(bool shown) { Flags = shown ? (Flags | SIPF_ON) : (Flags & ~SIPF_ON); }

LONG AnswerPanelQuery(WPARAM field) {
    const RECT desktop = VisibleDesktop();
    switch (field) {
        case SipFieldFlags: return static_cast<LONG>(Flags);
        case SipFieldDesktopLeft: return desktop.left;
        case SipFieldDesktopTop: return desktop.top;
        case SipFieldDesktopRight: return desktop.right;
        case SipFieldDesktopBottom: return desktop.bottom;
        case SipFieldPanelLeft: return Panel.left;
        case SipFieldPanelTop: return Panel.top;
        case SipFieldPanelRight: return Panel.right;
        case SipFieldPanelBottom: return Panel.bottom;
        case SipFieldScreenWidth: return Width;
        case SipFieldScreenHeight: return Height;
        case SipFieldDesktopHost: return OnHandheldScreen() ? 0 : 1;
        default: return 0;
    }
}
