// The input-panel host's records and the callback through which an input
// method types. The input panel (the SIP, "soft input panel") is the band of
// the screen where the current input method (IM, input_method_interface.h)
// shows its keyboard; the host owns it and answers the Sip* calls below for
// every process. All of it runs on the host's user-interface thread.
#pragma once
#include "platform/com.h"
#include "platform/virtual_keys.h"

struct ImageList;
using HIMAGELIST = ImageList*;

// Panel information (SIPINFO): where the panel is and what it leaves free.
// On the device it is 48 bytes; cbSize carries the real size, and a call
// whose cbSize is not sizeof(SIPINFO) fails.
struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;          // SIPF_* below
    RECT rcVisibleDesktop;   // the screen less the panel and the menu bar, in screen pixels
    RECT rcSipRect;          // the panel, in screen pixels
    DWORD dwImDataSize;      // the input method's private data (GetImData): not used here
    void* pvImData;
};

// Input-method information (IMINFO): what a method asks of the host, through
// IInputMethod::GetInfo and IIMCallback::SetImInfo. 40 bytes on the device.
struct IMINFO {
    DWORD cbSize;
    // The method's icons for the host's input-panel button: image lists of
    // 16 x 16 (narrow screens) and 32 x 16 (wide screens) images, the ones at
    // iNarrow and iWide shown. The lists belong to the method, which frees them
    // at Deselect; a host that keeps showing an icon keeps a copy of it.
    HIMAGELIST hImageNarrow;
    HIMAGELIST hImageWide;
    int iNarrow;
    int iWide;
    DWORD fdwFlags;   // SIPF_* below
    RECT rcSipRect;   // the panel rectangle the method wants, in screen pixels
};

constexpr DWORD SIPF_OFF = 0x00000000;     // hidden
constexpr DWORD SIPF_ON = 0x00000001;      // shown
constexpr DWORD SIPF_DOCKED = 0x00000002;  // docked at the bottom of the screen, above the menu bar
constexpr DWORD SIPF_LOCKED = 0x00000004;  // the user may not hide it

// Key-state flags of character events (SendCharEvents' keyFlags and each of
// its shift-state words).
constexpr UINT KeyStateDownFlag = 0x00000080;         // a key-down; without it a key-up
constexpr UINT KeyShiftNoCharacterFlag = 0x00010000;  // the event carries no character
constexpr UINT KeyShiftAnyShiftFlag = 0x20000000;     // the Shift latch is held
constexpr UINT KeyShiftAnyCtrlFlag = 0x40000000;      // the Ctrl latch is held
constexpr UINT KeyShiftAnyAltFlag = 0x10000000;       // the Alt latch is held

// Flags of virtual-key events (SendVirtualKey).
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;   // a release; without it a press
constexpr DWORD KEYEVENTF_SILENT = 0x0004;  // no key click

extern const IID IID_IInputMethod;  // {42429666-AE04-11D0-A4F8-00AA00A749B9}

// The host's sink, through which the current input method types and asks for
// its panel (methods in slot order after IUnknown). The host owns it and keeps
// it alive from RegisterCallback to Deselect; every call comes on the host's
// user-interface thread and returns S_OK, or E_POINTER for a null record or
// array it needs.
struct IIMCallback : IUnknown {
    // The method's wishes changed: the panel rectangle, flags and icons of
    // `info`, which the host reads during the call and does not keep.
    virtual HRESULT SetImInfo(IMINFO* info) = 0;
    // A press or release (KEYEVENTF_KEYUP) of virtual key `vk`
    // (virtual_keys.h), typing no character by itself: modifiers, Delete,
    // Escape and the like.
    virtual HRESULT SendVirtualKey(BYTE vk, DWORD flags) = 0;
    // `count` character events of key `vk`: event i has the key-state word
    // shiftStates[i] and the UTF-16 unit characters[i] (NoCtrlCode under Ctrl
    // for one without a Ctrl code). `keyFlags` is the key's word, as the
    // first event's.
    virtual HRESULT SendCharEvents(UINT vk, UINT keyFlags, UINT count, UINT* shiftStates,
                                   UINT* characters) = 0;
    // `count` UTF-16 units typed as they are.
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
