// IInputMethod: the interface an input method (IM) offers the input-panel host.
// An input method is a COM object in a shared library that the host loads; it
// draws a soft keyboard inside the host's input panel (the SIP, "soft input
// panel": the band of the screen where an on-screen keyboard lives) and types
// through the host's IIMCallback (input_panel.h). Which methods are installed,
// and which is current, is kept in the device root (input_methods.h).
//
// Call order, as the host makes it: DllGetClassObject, IClassFactory::
// CreateInstance, Select, RegisterCallback, then GetInfo, Showing, Hiding and
// ReceiveSipInfo in any order and any number of times while the pen and the
// panel's window messages arrive, then Deselect and the final Release. A method
// is selected at most once at a time; after Deselect it may be selected again.
//
// Threading: every method is called on the host's user-interface thread, the
// thread that owns the input-panel window and delivers its messages; the
// method's own state needs no lock. Only the COM reference counts are
// interlocked.
//
// Results: S_OK, or E_NOTIMPL for a call the method does not take. The host
// acts on none of them: a method that cannot show its window simply draws
// nothing.
#pragma once
#include "platform/com.h"
#include "platform/input_panel.h"
#include "platform/window.h"

struct IInputMethod : IUnknown {
    // Starts the method in the host's input-panel window: the method creates
    // its keyboard window as a child of `inputPanelWindow`, which also owns
    // its menus and message boxes until Deselect.
    virtual HRESULT Select(HWND inputPanelWindow) = 0;
    // Ends it: the method destroys its windows, may give the panel information
    // it changed back with SipSetInfo, and frees the image lists of its IMINFO
    // (a host that shows its icons keeps copies of them).
    virtual HRESULT Deselect() = 0;
    // The panel is about to be shown or has been hidden.
    virtual HRESULT Showing() = 0;
    virtual HRESULT Hiding() = 0;
    // Fills the caller's IMINFO (cbSize set by the caller is overwritten): the
    // panel rectangle the method wants and its two icons. The image lists stay
    // the method's: valid until Deselect, never freed by the host.
    virtual HRESULT GetInfo(IMINFO* info) = 0;
    // The panel information changed (another program moved or docked it).
    virtual HRESULT ReceiveSipInfo(SIPINFO* info) = 0;
    // The host's sink for the method's keys and panel requests. The method
    // keeps the pointer without AddRef until Deselect; the host keeps the
    // callback alive that long.
    virtual HRESULT RegisterCallback(IIMCallback* callback) = 0;
    // Private data of the method, which the host may store and hand back.
    virtual HRESULT GetImData(DWORD size, void* data) = 0;
    virtual HRESULT SetImData(DWORD size, void* data) = 0;
    // Shows the method's own options, owned by `owner`.
    virtual HRESULT UserOptionsDlg(HWND owner) = 0;
};
