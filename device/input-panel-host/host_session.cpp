#include "device/input-panel-host/host_session.h"

#include <cstdio>

#include "device/input-panel-host/input_method_loading.h"
#include "platform/input_methods.h"
#include "device/input-panel-host/panel_icon.h"
#include "device/input-panel-host/panel_state.h"
#include "platform/shell.h"
#include "device/input-panel-host/standard_keyboard.h"
#include "platform/window_messages.h"

namespace {

const WCHAR* const PanelWindowTitle = u"Input Panel";

// The sink of the selected method: everything goes on to the front, and the
// panel follows what the method says of itself.
struct HostCallback final : IIMCallback {
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = IsEqualGUID(iid, IID_IUnknown) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The host owns the one sink for the life of the process.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetImInfo(IMINFO* info) override;
    HRESULT SendVirtualKey(BYTE vk, DWORD flags) override;
    HRESULT SendCharEvents(UINT vk, UINT keyFlags, UINT count, UINT* shiftStates, UINT* characters) override;
    HRESULT SendString(const WCHAR* text, DWORD count) override;
};

// The host's session, one per process, touched only on the user-interface thread.
HostFront* Front = nullptr;
HWND PanelWindow = nullptr;
HostCallback Callback;
IInputMethod* Method = nullptr;  // selected in the panel window, or null
CLSID MethodClass = {};
LoadedInputMethod Loaded;  // the library Method came from; empty for the standard keyboard
std::string KeyboardLibrary;  // --library, for the keyboard's class

// Moves, sizes, shows or hides the panel window as the state says.
void PlacePanel() {
    const RECT panel = PanelRect();
    SetWindowPos(PanelWindow, nullptr, panel.left, panel.top, panel.right - panel.left,
                 panel.bottom - panel.top + 1, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(PanelWindow, PanelShown() ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (Front) Front->PanelChanged();
    // Programs that fill the desktop the panel leaves free lay themselves out again.
    PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

// New flags and rectangle from the method or another process; the method
// hears first when the panel is about to appear or go.
bool TakePanel(DWORD flags, const RECT& panel) {
    if (!PanelInfoFits(flags, panel)) return false;
    const bool shown = (flags & SIPF_ON) != 0;
    if (Method && shown != PanelShown()) shown ? Method->Showing() : Method->Hiding();
    [[maybe_unused]] const bool taken = TakePanelInfo(flags, panel);  // it fits: checked above
    PlacePanel();
    return true;
}

void TakeImInfo(const IMINFO& info) {
    TakePanelIcons(info);
    if (!TakePanel(info.fdwFlags, info.rcSipRect)) {
        std::fprintf(stderr, "input-panel-host: the input method's panel %d,%d,%d,%d does not fit the screen\n",
                     info.rcSipRect.left, info.rcSipRect.top, info.rcSipRect.right, info.rcSipRect.bottom);
    }
}

HRESULT HostCallback::SetImInfo(IMINFO* info) {
    if (info == nullptr) return E_POINTER;
    if (Front) Front->ImInfoArrived(*info);
    TakeImInfo(*info);
    return S_OK;
}

HRESULT HostCallback::SendVirtualKey(BYTE vk, DWORD flags) {
    if (Front) Front->VirtualKeyArrived(vk, flags);
    return S_OK;
}

HRESULT HostCallback::SendCharEvents(UINT vk, UINT keyFlags, UINT count, UINT* shiftStates, UINT* characters) {
    if (count > 0 && (shiftStates == nullptr || characters == nullptr)) return E_POINTER;
    if (Front) Front->CharEventsArrived(vk, keyFlags, count, shiftStates, characters);
    return S_OK;
}

HRESULT HostCallback::SendString(const WCHAR* text, DWORD count) {
    if (count > 0 && text == nullptr) return E_POINTER;
    if (Front) Front->StringArrived(text, count);
    return S_OK;
}

BOOL AnswerSipInfo(SIPINFO* info, bool set) {
    if (!set) {
        FillSipInfo(*info);
        return TRUE;
    }
    return TakePanel(info->fdwFlags, info->rcSipRect) ? TRUE : FALSE;
}

BOOL AnswerSipShow(DWORD flags) {
    if (Front) Front->SipShowArrived(flags);
    if (flags != SIPF_ON && flags != SIPF_OFF) return FALSE;
    ShowInputPanel(flags == SIPF_ON);
    return TRUE;
}

void ObserveRemoteMessage(HWND window, UINT message, WPARAM, LPARAM, bool sent) {
    if (Front && window != nullptr && window == KeyboardWindow()) Front->RemoteMessageArrived(message, sent);
}

void SelectMethod(IInputMethod* method, const CLSID& clsid) {
    Method = method;
    MethodClass = clsid;
    method->Select(PanelWindow);
    method->RegisterCallback(&Callback);
    IMINFO info = {};
    info.cbSize = sizeof info;
    if (method->GetInfo(&info) == S_OK) TakeImInfo(info);
}

// A method's windows must not outlive the code of its library: whatever it
// left in the panel at Deselect (its window, when it was only told of its
// destruction) is destroyed and its class let go while the library is loaded.
void DestroyLeftWindows() {
    while (HWND left = GetWindow(PanelWindow, GW_CHILD)) {
        WCHAR className[MAX_PATH];
        const bool named = GetClassNameW(left, className, MAX_PATH) > 0;
        DestroyWindow(left);
        if (named) UnregisterClassW(className, nullptr);
    }
}

void DeselectMethod() {
    if (Method == nullptr) return;
    IInputMethod* method = Method;
    method->Deselect();
    DestroyLeftWindows();
    Method = nullptr;
    ForgetPanelIcons();
    if (Loaded.library != nullptr) {
        UnloadInputMethod(Loaded);
    } else {
        method->Release();
    }
}

// The library for a class: --library for the keyboard when given, else the
// registered one (the keyboard also the one built beside the host).
std::string LibraryFor(const CLSID& clsid) {
    if (IsEqualGUID(clsid, CLSID_TaporaKeyboard)) {
        return KeyboardLibrary.empty() ? DefaultInputMethodLibrary(clsid) : KeyboardLibrary;
    }
    InputMethodEntry entry;
    return FindInputMethod(clsid, entry) ? entry.library : std::string();
}

bool LoadAndSelect(const CLSID& clsid, std::string& error) {
    if (IsEqualGUID(clsid, CLSID_StandardKeyboard)) {
        SelectMethod(StandardKeyboardMethod(), clsid);
        return true;
    }
    const std::string library = LibraryFor(clsid);
    if (library.empty()) {
        error = "no library is registered or built for the input method";
        return false;
    }
    LoadedInputMethod loaded;
    if (!LoadInputMethod(library, clsid, loaded, error)) return false;
    Loaded = loaded;
    SelectMethod(loaded.method, clsid);
    return true;
}

// The panel takes another input method, letting go of the old one first so
// that its library can be replaced. One that cannot be loaded leaves the
// standard keyboard in the panel.
void SwitchInputMethod(const CLSID& clsid) {
    if (Method != nullptr && IsEqualGUID(clsid, MethodClass)) return;
    DeselectMethod();
    std::string error;
    if (!LoadAndSelect(clsid, error)) {
        std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
        SelectMethod(StandardKeyboardMethod(), CLSID_StandardKeyboard);
    }
}

bool TakeFlagsFromOutside(WPARAM flags) {
    return flags <= 0xFFFFFFFFu && TakePanel(static_cast<DWORD>(flags), PanelRect());
}

// `tapora panel show|hide|toggle`, as the panel's button would.
bool ShowPanelAsAsked(WPARAM showing) {
    if (showing > SipPanelToggle) return false;
    ShowInputPanel(showing == SipPanelToggle ? !PanelShown() : showing == SipPanelShow);
    return true;
}

LRESULT PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case SipHostQuery: return AnswerPanelQuery(wParam);
        case SipHostSetFlags: return TakeFlagsFromOutside(wParam) ? TRUE : FALSE;
        case SipHostShowPanel: return ShowPanelAsAsked(wParam) ? TRUE : FALSE;
        // The installer or the options program changed the device's choice.
        case SipHostInputMethodChanged: SwitchInputMethod(::CurrentInputMethod()); return 0;
        case WM_CLOSE: return 0;  // the panel lives as long as the host
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

bool StartHost(const HostOptions& options, HostFront& front, const CLSID& method, std::string& error) {
    StartPanelState(options.screenWidth, options.screenHeight, options.sipBottom);
    SetHostOnDesktop(options.inject);
    SetHostScreenSize(options.screenWidth, options.screenHeight);
    KeyboardLibrary = options.library;
    if (FindWindowW(SipWindowClass, nullptr) != nullptr) {
        error = "another input-panel host runs for this device";
        return false;
    }
    WNDCLASSW panelClass = {};
    panelClass.lpfnWndProc = PanelProcedure;
    panelClass.hbrBackground = GetStockObject(WHITE_BRUSH);
    panelClass.lpszClassName = SipWindowClass;
    if (RegisterClassW(&panelClass) == 0) {
        error = "cannot register the window class \"SipWndClass\"";
        return false;
    }
    const RECT panel = PanelRect();
    PanelWindow = CreateWindowExW(0, SipWindowClass, PanelWindowTitle, WS_POPUP, panel.left, panel.top,
                                  panel.right - panel.left, panel.bottom - panel.top + 1, nullptr, 0);
    if (PanelWindow == nullptr) {
        UnregisterClassW(SipWindowClass, nullptr);
        error = "cannot create the input-panel window";
        return false;
    }
    Front = &front;
    front.PanelCreated(PanelWindow);
    PlacePanel();
    SetSipInfoHandler(AnswerSipInfo);
    SetSipShowHandler(AnswerSipShow);
    SetRemoteMessageObserver(ObserveRemoteMessage);
    if (!LoadAndSelect(method, error)) {
        StopHost();
        return false;
    }
    return true;
}

CLSID StartingInputMethod() {
    CLSID clsid = {};
    if (RecordedInputMethod(clsid)) return clsid;
    InputMethodEntry installed;
    if (DefaultInputMethod(clsid) && FindInputMethod(clsid, installed)) return clsid;
    return CLSID_StandardKeyboard;
}

bool StartHostWithDevicesChoice(const HostOptions& options, HostFront& front, std::string& error) {
    CLSID recorded = {};
    const bool wasRecorded = RecordedInputMethod(recorded);
    if (!StartHost(options, front, StartingInputMethod(), error)) return false;
    // What the panel shows is the device's current input method from now on.
    if (!wasRecorded) SetCurrentInputMethod(MethodClass);
    return true;
}

void ChangeHostScreen(int width, int height, int bottom) {
    const CLSID method = MethodClass;
    DeselectMethod();
    StartPanelState(width, height, bottom);
    SetHostScreenSize(width, height);
    std::string error;
    if (!LoadAndSelect(method, error)) {
        std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
        SelectMethod(StandardKeyboardMethod(), CLSID_StandardKeyboard);
    }
    PlacePanel();
}

void StopHost() {
    DeselectMethod();
    SetRemoteMessageObserver(nullptr);
    SetSipShowHandler(nullptr);
    SetSipInfoHandler(nullptr);
    Front = nullptr;
    if (PanelWindow != nullptr) DestroyWindow(PanelWindow);
    PanelWindow = nullptr;
    UnregisterClassW(SipWindowClass, nullptr);
}

HWND InputPanelWindow() { return PanelWindow; }

HWND KeyboardWindow() { return PanelWindow ? GetWindow(PanelWindow, GW_CHILD) : nullptr; }

void ShowInputPanel(bool shown) {
    TakePanel(shown ? (PanelFlags() | SIPF_ON) : (PanelFlags() & ~SIPF_ON), PanelRect());
}

CLSID SelectedInputMethod() { return MethodClass; }

void ChooseInputMethod(const CLSID& clsid) {
    // The keyboard run from the build tree is not installed: it is shown all the same.
    SetCurrentInputMethod(clsid);
    SwitchInputMethod(clsid);
}

void ShowInputMethodOptions() {
    if (Method != nullptr) Method->UserOptionsDlg(PanelWindow);
}

bool AskCanUnloadNow(HRESULT& answer) {
    if (Loaded.library == nullptr || Method == nullptr) return false;
    answer = Loaded.canUnloadNow();
    return true;
}
