#include "device/package-installer/package_installer.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/device_paths.h"
#include "platform/file_system.h"
#include "platform/input_methods.h"
#include "platform/registry.h"
#include "setup/install_hooks.h"
#include "device/package-installer/install_manifest.h"
#include "setup/installed_files.h"
#include "platform/text.h"

const char16_t* const DefaultInstallationFolder = u"\\Program Files\\Tapora";

namespace {

namespace fs = std::filesystem;

const char SetupLibraryName[] = "libTaporaSetup.so";
const char KeyboardLibraryName[] = "libTaporaInput.so";
// Where the keyboard's Help item finds the device's help viewer.
const char16_t HelpViewerPath[] = u"\\windows\\peghelp";

void Report(const std::string& message) { std::fprintf(stderr, "package-installer: %s\n", message.c_str()); }

struct SetupHooks {
    void* library = nullptr;
    InstallInitHook installInit = nullptr;
    InstallExitHook installExit = nullptr;
    UninstallInitHook uninstallInit = nullptr;
    UninstallExitHook uninstallExit = nullptr;
};

// Loads a setup library with all four hooks; false, with the reason told, otherwise.
bool LoadSetupHooks(const fs::path& path, SetupHooks& hooks) {
    hooks.library = dlopen(fs::absolute(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!hooks.library) {
        Report(std::string("cannot load ") + dlerror());
        return false;
    }
    hooks.installInit = reinterpret_cast<InstallInitHook>(dlsym(hooks.library, "Install_Init"));
    hooks.installExit = reinterpret_cast<InstallExitHook>(dlsym(hooks.library, "Install_Exit"));
    hooks.uninstallInit = reinterpret_cast<UninstallInitHook>(dlsym(hooks.library, "Uninstall_Init"));
    hooks.uninstallExit = reinterpret_cast<UninstallExitHook>(dlsym(hooks.library, "Uninstall_Exit"));
    if (hooks.installInit && hooks.installExit && hooks.uninstallInit && hooks.uninstallExit) return true;
    Report(path.string() + " lacks the installer hooks");
    dlclose(hooks.library);
    return false;
}

// What a package lacks for an installation that works, or why its keyboard
// library would not load in the input-panel host; empty for a whole package.
std::string PackageFault(const fs::path& package) {
    std::error_code failure;
    if (!fs::is_directory(package, failure)) return "no package folder at " + package.string();
    for (const char* library : {SetupLibraryName, KeyboardLibraryName}) {
        if (!fs::is_regular_file(package / library, failure)) return package.string() + " holds no " + library;
    }
    const PlacedFileGroup& pictures = PlacedFileGroups[PicturesGroup];
    for (int i = 0; i < pictures.count; ++i) {
        const std::string name = Utf16ToUtf8(std::u16string(pictures.names[i]) + pictures.extension);
        if (!fs::is_regular_file(package / name, failure)) return package.string() + " lacks the picture " + name;
    }
    void* keyboard = dlopen(fs::absolute(package / KeyboardLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!keyboard) return std::string("the keyboard library does not load: ") + dlerror();
    const bool inputMethod = dlsym(keyboard, "DllGetClassObject") && dlsym(keyboard, "DllCanUnloadNow");
    dlclose(keyboard);
    if (!inputMethod) return std::string(KeyboardLibraryName) + " is no input method: it lacks DllGetClassObject";
    return {};
}

// The setup library first, so that a removal after an installation cut short
// can always call its hooks; then the keyboard library; then the rest by name.
int CopyRank(const fs::path& file) {
    const std::string name = file.filename().string();
    return name == SetupLibraryName ? 0 : name == KeyboardLibraryName ? 1 : 2;
}

// The package's files in the order they are copied; its sub-folders are not part of it.
std::vector<fs::path> PackageFiles(const fs::path& package) {
    std::vector<fs::path> files;
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(package, failure)) {
        if (entry.is_regular_file(failure)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return CopyRank(a) != CopyRank(b) ? CopyRank(a) < CopyRank(b) : a < b;
    });
    return files;
}

// Makes the installation folder and its missing parents, journalling each one
// before it is made.
bool MakeFolders(const std::u16string& folder, InstallManifest& manifest) {
    const char16_t separator = folder[0] == u'/' ? u'/' : u'\\';
    std::size_t end = 0;
    do {
        end = folder.find(separator, end + 1);
        const std::u16string prefix = folder.substr(0, end);
        std::string local;
        std::error_code failure;
        if (!LocalPathOf(prefix, local)) return false;
        if (fs::is_directory(local, failure)) continue;
        if (!JournalPath(manifest, prefix + separator) || !fs::create_directory(local, failure)) return false;
    } while (end != std::u16string::npos);
    return true;
}

// Where a file is copied before it is renamed into place.
std::string AsideOf(const std::string& target) { return target + ".installing"; }

bool Exists(const std::string& local) {
    std::error_code failure;
    return fs::exists(fs::symlink_status(local, failure));
}

// Copies beside the target and renames it over, so that a library a running
// host has loaded keeps its old contents instead of changing under it.
bool CopyInto(const fs::path& source, const std::string& target) {
    const std::string aside = AsideOf(target);
    std::error_code failure;
    fs::copy_file(source, aside, fs::copy_options::overwrite_existing, failure);
    if (!failure) fs::rename(aside, target, failure);
    if (failure) {
        std::error_code ignored;
        fs::remove(aside, ignored);
    }
    return !failure;
}

// Replaces `target` with a symbolic link to `source`'s absolute path, made aside first.
bool LinkInto(const fs::path& source, const std::string& target) {
    const std::string aside = AsideOf(target);
    std::error_code failure;
    fs::remove(aside, failure);
    fs::create_symlink(fs::absolute(source), aside, failure);
    if (!failure) fs::rename(aside, target, failure);
    if (failure) {
        std::error_code ignored;
        fs::remove(aside, ignored);
    }
    return !failure;
}

// Whether `local` is a symbolic link to `program`: what the installer puts there.
bool LinksTo(const std::string& local, const std::string& program) {
    std::error_code failure;
    return fs::read_symlink(local, failure) == fs::absolute(program);
}

// The device's help viewer is no file of the package, but the keyboard's Help
// item starts it: the installer links the one that came with it into place
// (a link, so that it finds the platform libraries beside the program), and
// records it first so that removal leaves the device as it was. Whatever is
// there that no installation put there stays, and is named.
bool PlaceHelpViewer(const std::string& program, InstallManifest& manifest) {
    if (program.empty()) {
        Report("no help viewer (peghelp) came with this installer: the keyboard's Help will not open");
        return true;
    }
    const std::u16string path = HelpViewerPath;
    std::string target;
    if (!MakeFolders(path.substr(0, path.find_last_of(u'\\')), manifest) || !LocalPathOf(path, target)) {
        Report("cannot put the help viewer at " + Utf16ToUtf8(path));
        return false;
    }
    if (Exists(target) && !IsListed(manifest.files, path) && !LinksTo(target, program)) {
        Report(Utf16ToUtf8(path) + " is not Tapora's and is left as it is: the keyboard's Help starts it");
        return true;
    }
    if (!JournalPath(manifest, path) || !LinkInto(program, target)) {
        Report("cannot put the help viewer at " + Utf16ToUtf8(path));
        return false;
    }
    return true;
}

// Whether a recorded file, or what a copy cut short left of it, is still there.
bool IsOnDevice(const std::u16string& path) {
    std::string local;
    return LocalPathOf(path, local) && (Exists(local) || Exists(AsideOf(local)));
}

// Removes a recorded file and what a copy cut short left beside it; false
// when either is still there.
bool RemoveInstalled(const std::u16string& path) {
    std::string local;
    if (!LocalPathOf(path, local)) return false;
    for (const std::string& each : {local, AsideOf(local)}) {
        std::error_code failure;
        fs::remove(each, failure);
        if (failure) return false;
    }
    return true;
}

// Whether the hooks still record files they placed: until they are all gone,
// the removal needs the hooks again.
bool HooksRecordPlacedFiles() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PlacedFilesKey, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool IsRecordable(const std::u16string& name) {
    return name.find_first_of(u"\r\n") == std::u16string::npos;
}

// The first file of the package whose place in the installation folder holds
// one that no installation of Tapora put there (the user's), else empty.
std::u16string ForeignFileInTheWay(const std::vector<fs::path>& files, const std::u16string& folder,
                                   const InstallManifest& manifest) {
    for (const fs::path& source : files) {
        const std::u16string target = JoinPath(folder, Utf8ToUtf16(source.filename().string()));
        std::string local;
        if (LocalPathOf(target, local) && Exists(local) && !IsListed(manifest.files, target)) return target;
    }
    return {};
}

// Names each placed file that the hooks left in the installation folder
// because the file in its place is not Tapora's.
void ReportFilesLeftAlone(const std::u16string& folder, const std::vector<std::u16string>& copied) {
    for (const PlacedFileGroup& group : PlacedFileGroups) {
        for (int i = 0; i < group.count; ++i) {
            const std::u16string name = std::u16string(group.names[i]) + group.extension;
            WCHAR placed[MAX_PATH];
            std::string kept;
            std::string there;
            if (std::find(copied.begin(), copied.end(), name) == copied.end() ||
                !BuildPlacedPath(placed, group.folder, group.names[i], group.extension) ||
                !LocalPathOf(JoinPath(folder, name), kept) || !Exists(kept) || !LocalPathOf(placed, there) ||
                !Exists(there)) {
                continue;
            }
            Report(Utf16ToUtf8(placed) + " is not Tapora's and is left as it is; the package's copy stays in " +
                   Utf16ToUtf8(folder));
        }
    }
}

// Removes what earlier installations copied that this one did not: files the
// package no longer has, or an earlier installation folder's. False when one
// cannot be removed; it stays recorded.
bool RemoveFilesNotCopied(const InstallManifest& manifest, const std::u16string& folder,
                          const std::vector<std::u16string>& copied) {
    bool removed = true;
    for (const std::u16string& file : manifest.files) {
        if (file == HelpViewerPath) continue;
        const std::size_t cut = file.find_last_of(u"\\/");
        if (file == JoinPath(folder, file.substr(cut + 1)) &&
            std::find(copied.begin(), copied.end(), file.substr(cut + 1)) != copied.end()) {
            continue;
        }
        if (!RemoveInstalled(file)) {
            Report("cannot remove " + Utf16ToUtf8(file));
            removed = false;
        }
    }
    return removed;
}

int InstallWithHooks(const fs::path& package, const std::u16string& folder, SetupHooks& hooks,
                     const std::string& helpViewer) {
    InstallManifest manifest;
    std::string error;
    const ManifestState state = ReadManifest(manifest, error);
    if (state == ManifestState::Unreadable) {
        Report(error);
        return 1;
    }
    // The files a previous release's hooks placed are the hooks' to judge, not
    // the installer's: that release recorded them all, the user's in the way among them.
    std::erase_if(manifest.files, [](const std::u16string& file) { return IsPlacedPath(file); });
    const std::vector<fs::path> files = PackageFiles(package);
    const std::u16string foreign = ForeignFileInTheWay(files, folder, manifest);
    if (!foreign.empty()) {
        Report(Utf16ToUtf8(foreign) + " was not installed by Tapora and would be replaced; nothing was changed");
        return 1;
    }
    if (!EnsureDeviceRoot()) {
        Report("cannot make the device root " + DeviceRoot());
        return 1;
    }
    // The journal goes on from whole lines.
    if (state == ManifestState::Read && !WriteManifest(manifest)) {
        Report("cannot write " + ManifestPath());
        return 1;
    }
    const BOOL previouslyInstalled = state == ManifestState::Read ? TRUE : FALSE;
    if (hooks.installInit(nullptr, TRUE, previouslyInstalled, folder.c_str()) != codINSTALL_INIT_CONTINUE) {
        Report("the package's setup cancelled the installation");
        return 1;
    }

    WORD failedFolders = 0;
    WORD failedFiles = 0;
    std::vector<std::u16string> copied;
    if (!MakeFolders(folder, manifest)) {
        Report("cannot make the folder " + Utf16ToUtf8(folder));
        failedFolders = 1;
    } else {
        for (const fs::path& source : files) {
            const std::u16string name = Utf8ToUtf16(source.filename().string());
            const std::u16string target = JoinPath(folder, name);
            std::string local;
            if (!IsRecordable(name) || !LocalPathOf(target, local) || !JournalPath(manifest, target) ||
                !CopyInto(source, local)) {
                Report("cannot copy " + source.filename().string() + " into " + Utf16ToUtf8(folder));
                ++failedFiles;
                continue;
            }
            copied.push_back(name);
        }
    }

    bool failed = false;
    // Registered before Install_Exit, which makes the keyboard current.
    const std::u16string keyboardName = Utf8ToUtf16(KeyboardLibraryName);
    if (std::find(copied.begin(), copied.end(), keyboardName) != copied.end()) {
        std::string library;
        LocalPathOf(JoinPath(folder, keyboardName), library);
        if (!RegisterInputMethod(CLSID_TaporaKeyboard, TaporaKeyboardName, fs::absolute(library).string())) {
            Report("cannot register the keyboard as an input method");
            failed = true;
        }
    }
    hooks.installExit(nullptr, folder.c_str(), failedFolders, failedFiles, 0, 0, 0);
    ReportFilesLeftAlone(folder, copied);
    if (!PlaceHelpViewer(helpViewer, manifest)) failed = true;
    // Only a whole installation replaces the earlier one.
    if (!failedFolders && !failedFiles && !RemoveFilesNotCopied(manifest, folder, copied)) failed = true;

    // The hooks moved the files they place on, and keep their own record of
    // them; this one keeps what is still in the installation folders.
    InstallManifest kept;
    kept.folders = manifest.folders;
    for (const std::u16string& file : manifest.files) {
        if (IsOnDevice(file)) kept.files.push_back(file);
    }
    if (!WriteManifest(kept)) {
        Report("cannot write " + ManifestPath());
        failed = true;
    }
    std::printf("package-installer: installed %zu files into %s\n", copied.size(), Utf16ToUtf8(folder).c_str());
    return failed || failedFolders || failedFiles ? 1 : 0;
}

}  // namespace

int InstallPackage(const std::string& packageFolder, const std::u16string& folder, const std::string& helpViewer) {
    const fs::path package = packageFolder;
    const std::string fault = PackageFault(package);
    if (!fault.empty()) {
        Report(fault);
        return 2;
    }
    SetupHooks hooks;
    if (!LoadSetupHooks(package / SetupLibraryName, hooks)) return 2;
    const int status = InstallWithHooks(package, folder, hooks, helpViewer);
    dlclose(hooks.library);
    return status;
}

int UninstallPackage() {
    InstallManifest manifest;
    std::string error;
    switch (ReadManifest(manifest, error)) {
        case ManifestState::Missing: Report("Tapora is not installed"); return 1;
        case ManifestState::Unreadable: Report(error); return 1;
        case ManifestState::Read: break;
    }
    // The setup library of the latest installation, and the folder it lies in.
    const std::u16string setupName = Utf8ToUtf16(SetupLibraryName);
    std::u16string setup;
    for (const std::u16string& file : manifest.files) {
        const std::size_t cut = file.find_last_of(u"\\/");
        if (file.compare(cut + 1, std::u16string::npos, setupName) == 0) setup = file;
    }
    // The setup library goes once its hooks were done and all else went.
    // Without it the removal was stopped after that, or the installation
    // before it came: only the folders and this record are left, and go
    // without the hooks.
    std::string setupPath;
    std::error_code failure;
    const bool withHooks = !setup.empty() && LocalPathOf(setup, setupPath) && fs::is_regular_file(setupPath, failure);
    const auto leftOver = [&](const std::u16string& file) {
        return file != setup && !IsPlacedPath(file) && IsOnDevice(file);
    };
    if (!withHooks &&
        (HooksRecordPlacedFiles() || std::any_of(manifest.files.begin(), manifest.files.end(), leftOver))) {
        Report(std::string("the installed ") + SetupLibraryName + " is missing");
        return 1;
    }
    const std::u16string folder = setup.substr(0, setup.size() - std::min(setup.size(), setupName.size() + 1));
    SetupHooks hooks;
    if (withHooks) {
        if (!LoadSetupHooks(setupPath, hooks)) return 1;
        if (hooks.uninstallInit(nullptr, folder.c_str()) != codUNINSTALL_INIT_CONTINUE) {
            Report("the package's setup cancelled the removal");
            dlclose(hooks.library);
            return 1;
        }
    }

    // Placed files are the hooks' to judge, even where a previous release's
    // record lists them.
    InstallManifest remaining;
    for (const std::u16string& file : manifest.files) {
        if (file == setup || IsPlacedPath(file) || RemoveInstalled(file)) continue;
        Report("cannot remove " + Utf16ToUtf8(file));
        remaining.files.push_back(file);
    }
    UnregisterInputMethod(CLSID_TaporaKeyboard);
    if (withHooks) {
        hooks.uninstallExit(nullptr);
        dlclose(hooks.library);
    }
    // The setup library goes last, once all else is gone: a removal cut short
    // or left unfinished can be run again with its hooks.
    const bool hooksDone = !HooksRecordPlacedFiles();
    if (!hooksDone) Report("some of the files the package placed cannot be removed");
    const bool setupRemoved = remaining.files.empty() && hooksDone && (setup.empty() || RemoveInstalled(setup));
    if (!setupRemoved) {
        if (remaining.files.empty() && hooksDone) Report("cannot remove " + Utf16ToUtf8(setup));
        if (!setup.empty()) remaining.files.push_back(setup);
    }
    // Deepest first; a folder that holds other files stays.
    for (auto made = manifest.folders.rbegin(); made != manifest.folders.rend(); ++made) {
        std::string local;
        LocalPathOf(*made, local);
        if (fs::is_empty(local, failure)) fs::remove(local, failure);
    }

    if (!remaining.files.empty()) {
        // Kept, so that a later removal can finish the job.
        remaining.folders = manifest.folders;
        WriteManifest(remaining);
        return 1;
    }
    // The record goes last: until then a removal stopped short is finished by another.
    if (!RemoveManifest()) {
        Report("cannot remove " + ManifestPath());
        return 1;
    }
    std::printf("package-installer: removed Tapora%s%s\n", folder.empty() ? "" : " from ",
                Utf16ToUtf8(folder).c_str());
    return 0;
}
