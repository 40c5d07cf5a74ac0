// A fresh device root per test (with its own window-socket folder), registry
// helpers, and a page that records what the sheet's rules do with its controls.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "tests/support/device_fixture.h"
#include "options/options_sheet.h"

struct RecordingPage final : SheetPage {
    struct Message {
        std::u16string text, caption;
        UINT type;
    };
    std::map<int, bool> checked, shown, enabled;
    std::map<int, std::u16string> texts, comboTexts;
    std::map<int, HFONT> fonts;
    std::map<int, std::pair<int, int>> ranges;
    std::map<int, int> positions, droppedHeights;
    std::map<int, std::vector<std::u16string>> items;  // in the order added
    std::map<int, std::u16string> choices;             // what the user picked
    std::vector<Message> messages;

    // The user picks the item with this text from the combo box's list.
    void Choose(int id, const std::u16string& item);

    void CheckButton(int id, bool on) override { checked[id] = on; }
    void SetControlText(int id, const WCHAR* text) override { texts[id] = text; }
    void ShowControl(int id, bool on) override { shown[id] = on; }
    void EnableControl(int id, bool on) override { enabled[id] = on; }
    void SetControlFont(int id, HFONT font) override { fonts[id] = font; }
    void SetSpinRange(int id, int low, int high) override { ranges[id] = {low, high}; }
    void SetSpinPosition(int id, int position) override { positions[id] = position; }
    void AddComboItem(int id, const WCHAR* text) override { items[id].push_back(text); }
    void SetComboText(int id, const WCHAR* text) override { comboTexts[id] = text; }
    std::optional<std::u16string> ChosenComboItem(int id) override;
    void SetComboDroppedHeight(int id, int height) override { droppedHeights[id] = height; }
    int ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) override;
};

class OptionsTest : public DeviceTest {
public:
    // Lets the event loop run until nothing is left to do.
    static void RunEvents();

protected:
    void SetUp() override;
    void TearDown() override;

    static void StoreDword(const WCHAR* keyPath, const WCHAR* name, DWORD value);
    static void StoreText(const WCHAR* keyPath, const WCHAR* name, const std::u16string& text);
    // The stored DWORD, or -1 when missing.
    static long long StoredDword(const WCHAR* keyPath, const WCHAR* name);
    // The stored text without its terminator and its byte size; empty and 0 when missing.
    static std::pair<std::u16string, DWORD> StoredText(const WCHAR* keyPath, const WCHAR* name);
    static bool KeyExists(const WCHAR* keyPath);
    // An option of the settings store's options key.
    static long long StoredOption(const WCHAR* name) { return StoredDword(OptionsKeyPath, name); }

    static std::u16string ClsidText(const CLSID& clsid);

    std::string runtime_;  // XDG_RUNTIME_DIR of the test: its window sockets
};

// A stand-in input-panel host: the "SipWndClass" window and, when asked, the
// keyboard window as its first child; Tapora is installed.
class OptionsHostTest : public OptionsTest {
public:
    struct Received {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    static std::vector<Received> log_;  // the private messages the two windows received
    static RECT desktop_;               // the visible desktop the host reports

    // The settings-reload messages received so far.
    static std::size_t ReloadsArrived();

protected:
    void SetUp() override;
    void TearDown() override;
    void StartHost(bool withKeyboard);
    static void MakeCurrent(const CLSID& clsid);
    // Lets the event loop run, then gives what has arrived.
    static std::vector<Received> Arrived();

    HWND host_ = nullptr;
    HWND keyboard_ = nullptr;
};

extern const CLSID AlphaClsid;  // two input methods besides the standard keyboard and Tapora
extern const CLSID BetaClsid;
