// The shell's input-panel calls (SHSipInfo, SHSipPreference, SipEnumIM) and the
// screen metrics, for the host and for every other process. The choice of input
// method persists in the device root (input_methods.h), so it can be read and
// changed while no host runs; a running host answers the rest through private
// messages to its "SipWndClass" window.
#pragma once
#include "platform/device_constants.h"  // SipWindowClass, the host's window class
#include "platform/input_panel.h"
#include "platform/window.h"

constexpr UINT SPI_SETSIPINFO = 224;
constexpr UINT SPI_GETSIPINFO = 225;
constexpr UINT SPI_SETCURRENTIM = 226;
constexpr UINT SPI_GETCURRENTIM = 227;

// Private messages the host's "SipWndClass" window answers for other processes.
constexpr UINT SipHostInputMethodChanged = 0xB001;  // post: the current input method changed
constexpr UINT SipHostQuery = 0xB002;               // send: answers the SipHostField in wParam
constexpr UINT SipHostSetFlags = 0xB003;            // send: new panel flags in wParam; answers TRUE
constexpr UINT SipHostShowPanel = 0xB004;           // send: a SipPanelShowing in wParam; answers TRUE
enum SipPanelShowing : WPARAM { SipPanelHide, SipPanelShow, SipPanelToggle };
enum SipHostField : WPARAM {
    SipFieldFlags,
    SipFieldDesktopLeft, SipFieldDesktopTop, SipFieldDesktopRight, SipFieldDesktopBottom,
    SipFieldPanelLeft, SipFieldPanelTop, SipFieldPanelRight, SipFieldPanelBottom,
    SipFieldScreenWidth, SipFieldScreenHeight,
    SipFieldDesktopHost,  // 1: the host docks its panel on the desktop (--inject); 0: a simulated screen
};

// SPI_GETCURRENTIM and SPI_SETCURRENTIM: `data` is a CLSID; setting one that is
// not installed fails. SPI_GETSIPINFO and SPI_SETSIPINFO: `data` is a SIPINFO
// with cbSize set; in the host process they are SipGetInfo and SipSetInfo,
// elsewhere they reach the running host (flags and rectangles are read, only
// the flags are written); without a host they fail. `param` and `winIni` are
// not used.
BOOL SHSipInfo(UINT action, UINT param, void* data, UINT winIni);

// Raises (SIP_UP) or lowers (SIP_DOWN, SIP_FORCEDOWN) the input panel for a
// window with text entry on the handheld's screen; a host that docks its panel
// on the desktop keeps it as it is (TRUE). FALSE without a host.
enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };
BOOL SHSipPreference(HWND window, SIPSTATE state);

// The installed input methods, the standard keyboard first; the callback
// answers nonzero to go on. Returns the number of records given.
struct IMENUMINFO {
    WCHAR szName[260];
    CLSID clsid;
};
using IMENUMPROC = int (*)(IMENUMINFO* info);
int SipEnumIM(IMENUMPROC callback);

// The simulated device screen: the host's, else the display's, else the handheld's.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYMENU = 15;  // 26 pixels, the height of the menu bar
int GetSystemMetrics(int index);

// The host process states its screen here, and whether it docks its panel on
// the desktop rather than on a simulated screen, so that its own calls answer
// without a round trip and other processes can ask.
void SetHostScreenSize(int width, int height);
void SetHostOnDesktop(bool onDesktop);

// True while the running input-panel host simulates the handheld's screen (the
// plain host and the headless one): top-level windows then fill what its panel
// leaves free, as on the device. False under the host that docks its panel on
// the desktop (--inject) and without a host: windows are then ordinary windows
// of the desktop. Asked afresh at every call, so it follows the host that runs now.
bool OnHandheldScreen();
