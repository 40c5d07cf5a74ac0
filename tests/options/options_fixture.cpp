#include "tests/options/options_fixture.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <filesystem>

#include "platform/input_methods.h"
#include "options/options_program.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"

const CLSID AlphaClsid = {0x0A1FA000, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
const CLSID BetaClsid = {0x0BE7A000, 0x7777, 0x4888, {0x99, 0x99, 0xAA, 0xAA, 0xBB, 0xBB, 0xCC, 0xCC}};

void RecordingPage::Choose(int id, const std::u16string& item) { choices[id] = item; }

std::optional<std::u16string> RecordingPage::ChosenComboItem(int id) {
    const auto found = choices.find(id);
    if (found == choices.end()) return std::nullopt;
    return found->second;
}

int RecordingPage::ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) {
    messages.push_back({text, caption, type});
    return 1;
}

void OptionsTest::SetUp() {
    DeviceTest::SetUp();
    runtime_ = std::filesystem::path(root_).parent_path().string() + "/run";
    mkdir(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
}

void OptionsTest::TearDown() {
    SetProcessStartObserver(nullptr);
    RunEvents();
    DeviceTest::TearDown();
}

void OptionsTest::StoreDword(const WCHAR* keyPath, const WCHAR* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
    RegCloseKey(key);
}

void OptionsTest::StoreText(const WCHAR* keyPath, const WCHAR* name, const std::u16string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, &key), ERROR_SUCCESS);
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
    ASSERT_EQ(RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

long long OptionsTest::StoredDword(const WCHAR* keyPath, const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, size = 4;
    const LONG result = RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
}

std::pair<std::u16string, DWORD> OptionsTest::StoredText(const WCHAR* keyPath, const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, &key) != ERROR_SUCCESS) return {};
    DWORD size = 0;
    std::u16string text;
    if (RegQueryValueExW(key, name, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        text.resize((size + 1) / sizeof(WCHAR));
        if (RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
            text.clear();
        text.resize(std::char_traits<WCHAR>::length(text.c_str()));
    }
    RegCloseKey(key);
    return {text, size};
}

bool OptionsTest::KeyExists(const WCHAR* keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void OptionsTest::RunEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

std::u16string OptionsTest::ClsidText(const CLSID& clsid) {
    WCHAR* text = nullptr;
    if (StringFromCLSID(clsid, &text) != S_OK) return {};
    std::u16string copy = text;
    CoTaskMemFree(text);
    return copy;
}

std::vector<OptionsHostTest::Received> OptionsHostTest::log_;
RECT OptionsHostTest::desktop_;

namespace {
LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == SipHostQuery) {
        const RECT& desktop = OptionsHostTest::desktop_;
        switch (wParam) {
            case SipFieldDesktopLeft: return desktop.left;
            case SipFieldDesktopTop: return desktop.top;
            case SipFieldDesktopRight: return desktop.right;
            case SipFieldDesktopBottom: return desktop.bottom;
            default: return 0;
        }
    }
    if (message >= WM_APP && message < SipHostInputMethodChanged)
        OptionsHostTest::log_.push_back({window, message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

void OptionsHostTest::SetUp() {
    OptionsTest::SetUp();
    log_.clear();
    desktop_ = {};
    for (const WCHAR* name : {SipWindowClass, u"TaporaPanel"}) {
        const WNDCLASSW windowClass = {0, RecordingProcedure, nullptr, nullptr, name};
        ASSERT_NE(RegisterClassW(&windowClass), 0);
    }
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", "/lib/libTaporaInput.so"));
}

void OptionsHostTest::TearDown() {
    if (host_) DestroyWindow(host_);
    UnregisterClassW(SipWindowClass, nullptr);
    UnregisterClassW(u"TaporaPanel", nullptr);
    OptionsTest::TearDown();
}

void OptionsHostTest::StartHost(bool withKeyboard) {
    if (host_) DestroyWindow(host_);
    host_ = CreateWindowExW(0, SipWindowClass, u"", 0, 0, 0, 480, 160, nullptr, 0);
    ASSERT_NE(host_, nullptr);
    keyboard_ =
        withKeyboard ? CreateWindowExW(0, u"TaporaPanel", u"", WS_CHILD, 0, 0, 480, 160, host_, 0) : nullptr;
}

void OptionsHostTest::MakeCurrent(const CLSID& clsid) { ASSERT_TRUE(SetCurrentInputMethod(clsid)); }

std::vector<OptionsHostTest::Received> OptionsHostTest::Arrived() {
    RunEvents();
    return log_;
}

std::size_t OptionsHostTest::ReloadsArrived() {
    return static_cast<std::size_t>(std::count_if(log_.begin(), log_.end(), [](const Received& received) {
        return received.message == SettingsReloadMessage;
    }));
}
