// tapora sync folder|off|status|now|settings: the sync folder that carries the
// glossary between the user's devices (see sync/sync_folder.h).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cli/commands.h"
#include "settings/parameters.h"
#include "settings/sync_setting.h"
#include "platform/text.h"
#include "platform/window.h"
#include "sync/sync_folder.h"
#include "platform/shell.h"

const CommandUsage SyncUsage = {
    "tapora sync",
    "tapora sync folder PATH\n"
    "tapora sync off\n"
    "tapora sync status\n"
    "tapora sync now\n"
    "tapora sync settings on|off",
    R"(The sync folder: a folder that a file-sync tool such as Syncthing carries
between the user's devices, through which their glossaries stay one. The
glossary stays on the device; each device writes only its own journal in
the folder, <device id>.tapora-journal, and merges the others'. The keyboard
host syncs by itself while it runs; these commands are for scripts.

  folder   syncs through PATH, an existing folder (a Linux path, relative to
           the working folder); "folder off" is "off"
  off      stops syncing; the folder and the glossary stay as they are
  status   the folder, this device's id, the other devices seen with their
           last change, and what is waiting
  now      writes this device's changes to its journal and merges what the
           folder holds, once; prints what it did, and each journal or
           record it could not read on standard error
  settings whether the keyboard's options (but the panel size) travel with
           the glossary: off unless turned on

Exit status: 0 done; 1 sync is off, the folder is not there, or a step
failed; 2 a bad command line, or a store that cannot be read or written.)"};

namespace {

std::string TimeOfStamp(SyncStamp stamp) {
    const std::time_t seconds = static_cast<std::time_t>((stamp >> 16) / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

int SetFolder(const char* argument) {
    if (std::strcmp(argument, "off") == 0) {
        if (!WriteSyncFolder(u"")) return ReportError(SyncUsage, "off", 2, "the registry cannot be written");
        return 0;
    }
    std::string folder;
    struct stat info;
    if (!LinuxFileArgument(argument, folder) || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return ReportError(SyncUsage, "folder", 2, "\"%s\" is no folder", argument);
    }
    if (!WriteSyncFolder(Utf8ToUtf16(folder))) return ReportError(SyncUsage, "folder", 2, "the registry cannot be written");
    std::printf("sync folder: %s\n", folder.c_str());
    return 0;
}

int ShowStatus() {
    SyncStatus status;
    std::string problem;
    if (!ReadSyncStatus(status, problem)) return ReportError(SyncUsage, "status", 2, "%s", problem.c_str());
    if (status.folder.empty()) {
        std::printf("folder: none (sync is off)\n");
    } else {
        std::printf("folder: %s%s\n", Utf16ToUtf8(status.folder).c_str(), status.folderPresent ? "" : " (not there)");
    }
    std::printf("device: %s\n", status.device.c_str());
    std::printf("settings: %s\n", ReadSyncSettings() ? "on" : "off");
    std::printf("waiting here: %d glossary changes not yet journalled, %d batches not yet in the journal\n",
                status.unrecorded < 0 ? 0 : status.unrecorded, status.outbox);
    for (const PeerStatus& peer : status.peers) {
        std::printf("device %s (%s): %s, %llu bytes waiting%s%s\n",
                    peer.device.empty() ? "?" : peer.device.c_str(), peer.file.c_str(),
                    peer.lastChange ? ("last change " + TimeOfStamp(peer.lastChange)).c_str() : "no change read",
                    static_cast<unsigned long long>(peer.waiting), peer.problem.empty() ? "" : ": ",
                    peer.problem.c_str());
    }
    return 0;
}

int SyncOnce() {
    const SyncReport report = SyncNow();
    for (const std::string& message : report.messages) ReportError(SyncUsage, "now", 0, "%s", message.c_str());
    if (report.outcome != SyncOutcome::Done) return ReportError(SyncUsage, "now", 1, "%s", report.problem.c_str());
    // A running keyboard reads the glossary at every word, its options only when told.
    if (report.optionsChanged) {
        if (HWND host = FindWindowW(SipWindowClass, nullptr)) {
            if (HWND keyboard = GetWindow(host, GW_CHILD)) PostMessageW(keyboard, SettingsReloadMessage, 0, 0);
        }
    }
    std::printf("%d recorded, %d merged%s\n", report.recorded, report.merged,
                report.glossaryChanged ? ", glossary updated" : "");
    return 0;
}

}  // namespace

int RunSyncCommand(int argc, char** argv) {
    if (argc == 0) return UsageError(SyncUsage, nullptr, "no action given");
    const std::string action = argv[0];
    if (action == "folder") {
        if (argc != 2) return UsageError(SyncUsage, "folder", "takes one PATH");
        return SetFolder(argv[1]);
    }
    if (action == "off" || action == "status" || action == "now") {
        if (argc != 1) return UsageError(SyncUsage, action.c_str(), "takes no argument");
        return action == "off" ? SetFolder("off") : action == "status" ? ShowStatus() : SyncOnce();
    }
    if (action == "settings") {
        if (argc != 2 || (std::strcmp(argv[1], "on") != 0 && std::strcmp(argv[1], "off") != 0)) {
            return UsageError(SyncUsage, "settings", "takes on or off");
        }
        if (!WriteSyncSettings(std::strcmp(argv[1], "on") == 0)) {
            return ReportError(SyncUsage, "settings", 2, "the registry cannot be written");
        }
        return 0;
    }
    return UsageError(SyncUsage, nullptr, "unknown action \"%s\"", action.c_str());
}
