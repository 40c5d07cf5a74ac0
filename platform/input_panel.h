// The input-panel host's records and the callback through which an input
// method types.
#pragma once
#include "platform/com.h"
#include "platform/virtual_keys.h"

struct ImageList;
using HIMAGELIST = ImageList*;

// Panel information. On the device it is 48 bytes; cbSize carries the real size.
struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    RECT rcVisibleDesktop;
    RECT rcSipRect;
    DWORD dwImDataSize;
    void* pvImData;
};

// Input-method information, 40 bytes on the device.
struct IMINFO {
    DWORD cbSize;
    HIMAGELIST hImageNarrow;
    HIMAGELIST hImageWide;
    int iNarrow;
    int iWide;
    DWORD fdwFlags;
    RECT rcSipRect;
};

constexpr DWORD SIPF_OFF = 0x00000000;
constexpr DWORD SIPF_ON = 0x00000001;
constexpr DWORD SIPF_DOCKED = 0x00000002;
constexpr DWORD SIPF_LOCKED = 0x00000004;

// Key-state flags of character events.
constexpr UINT KeyStateDownFlag = 0x00000080;
constexpr UINT KeyShiftNoCharacterFlag = 0x00010000;
constexpr UINT KeyShiftAnyShiftFlag = 0x20000000;
constexpr UINT KeyShiftAnyCtrlFlag = 0x40000000;
constexpr UINT KeyShiftAnyAltFlag = 0x10000000;

// Flags of virtual-key events.
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD KEYEVENTF_SILENT = 0x0004;

extern const IID IID_IInputMethod;  // {42429666-AE04-11D0-A4F8-00AA00A749B9}

// The host's sink, methods in slot order after IUnknown.
struct IIMCallback : IUnknown {
    virtual HRESULT SetImInfo(IMINFO* info) = 0;
    virtual HRESULT SendVirtualKey(BYTE vk, DWORD flags) = 0;
    virtual HRESULT SendCharEvents(UINT vk, UINT keyFlags, UINT count, UINT* shiftStates,
                                   UINT* characters) = 0;
    virtual HRESULT SendString(const WCHAR* text, DWORD count) = 0;
};

// Shows or hides the input panel (SIPF_ON / SIPF_OFF). Supplied by the host
// process; a process without one records nothing and returns FALSE.
BOOL SipShowIM(DWORD flags);

// Lets a process that hosts the panel answer SipShowIM itself.
using SipShowHandler = BOOL (*)(DWORD flags);
void SetSipShowHandler(SipShowHandler handler);

// Reads or replaces the panel information. The caller sets cbSize; FALSE when
// it is not sizeof(SIPINFO) or no host answers.
BOOL SipGetInfo(SIPINFO* info);
BOOL SipSetInfo(SIPINFO* info);

// Lets the host process answer SipGetInfo (set false) and SipSetInfo (set true).
using SipInfoHandler = BOOL (*)(SIPINFO* info, bool set);
void SetSipInfoHandler(SipInfoHandler handler);

// True in the process that hosts the panel (it installed a SipInfoHandler).
bool IsInputPanelHostProcess();
