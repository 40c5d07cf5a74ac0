// The host's part of the device: the input-panel window of class
// "SipWndClass", the input method living in it, the callback through which
// the method types, and the answers to SipGetInfo, SipSetInfo and SipShowIM
// for it and (through the window) for other processes.
#pragma once
#include <string>

#include "device/input-panel-host/host_options.h"
#include "platform/input_method_interface.h"

// What a way of running the host (headless or on screen) does with what the
// input method and other processes send. Called on the user-interface thread.
struct HostFront {
    virtual ~HostFront() = default;
    // The panel window exists, hidden, before any input method is selected in it.
    virtual void PanelCreated(HWND panel) = 0;
    // The callback's four calls, as the method made them.
    virtual void ImInfoArrived(const IMINFO& info) = 0;
    virtual void VirtualKeyArrived(BYTE vk, DWORD flags) = 0;
    virtual void CharEventsArrived(UINT vk, UINT keyFlags, UINT count, const UINT* shiftStates,
                                   const UINT* characters) = 0;
    virtual void StringArrived(const WCHAR* text, DWORD count) = 0;
    // SipShowIM as asked, before the panel follows it.
    virtual void SipShowArrived(DWORD flags) = 0;
    // A message from another process reached the keyboard window.
    virtual void RemoteMessageArrived(UINT message, bool sent) = 0;
    // The panel was shown, hidden, moved or resized.
    virtual void PanelChanged() = 0;
};

// Makes the screen and the panel window, loads the input method `method`
// (the keyboard from --library, else from the default library), and selects
// it: Select, RegisterCallback, GetInfo. False with the reason in `error`;
// nothing is left behind then.
[[nodiscard]] bool StartHost(const HostOptions& options, HostFront& front, const CLSID& method, std::string& error);
// The input method a host starts with: the device's current one, else (none
// recorded, or no longer installed) the installed one the shell's "DefaultIm"
// names, else the standard keyboard.
CLSID StartingInputMethod();
// StartHost with that input method, which becomes the device's current one
// when none was recorded.
[[nodiscard]] bool StartHostWithDevicesChoice(const HostOptions& options, HostFront& front, std::string& error);
// The screen changed size: the panel's state starts again for it and the
// selected input method is selected anew, so that it measures the new screen.
void ChangeHostScreen(int width, int height, int bottom);
// Deselects and releases the input method, unloads its library when it
// agrees, and destroys the panel window.
void StopHost();

HWND InputPanelWindow();
// The first child of the panel window: the input method's own window.
HWND KeyboardWindow();

// Shows or hides the panel (the input-panel button does this), telling the
// method first with Showing or Hiding.
void ShowInputPanel(bool shown);

// The input method in the panel, and a way to choose another: it becomes the
// device's current one when it is installed, and the panel takes it.
CLSID SelectedInputMethod();
void ChooseInputMethod(const CLSID& clsid);
// The selected method's own options (UserOptionsDlg).
void ShowInputMethodOptions();

// The library's DllCanUnloadNow now; false when the current input method
// comes from no library.
bool AskCanUnloadNow(HRESULT& answer);
