#include "options/default_input_method.h"

#include <string>
#include <string_view>

#include "platform/com.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace {

// What the enumeration callbacks work on. The enumeration takes a plain
// callback, so its context is process-wide; user-interface thread only.
SheetPage* ListingPage = nullptr;
CLSID WantedClsid{};
std::u16string WantedName;

int AddName(IMENUMINFO* info) {
    ListingPage->AddComboItem(DefaultImCombo, info->szName);
    return 1;
}

int ShowDefault(IMENUMINFO* info) {
    if (!IsEqualGUID(info->clsid, WantedClsid)) return 1;
    ListingPage->SetComboText(DefaultImCombo, info->szName);
    return 0;
}

void WriteDefault(const CLSID& clsid) {
    WCHAR* text = nullptr;
    if (StringFromCLSID(clsid, &text) != S_OK) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SipSettingsKeyPath, &key) == ERROR_SUCCESS) {
        const DWORD bytes = static_cast<DWORD>((std::char_traits<WCHAR>::length(text) + 1) * sizeof(WCHAR));
        RegSetValueExW(key, DefaultImValueName, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
        RegCloseKey(key);
    }
    CoTaskMemFree(text);
}

int WriteChosen(IMENUMINFO* info) {
    if (std::u16string_view(info->szName) != WantedName) return 1;
    WriteDefault(info->clsid);
    return 0;
}

// The stored default, when the key and value exist and hold a class identifier.
bool ReadDefault(CLSID& clsid) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SipSettingsKeyPath, &key) != ERROR_SUCCESS) return false;
    WCHAR text[DefaultImBytes / sizeof(WCHAR) + 1] = {};  // one unit more keeps a full value terminated
    DWORD size = DefaultImBytes;
    const LONG read =
        RegQueryValueExW(key, DefaultImValueName, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && CLSIDFromString(text, &clsid) == S_OK;
}

}  // namespace

void InitialiseDefaultInputMethod(SheetPage& page) {
    ListingPage = &page;
    SipEnumIM(AddName);
    if (ReadDefault(WantedClsid)) SipEnumIM(ShowDefault);
    ListingPage = nullptr;
}

void ApplyDefaultInputMethod(SheetPage& page) {
    const std::optional<std::u16string> chosen = page.ChosenComboItem(DefaultImCombo);
    if (!chosen) return;
    WantedName = *chosen;
    SipEnumIM(WriteChosen);
    WantedName.clear();
}
