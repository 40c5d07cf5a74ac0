#include "setup/install_hooks.h"

#include <string>
#include <string_view>

#include "platform/file_digest.h"
#include "platform/device_constants.h"
#include "platform/export_boundary.h"
#include "platform/file_system.h"
#include "glossary/glossary_store.h"
#include "platform/input_methods.h"
#include "setup/installed_files.h"
#include "setup/previous_release_files.h"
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

// The hooks' record of what they placed: a file is recorded before it is
// moved into its place, so a move cut short is still known.
bool IsRecorded(const WCHAR* path) {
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

// Whether the file at `path`, placed under the name `fileName`, is Tapora's to
// replace or delete: recorded as placed, or holding exactly the bytes that a
// Tapora package places under that name (the previous release's, which kept no
// record, or this package's copy at `packaged`, when there is one). Anything
// else there is the user's.
bool IsTaporas(const WCHAR* path, const std::u16string& fileName, const WCHAR* packaged) {
    if (IsRecorded(path)) return true;
    const PreviousReleaseFile* previous = FindPreviousReleaseFile(fileName.c_str());
    if (previous && FileHolds(path, previous->size, previous->sha256)) return true;
    FileContents package;
    return packaged && ReadFileContents(packaged, package) && FileHolds(path, package.size, package.sha256);
}

void DeleteOwnFile(const WCHAR* path) {
    if (DeleteFileW(path) || !IsThere(path)) ForgetPackagesOwn(path);
}

// Moves one file from the installation directory, read afresh, into its
// folder; a path that would not fit is skipped. Tapora's own file in the way
// makes room; anything else there stays, and so does the package's file. A
// file the package lacks leaves its place when the one there is Tapora's and
// the package arrived whole: after a failed copy nothing is known to be lacking.
void PlaceFile(const PlacedFileGroup& group, const WCHAR* name, bool packageWhole) {
    WCHAR* directory = ReadInstallationDirectory();
    if (!directory) return;
    WCHAR source[MAX_PATH];
    WCHAR destination[MAX_PATH];
    const bool fits = BuildPlacedPath(source, directory, name, group.extension) &&
                      BuildPlacedPath(destination, group.folder, name, group.extension);
    delete[] directory;
    if (!fits) return;
    const std::u16string fileName = std::u16string(name) + group.extension;
    if (GetFileAttributesW(source) != FILE_ATTRIBUTE_NORMAL) {
        if (packageWhole && IsThere(destination) && IsTaporas(destination, fileName, nullptr)) {
            DeleteOwnFile(destination);
        }
        return;
    }
    if (IsThere(destination)) {
        if (!IsTaporas(destination, fileName, source) || !RecordAsPackagesOwn(destination) ||
            !DeleteFileW(destination)) {
            return;
        }
    } else if (!RecordAsPackagesOwn(destination)) {
        return;  // unrecorded, it would never be removed
    }
    if (!MoveFileW(source, destination) && !IsThere(destination)) ForgetPackagesOwn(destination);
}

// Deletes the placed files of a group that are the package's own.
void DeleteOwnFiles(const PlacedFileGroup& group) {
    WCHAR path[MAX_PATH];
    for (int i = 0; i < group.count; ++i) {
        if (BuildPlacedPath(path, group.folder, group.names[i], group.extension) && IsRecorded(path)) {
            DeleteOwnFile(path);
        }
    }
}

// The older help folder loses only copies of Tapora's help files: those with
// the bytes of the file placed under that name, the previous release's or the
// one this installation placed (so this runs before that one is deleted).
void DeleteOlderHelpCopies(const PlacedFileGroup& group) {
    WCHAR older[MAX_PATH];
    WCHAR placed[MAX_PATH];
    for (int i = 0; i < group.count; ++i) {
        if (!BuildPlacedPath(older, SpacedHelpFolder, group.names[i], group.extension) || !IsThere(older) ||
            !BuildPlacedPath(placed, group.folder, group.names[i], group.extension)) {
            continue;
        }
        const std::u16string fileName = std::u16string(group.names[i]) + group.extension;
        if (IsTaporas(older, fileName, IsRecorded(placed) ? placed : nullptr)) DeleteFileW(older);
    }
}

codINSTALL_INIT BeforeCopying(const WCHAR* installationDirectory) {
    if (installationDirectory) WriteInstallationDirectory(installationDirectory);
    CloseCompanions();
    SwitchToStandardKeyboard();
    return codINSTALL_INIT_CONTINUE;
}

codINSTALL_EXIT AfterCopying(WORD failedFolders, WORD failedFiles) {
    CreateDirectoryW(TaporaFolder);
    CreateDirectoryW(InstalledPictureFolder);
    CreateDirectoryW(HelpFolder);
    const bool packageWhole = failedFolders == 0 && failedFiles == 0;
    for (const PlacedFileGroup& group : PlacedFileGroups) {
        for (int i = 0; i < group.count; ++i) PlaceFile(group, group.names[i], packageWhole);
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
    DeleteOlderHelpCopies(PlacedFileGroups[HelpPagesGroup]);
    DeleteOlderHelpCopies(PlacedFileGroups[HelpPicturesGroup]);
    for (const PlacedFileGroup& group : PlacedFileGroups) DeleteOwnFiles(group);
    DropEmptyRecord();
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

codINSTALL_EXIT Install_Exit(HWND, const WCHAR*, WORD failedFolders, WORD failedFiles, WORD, WORD, WORD) {
    return WithoutExceptions("Install_Exit", codINSTALL_EXIT_UNINSTALL,
                             [=] { return AfterCopying(failedFolders, failedFiles); });
}

codUNINSTALL_INIT Uninstall_Init(HWND parent, const WCHAR*) {
    return WithoutExceptions("Uninstall_Init", codUNINSTALL_INIT_CANCEL, [&] { return BeforeRemoving(parent); });
}

codUNINSTALL_EXIT Uninstall_Exit(HWND) {
    return WithoutExceptions("Uninstall_Exit", codUNINSTALL_EXIT_DONE, [] { return AfterRemoving(); });
}
