// The interface an input method offers the input-panel host, methods in the
// host's slot order after IUnknown.
#pragma once
#include "platform/com.h"
#include "platform/input_panel.h"
#include "platform/window.h"

struct IInputMethod : IUnknown {
    virtual HRESULT Select(HWND inputPanelWindow) = 0;
    virtual HRESULT Deselect() = 0;
    virtual HRESULT Showing() = 0;
    virtual HRESULT Hiding() = 0;
    virtual HRESULT GetInfo(IMINFO* info) = 0;
    virtual HRESULT ReceiveSipInfo(SIPINFO* info) = 0;
    virtual HRESULT RegisterCallback(IIMCallback* callback) = 0;
    virtual HRESULT GetImData(DWORD size, void* data) = 0;
    virtual HRESULT SetImData(DWORD size, void* data) = 0;
    virtual HRESULT UserOptionsDlg(HWND owner) = 0;
};
