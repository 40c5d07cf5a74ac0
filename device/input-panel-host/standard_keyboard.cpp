#include "device/input-panel-host/standard_keyboard.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/shell.h"

namespace {

enum KeyRole { CharacterRole, BackspaceRole, TabRole, EnterRole, ShiftRole, CapsRole, SpaceRole,
               LeftRole, UpRole, DownRole, RightRole };

struct StandardKey {
    KeyRole role;
    WCHAR normal;   // character keys: the character, and with Shift
    WCHAR shifted;
    int units;      // width in 32-pixel units; each row has 15
    const WCHAR* label;  // other keys
};

constexpr int UnitWidth = 32;
constexpr int RowHeight = 32;
constexpr int KeyboardWidth = 15 * UnitWidth;  // 480
constexpr int KeyboardHeight = 5 * RowHeight;  // 160
constexpr int RowCount = 5;
constexpr int FirstKeyId = 100;

constexpr StandardKey C(WCHAR normal, WCHAR shifted) { return {CharacterRole, normal, shifted, 1, nullptr}; }
constexpr StandardKey K(KeyRole role, int units, const WCHAR* label) { return {role, 0, 0, units, label}; }

// The US layout, row by row.
const StandardKey Keys[] = {
    C(u'`', u'~'), C(u'1', u'!'), C(u'2', u'@'), C(u'3', u'#'), C(u'4', u'$'), C(u'5', u'%'), C(u'6', u'^'),
    C(u'7', u'&'), C(u'8', u'*'), C(u'9', u'('), C(u'0', u')'), C(u'-', u'_'), C(u'=', u'+'),
    K(BackspaceRole, 2, u"\u2190 Bksp"),
    K(TabRole, 2, u"Tab"), C(u'q', u'Q'), C(u'w', u'W'), C(u'e', u'E'), C(u'r', u'R'), C(u't', u'T'),
    C(u'y', u'Y'), C(u'u', u'U'), C(u'i', u'I'), C(u'o', u'O'), C(u'p', u'P'), C(u'[', u'{'), C(u']', u'}'),
    C(u'\\', u'|'),
    K(CapsRole, 2, u"Caps"), C(u'a', u'A'), C(u's', u'S'), C(u'd', u'D'), C(u'f', u'F'), C(u'g', u'G'),
    C(u'h', u'H'), C(u'j', u'J'), C(u'k', u'K'), C(u'l', u'L'), C(u';', u':'), C(u'\'', u'"'),
    K(EnterRole, 2, u"Enter"),
    K(ShiftRole, 2, u"Shift"), C(u'z', u'Z'), C(u'x', u'X'), C(u'c', u'C'), C(u'v', u'V'), C(u'b', u'B'),
    C(u'n', u'N'), C(u'm', u'M'), C(u',', u'<'), C(u'.', u'>'), C(u'/', u'?'), K(ShiftRole, 3, u"Shift"),
    K(SpaceRole, 11, u""), K(LeftRole, 1, u"\u2190"), K(UpRole, 1, u"\u2191"), K(DownRole, 1, u"\u2193"),
    K(RightRole, 1, u"\u2192"),
};
constexpr int RowStarts[RowCount + 1] = {0, 14, 28, 41, 53, 58};

constexpr BYTE VkShift = 16;
constexpr BYTE VkCapital = 20;

struct KeyPlace {
    int x, y, width;
};

KeyPlace PlaceOf(int key) {
    int row = 0;
    while (key >= RowStarts[row + 1]) ++row;
    int units = 0;
    for (int i = RowStarts[row]; i < key; ++i) units += Keys[i].units;
    return {units * UnitWidth, row * RowHeight, Keys[key].units * UnitWidth};
}

int KeyAt(int x, int y) {
    if (x < 0 || y < 0 || x >= KeyboardWidth || y >= KeyboardHeight) return -1;
    for (int key = RowStarts[y / RowHeight]; key < RowStarts[y / RowHeight + 1]; ++key) {
        const KeyPlace place = PlaceOf(key);
        if (x >= place.x && x < place.x + place.width) return key;
    }
    return -1;
}

// The state of the one keyboard, user-interface thread only.
IIMCallback* Callback = nullptr;
HWND KeyboardWindow = nullptr;
bool ShiftHeld = false;  // until the next character
bool CapsHeld = false;
int PressedKey = -1;

bool IsLetter(WCHAR ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }

WCHAR CharacterOf(const StandardKey& key) {
    const bool shifted = IsLetter(key.normal) ? ShiftHeld != CapsHeld : ShiftHeld;
    return shifted ? key.shifted : key.normal;
}

// The virtual key of a character on a US keyboard; 0 for the rest.
BYTE VirtualKeyOf(WCHAR ch) {
    if (ch >= u'a' && ch <= u'z') return static_cast<BYTE>(ch - u'a' + 'A');
    if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')) return static_cast<BYTE>(ch);
    if (ch == u' ' || ch == u'\b' || ch == u'\t' || ch == u'\r') return static_cast<BYTE>(ch);
    return 0;
}

UINT ShiftFlag() { return ShiftHeld ? KeyShiftAnyShiftFlag : 0; }

// A key-down that carries the character and a key-up that carries none.
void SendKeyPair(BYTE vk, UINT character, bool carriesCharacter) {
    if (Callback == nullptr) return;
    UINT down = KeyStateDownFlag | ShiftFlag() | (carriesCharacter ? 0 : KeyShiftNoCharacterFlag);
    UINT up = KeyShiftNoCharacterFlag | ShiftFlag();
    Callback->SendCharEvents(vk, down, 1, &down, &character);
    Callback->SendCharEvents(vk, up, 1, &up, &character);
}

void ShowLabels() {
    for (int key = 0; key < static_cast<int>(std::size(Keys)); ++key) {
        HWND box = GetDlgItem(KeyboardWindow, FirstKeyId + key);
        if (box == nullptr) continue;
        const StandardKey& k = Keys[key];
        std::u16string label = k.role == CharacterRole ? std::u16string(1, CharacterOf(k)) : k.label;
        if ((k.role == ShiftRole && ShiftHeld) || (k.role == CapsRole && CapsHeld)) label = u"[" + label + u"]";
        SetWindowTextW(box, label.c_str());
    }
}

void SetShift(bool held) {
    if (held == ShiftHeld) return;
    ShiftHeld = held;
    if (Callback) Callback->SendVirtualKey(VkShift, held ? KEYEVENTF_SILENT : KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
}

void PressKey(const StandardKey& key) {
    switch (key.role) {
        case CharacterRole: {
            const WCHAR ch = CharacterOf(key);
            SendKeyPair(VirtualKeyOf(ch), ch, true);
            SetShift(false);
            break;
        }
        case BackspaceRole: SendKeyPair(8, u'\b', true); break;
        case TabRole: SendKeyPair(9, u'\t', true); break;
        case EnterRole: SendKeyPair(13, u'\r', true); break;
        case SpaceRole: SendKeyPair(32, u' ', true); SetShift(false); break;
        case ShiftRole: SetShift(!ShiftHeld); break;
        case CapsRole:
            CapsHeld = !CapsHeld;
            if (Callback) {
                Callback->SendVirtualKey(VkCapital, KEYEVENTF_SILENT);
                Callback->SendVirtualKey(VkCapital, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
            }
            break;
        case LeftRole: SendKeyPair(37, 0, false); break;
        case UpRole: SendKeyPair(38, 0, false); break;
        case DownRole: SendKeyPair(40, 0, false); break;
        case RightRole: SendKeyPair(39, 0, false); break;
    }
    ShowLabels();
}

LRESULT KeyboardProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            PressedKey = KeyAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            SetCapture(window);
            return 0;
        case WM_LBUTTONUP: {
            ReleaseCapture();
            const int key = KeyAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            // A tap: the pen lifted on the key it went down on.
            if (key >= 0 && key == PressedKey) PressKey(Keys[key]);
            PressedKey = -1;
            return 0;
        }
        case WM_DESTROY: KeyboardWindow = nullptr; return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

const WCHAR* const KeyboardClass = u"StandardKeyboard";

void FillInfo(IMINFO& info) {
    info = {};
    info.cbSize = sizeof info;
    info.fdwFlags = SIPF_ON | SIPF_DOCKED;
    SIPINFO panel = {};
    panel.cbSize = sizeof panel;
    const int bottom = SipGetInfo(&panel) ? panel.rcSipRect.bottom : KeyboardHeight - 1;
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    const int left = (screen - KeyboardWidth) / 2;
    info.rcSipRect = {left, bottom - KeyboardHeight + 1, screen - left, bottom};
}

struct StandardKeyboard final : IInputMethod {
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IInputMethod) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT Select(HWND panel) override {
        WNDCLASSW keyboardClass = {};
        keyboardClass.lpfnWndProc = KeyboardProcedure;
        keyboardClass.hbrBackground = GetStockObject(WHITE_BRUSH);
        keyboardClass.lpszClassName = KeyboardClass;
        RegisterClassW(&keyboardClass);
        KeyboardWindow = CreateWindowExW(0, KeyboardClass, u"Keyboard", WS_CHILD | WS_VISIBLE, 0, 0,
                                         KeyboardWidth, KeyboardHeight, panel, 0);
        // Boxes without SS_NOTIFY let the pen through to the keyboard window.
        for (int key = 0; KeyboardWindow != nullptr && key < static_cast<int>(std::size(Keys)); ++key) {
            const KeyPlace place = PlaceOf(key);
            CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER | SS_NOPREFIX, place.x, place.y,
                            place.width, RowHeight, KeyboardWindow, FirstKeyId + key);
        }
        ShiftHeld = CapsHeld = false;
        ShowLabels();
        return S_OK;
    }
    HRESULT Deselect() override {
        if (KeyboardWindow != nullptr) DestroyWindow(KeyboardWindow);
        UnregisterClassW(KeyboardClass, nullptr);
        Callback = nullptr;
        return S_OK;
    }
    HRESULT Showing() override { return S_OK; }
    HRESULT Hiding() override { return S_OK; }
    HRESULT GetInfo(IMINFO* info) override {
        if (info == nullptr) return E_POINTER;
        FillInfo(*info);
        return S_OK;
    }
    HRESULT ReceiveSipInfo(SIPINFO*) override { return S_OK; }
    HRESULT RegisterCallback(IIMCallback* callback) override {
        Callback = callback;
        IMINFO info;
        FillInfo(info);
        if (Callback) Callback->SetImInfo(&info);
        return S_OK;
    }
    HRESULT GetImData(DWORD, void*) override { return E_NOTIMPL; }
    HRESULT SetImData(DWORD, void*) override { return E_NOTIMPL; }
    HRESULT UserOptionsDlg(HWND) override { return E_NOTIMPL; }
};

// The built-in keyboard, one per host process as the device has one; its
// methods run on the user-interface thread.
StandardKeyboard TheStandardKeyboard;

}  // namespace

IInputMethod* StandardKeyboardMethod() { return &TheStandardKeyboard; }
