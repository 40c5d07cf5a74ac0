#include "device/input-panel-host/first_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "glossary/glossary_store.h"
#include "platform/device_paths.h"
#include "platform/input_methods.h"
#include "platform/registry.h"
#include "settings/parameters.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Under the keyboard's own key: 0 while the first start is owed, 1 once made.
const WCHAR* const FirstStartValue = u"Desktop first start";
constexpr DWORD FirstStartOwed = 0;
constexpr DWORD FirstStartMade = 1;

enum class FirstStart { NotRecorded, Owed, Made };

// In the device root: held by the host that prepares a desktop start.
const char LockFileName[] = "first-start.lock";

fs::path ProgramFolder() {
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    return failed ? fs::path() : program.parent_path();
}

// The installer that came with this program: installed beside it, or where
// the build puts it relative to this program's folder.
std::string BundledInstaller() {
    const fs::path folder = ProgramFolder();
    if (folder.empty()) return {};
    for (const fs::path& candidate : {folder / "package-installer", folder / TAPORA_BUILT_INSTALLER}) {
        std::error_code failed;
        if (fs::is_regular_file(candidate, failed) && access(candidate.c_str(), X_OK) == 0)
            return candidate.lexically_normal().string();
    }
    return {};
}

std::string ExitText(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
    return "ended oddly";
}

// False when the registry cannot be read.
bool ReadFirstStart(FirstStart& state) {
    HKEY key = nullptr;
    const LONG opened = OpenSettingsKey(GeneralKeyPath, &key);
    state = FirstStart::NotRecorded;
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, FirstStartValue, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Whatever else is stored there is no debt of ours.
    if (read == ERROR_SUCCESS || read == ERROR_MORE_DATA) {
        const bool owed = read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value == FirstStartOwed;
        state = owed ? FirstStart::Owed : FirstStart::Made;
        return true;
    }
    return read == ERROR_FILE_NOT_FOUND;
}

bool WriteDword(const WCHAR* keyPath, const WCHAR* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, &key) != ERROR_SUCCESS) return false;
    const LONG written = RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

// Whether the user (or anyone) stored an "Advisory lines" value; false when
// the registry cannot tell.
bool AdvisoryLinesStored(bool& stored) {
    HKEY key = nullptr;
    const LONG opened = OpenSettingsKey(OptionsKeyPath, &key);
    stored = false;
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    DWORD size = 0;
    const LONG read = RegQueryValueExW(key, OptionRows[AdvisoryLinesOption].valueName, nullptr, nullptr, &size);
    RegCloseKey(key);
    stored = read == ERROR_SUCCESS;
    return read == ERROR_SUCCESS || read == ERROR_FILE_NOT_FOUND;
}

// The starter entries into an empty glossary, all or none.
bool OfferStarterEntries(std::string& error) {
    if (OpenGlossaryHandle() != GlossaryOpened) {
        error = "cannot open the glossary";
        return false;
    }
    const int count = CountEntries();
    bool done = count >= 0;
    if (count == 0) {
        done = BeginBulkChanges();
        if (done) {
            for (std::size_t i = 0; i < StarterEntryCount; ++i) {
                if (AddEntry(StarterEntries[i].shortForm, StarterEntries[i].expansion) == 0) done = false;
            }
            done = EndBulkChanges() && done;
        }
    }
    CloseGlossary();
    if (!done) error = count < 0 ? "cannot read the glossary" : "cannot write the glossary";
    return done;
}

}  // namespace

// Common short forms of chat and mail, written out.
const StarterEntry StarterEntries[] = {
    {u"addr", u"address"},
    {u"asap", u"as soon as possible"},
    {u"brb", u"be right back"},
    {u"btw", u"by the way"},
    {u"fyi", u"for your information"},
    {u"omw", u"on my way"},
    {u"pls", u"please"},
    {u"thx", u"thanks"},
};
const std::size_t StarterEntryCount = std::size(StarterEntries);

bool InstallBundledKeyboard(std::string& reason, std::string& said) {
    said.clear();
    const std::string installer = BundledInstaller();
    if (installer.empty()) {
        reason = "the package installer that came with input-panel-host is missing";
        return false;
    }
    int words[2] = {-1, -1};
    if (pipe2(words, O_CLOEXEC) != 0) {
        reason = std::string("cannot start ") + installer + ": " + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, words[1], STDERR_FILENO);
    std::string program = installer;
    std::string command = "install";
    char* const argv[] = {program.data(), command.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, installer.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(words[1]);
    if (spawned != 0) {
        close(words[0]);
        reason = "cannot start " + installer + ": " + std::strerror(spawned);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(words[0], buffer, sizeof buffer);
        if (got > 0) {
            said.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(words[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The installer's warnings (a file of the user's kept) are the user's to read.
    std::fwrite(said.data(), 1, said.size(), stderr);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    reason = "package-installer " + ExitText(status);
    return false;
}

void RecordFirstStartDue() {
    FirstStart state = FirstStart::Made;
    if (ReadFirstStart(state) && state == FirstStart::NotRecorded) WriteDword(GeneralKeyPath, FirstStartValue, FirstStartOwed);
}

bool MakeDueFirstStart(std::string& error) {
    FirstStart state = FirstStart::Made;
    if (!ReadFirstStart(state)) {
        error = RegistryProblem();
        return false;
    }
    if (state != FirstStart::Owed) return true;
    bool stored = true;
    if (!AdvisoryLinesStored(stored)) {
        error = RegistryProblem();
        return false;
    }
    // The glossary first: once it holds the entries a second try adds none.
    if (!OfferStarterEntries(error)) return false;
    if (RegBeginWrites() != ERROR_SUCCESS) {
        error = RegistryProblem();
        return false;
    }
    bool written = stored || WriteDword(OptionsKeyPath, OptionRows[AdvisoryLinesOption].valueName, 1);
    written = WriteDword(GeneralKeyPath, FirstStartValue, FirstStartMade) && written;
    if (RegCommitWrites() != ERROR_SUCCESS || !written) {
        error = RegistryProblem();
        return false;
    }
    return true;
}

bool PrepareDesktopStart(std::string& reason, std::string& said, std::string& warning) {
    said.clear();
    warning.clear();
    // One start at a time: a second one waits here, then finds the keyboard
    // installed and the first start made. Without a device root to lock in
    // the installer says what is wrong.
    const int lock = EnsureDeviceRoot() ? open((DeviceRoot() + "/" + LockFileName).c_str(),
                                               O_RDWR | O_CREAT | O_CLOEXEC, 0600)
                                        : -1;
    if (lock >= 0) {
        while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    InputMethodEntry installed;
    bool ready = true;
    if (!FindInputMethod(CLSID_TaporaKeyboard, installed)) {
        RecordFirstStartDue();
        ready = InstallBundledKeyboard(reason, said);
    }
    if (ready && !MakeDueFirstStart(warning) && warning.empty()) warning = "unknown error";
    if (lock >= 0) close(lock);
    return ready;
}
