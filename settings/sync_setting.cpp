#include "settings/sync_setting.h"

#include "platform/device_constants.h"
#include "platform/registry.h"

const char16_t* const SyncKeyPath = TAPORA_REGISTRY_ROOT u"\\Sync";

namespace {

const char16_t* const FolderValue = u"Folder";
const char16_t* const SettingsValue = u"Options";

}  // namespace

bool ReadSyncFolder(std::u16string& folder) {
    folder.clear();
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, SyncKeyPath, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    LONG read = RegQueryValueExW(key, FolderValue, &type, nullptr, &size);
    if (read == ERROR_SUCCESS && type == REG_SZ && size >= sizeof(char16_t)) {
        std::u16string text(size / sizeof(char16_t), u'\0');
        read = RegQueryValueExW(key, FolderValue, &type, reinterpret_cast<BYTE*>(text.data()), &size);
        if (read == ERROR_SUCCESS) folder.assign(text.c_str());
    }
    RegCloseKey(key);
    return read == ERROR_SUCCESS || read == ERROR_FILE_NOT_FOUND;
}

bool WriteSyncFolder(const std::u16string& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SyncKeyPath, &key) != ERROR_SUCCESS) return false;
    LONG written = folder.empty()
        ? RegDeleteValueW(key, FolderValue)
        : RegSetValueExW(key, FolderValue, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                         static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return written == ERROR_SUCCESS || (folder.empty() && written == ERROR_FILE_NOT_FOUND);
}

bool ReadSyncSettings() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SyncKeyPath, &key) != ERROR_SUCCESS) return false;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG read = RegQueryValueExW(key, SettingsValue, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_DWORD && value == 1;
}

bool WriteSyncSettings(bool on) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SyncKeyPath, &key) != ERROR_SUCCESS) return false;
    const DWORD value = on ? 1 : 0;
    const LONG written = RegSetValueExW(key, SettingsValue, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}
