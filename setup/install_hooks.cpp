#include "setup/install_hooks.h"

#include <string>
#include <string_view>

#include "platform/device_constants.h"
#include "platform/export_boundary.h"
#include "platform/file_system.h"
#include "glossary/glossary_store.h"
#include "platform/input_methods.h"
#include "setup/installed_files.h"
#include "platform/message_box.h"
#include "platform/object_store.h"
#include "settings/parameters.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace {

struct CompanionWindow {
    const WCHAR* className;
    const WCHAR* title;  // null: any
};

// Options program, glossary editor, customizer: the order they are closed in.
const CompanionWindow Companions[] = {
    {OptionsWindowClass, OptionsWindowTitle},
    {ViewerWindowClass, nullptr},
    {CustomizerWindowClass, nullptr},
};

// Written in lower case, as the device's own installers write it.
const WCHAR StandardKeyboardText[] = u"{42429667-ae04-11d0-a4f8-00aa00a749b9}";
static_assert(sizeof StandardKeyboardText == 78);

void CloseCompanions() {
    for (const CompanionWindow& companion : Companions) {
        if (HWND window = FindWindowW(companion.className, companion.title)) SendMessageW(window, WM_CLOSE, 0, 0);
    }
}

// The keyboard library is replaced or removed while the standard keyboard is current.
void SwitchToStandardKeyboard() {
    CLSID current{};
    SHSipInfo(SPI_GETCURRENTIM, 0, &current, 0);
    if (IsEqualGUID(current, CLSID_StandardKeyboard)) return;
    CLSID standard = CLSID_StandardKeyboard;
    SHSipInfo(SPI_SETCURRENTIM, 0, &standard, 0);
}

// Whether the `size` bytes read from "DefaultIm" name this keyboard, in any case.
bool NamesThisKeyboard(const WCHAR* value, DWORD size) {
    const std::u16string_view read(value, size / sizeof(WCHAR));
    const std::u16string text(read.substr(0, read.find(u'\0')));
    CLSID named{};
    return CLSIDFromString(text.c_str(), &named) == S_OK && IsEqualGUID(named, CLSID_TaporaKeyboard);
}

// A default input method that would name a removed keyboard goes back to the standard one.
void ResetDefaultInputMethod() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SipSettingsKeyPath, &key) != ERROR_SUCCESS) return;
    WCHAR value[DefaultImBytes / sizeof(WCHAR)] = {};
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, DefaultImValueName, nullptr, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        NamesThisKeyboard(value, size)) {
        RegSetValueExW(key, DefaultImValueName, REG_SZ, reinterpret_cast<const BYTE*>(StandardKeyboardText),
                       sizeof StandardKeyboardText);
    }
    RegCloseKey(key);
}

// Asks only when there is a glossary.
void OfferToDeleteGlossary(HWND parent) {
    if (!OpenExistingGlossary()) return;
    CloseGlossary();
    if (MessageBoxW(parent, u"Do you want to delete your glossary?", u"Tapora Uninstall", MB_YESNO) == IDYES) {
        DeleteGlossary();
    }
}

// The placed files that are the package's own, one value each, named by the
// file's path. A file is recorded before it is moved into a place that was
// free, so a file that was there first (the user's) is never recorded, and so
// never replaced or deleted; and a move cut short is still known.
const WCHAR PlacedFilesKey[] = TAPORA_REGISTRY_ROOT u"\\Placed files";

bool IsPackagesOwn(const WCHAR* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PlacedFilesKey, &key) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    const bool recorded = RegQueryValueExW(key, path, nullptr, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return recorded;
}

bool RecordAsPackagesOwn(const WCHAR* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, PlacedFilesKey, &key) != ERROR_SUCCESS) return false;
    const DWORD placed = 1;
    const bool written =
        RegSetValueExW(key, path, REG_DWORD, reinterpret_cast<const BYTE*>(&placed), sizeof placed) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

void ForgetPackagesOwn(const WCHAR* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PlacedFilesKey, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, path);
    RegCloseKey(key);
}

// The record goes once it holds nothing.
void DropEmptyRecord() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PlacedFilesKey, &key) != ERROR_SUCCESS) return;
    WCHAR name[RegistryMaxNameLength + 1];
    DWORD length = RegistryMaxNameLength + 1;
    DWORD size = 0;
    const bool empty = RegEnumValueW(key, 0, name, &length, nullptr, nullptr, &size) == ERROR_NO_MORE_ITEMS;
    RegCloseKey(key);
    if (empty) RegDeleteKeyW(HKEY_CURRENT_USER, PlacedFilesKey);
}

bool IsThere(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Moves one file from the installation directory, read afresh, into its
// folder. A path that would not fit is skipped. An earlier installation's
// copy in the way makes room; anything else there stays, and so does the file.
void PlaceFile(const PlacedFileGroup& group, const WCHAR* name) {
    WCHAR* directory = ReadInstallationDirectory();
    if (!directory) return;
    WCHAR source[MAX_PATH];
    WCHAR destination[MAX_PATH];
    const bool fits = BuildPlacedPath(source, directory, name, group.extension) &&
                      BuildPlacedPath(destination, group.folder, name, group.extension);
    delete[] directory;
    if (!fits || GetFileAttributesW(source) != FILE_ATTRIBUTE_NORMAL) return;
    if (IsThere(destination)) {
        if (!IsPackagesOwn(destination) || !DeleteFileW(destination)) return;
    } else if (!RecordAsPackagesOwn(destination)) {
        return;  // unrecorded, it would never be removed
    }
    if (!MoveFileW(source, destination) && !IsThere(destination)) ForgetPackagesOwn(destination);
}

// Deletes the placed files of a group that are the package's own.
void DeleteOwnFiles(const PlacedFileGroup& group) {
    WCHAR path[MAX_PATH];
    for (int i = 0; i < group.count; ++i) {
        if (!BuildPlacedPath(path, group.folder, group.names[i], group.extension) || !IsPackagesOwn(path)) continue;
        if (DeleteFileW(path) || !IsThere(path)) ForgetPackagesOwn(path);
    }
}

// The older help folder holds nothing but an earlier version's files.
void DeleteGroupIn(const PlacedFileGroup& group, const WCHAR* folder) {
    WCHAR path[MAX_PATH];
    for (int i = 0; i < group.count; ++i) {
        if (BuildPlacedPath(path, folder, group.names[i], group.extension)) DeleteFileW(path);
    }
}

codINSTALL_INIT BeforeCopying(const WCHAR* installationDirectory) {
    if (installationDirectory) WriteInstallationDirectory(installationDirectory);
    CloseCompanions();
    SwitchToStandardKeyboard();
    return codINSTALL_INIT_CONTINUE;
}

codINSTALL_EXIT AfterCopying() {
    CreateDirectoryW(TaporaFolder);
    CreateDirectoryW(InstalledPictureFolder);
    CreateDirectoryW(HelpFolder);
    for (const PlacedFileGroup& group : PlacedFileGroups) {
        for (int i = 0; i < group.count; ++i) PlaceFile(group, group.names[i]);
    }
    CLSID keyboard = CLSID_TaporaKeyboard;
    SHSipInfo(SPI_SETCURRENTIM, 0, &keyboard, 0);
    SIPINFO info{};
    info.cbSize = sizeof info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    info.fdwFlags = SIPF_ON;
    SHSipInfo(SPI_SETSIPINFO, 0, &info, 0);
    return codINSTALL_EXIT_DONE;
}

codUNINSTALL_INIT BeforeRemoving(HWND parent) {
    CloseCompanions();
    ResetDefaultInputMethod();
    SwitchToStandardKeyboard();
    OfferToDeleteGlossary(parent);
    return codUNINSTALL_INIT_CONTINUE;
}

codUNINSTALL_EXIT AfterRemoving() {
    for (const PlacedFileGroup& group : PlacedFileGroups) DeleteOwnFiles(group);
    DropEmptyRecord();
    DeleteGroupIn(PlacedFileGroups[HelpPagesGroup], SpacedHelpFolder);
    DeleteGroupIn(PlacedFileGroups[HelpPicturesGroup], SpacedHelpFolder);
    RemoveDirectoryW(InstalledPictureFolder);
    RemoveDirectoryW(HelpFolder);
    RemoveDirectoryW(SpacedHelpFolder);
    RemoveDirectoryW(TaporaFolder);
    return codUNINSTALL_EXIT_DONE;
}

}  // namespace

// The hooks, each behind the exports' exception boundary: a failure before
// the copy or the removal cancels it, one after the copy undoes the
// installation, and after the removal there is nothing left to refuse.
codINSTALL_INIT Install_Init(HWND, BOOL, BOOL, const WCHAR* installationDirectory) {
    return WithoutExceptions("Install_Init", codINSTALL_INIT_CANCEL, [&] { return BeforeCopying(installationDirectory); });
}

codINSTALL_EXIT Install_Exit(HWND, const WCHAR*, WORD, WORD, WORD, WORD, WORD) {
    return WithoutExceptions("Install_Exit", codINSTALL_EXIT_UNINSTALL, [] { return AfterCopying(); });
}

codUNINSTALL_INIT Uninstall_Init(HWND parent, const WCHAR*) {
    return WithoutExceptions("Uninstall_Init", codUNINSTALL_INIT_CANCEL, [&] { return BeforeRemoving(parent); });
}

codUNINSTALL_EXIT Uninstall_Exit(HWND) {
    return WithoutExceptions("Uninstall_Exit", codUNINSTALL_EXIT_DONE, [] { return AfterRemoving(); });
}
