#include "device/input-panel-host/sync_watching.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QTimer>
#include <cstdio>
#include <string>

#include "platform/device_paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/window.h"
#include "settings/parameters.h"
#include "settings/sync_setting.h"
#include "sync/sync_folder.h"
#include "sync/sync_journal.h"

namespace {

// A second after the last change: a sync tool writes a journal in steps,
// and an import writes the store for a while.
constexpr int DebounceMilliseconds = 1000;
// Changes that never pause (a sync tool busy for long) still sync this often.
constexpr qint64 LongestWaitMilliseconds = 5000;
constexpr int SettingCheckMilliseconds = 5000;
// A sync that failed (a journal that cannot be written, a busy store) is
// tried again after this many checks, its changes kept meanwhile.
constexpr int RetryChecks = 6;

// The watch, process-wide as the host has one; its interface thread only.
struct SyncWatch {
    QFileSystemWatcher* watcher = nullptr;
    QTimer* debounce = nullptr;
    std::u16string folder;       // as last read from the registry
    bool folderThere = false;
    std::string lastProblem;     // told once until it changes
    std::string storeStamp;      // the store's files as the last sync left them
    int retryIn = 0;             // checks of the setting until a failed sync is tried again; 0: none failed
    QElapsedTimer waiting;       // since the first change the debounce holds back
};
SyncWatch Watch;

// The sizes and modification times of the store's file and its log.
std::string StoreStamp() {
    std::string stamp;
    for (const char* file : {"/objectstore.sqlite3", "/objectstore.sqlite3-wal"}) {
        struct stat info;
        if (stat((DeviceRoot() + file).c_str(), &info) == 0) {
            stamp += std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
                     std::to_string(info.st_mtim.tv_nsec) + " ";
        }
    }
    return stamp;
}

bool FolderThere(const std::u16string& folder) {
    struct stat info;
    return !folder.empty() && stat(Utf16ToUtf8(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder, and the store whose write-ahead log every glossary change
// touches; the device root for when that log is made anew.
void WatchPaths() {
    const QStringList watched = Watch.watcher->files() + Watch.watcher->directories();
    if (!watched.isEmpty()) Watch.watcher->removePaths(watched);
    if (Watch.folder.empty()) return;
    const std::string root = DeviceRoot();
    QStringList paths = {QString::fromStdString(root)};
    for (const char* file : {"/objectstore.sqlite3", "/objectstore.sqlite3-wal"}) {
        struct stat info;
        if (stat((root + file).c_str(), &info) == 0) paths << QString::fromStdString(root + file);
    }
    if (Watch.folderThere) {
        // The journals too: a sync tool that writes one in place changes no folder entry.
        const QString folder = QString::fromStdString(Utf16ToUtf8(Watch.folder));
        paths << folder;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            if (IsJournalName(name.toStdString())) paths << folder + QLatin1Char('/') + name;
        }
    }
    Watch.watcher->addPaths(paths);
}

void Tell(const std::string& problem) {
    if (problem == Watch.lastProblem) return;
    Watch.lastProblem = problem;
    if (!problem.empty()) std::fprintf(stderr, "input-panel-host: sync: %s\n", problem.c_str());
}

void RunSync() {
    if (Watch.folder.empty() || !Watch.folderThere) return;
    const SyncReport report = SyncNow();
    for (const std::string& message : report.messages) std::fprintf(stderr, "input-panel-host: sync: %s\n", message.c_str());
    if (report.outcome == SyncOutcome::FolderMissing) Watch.folderThere = false;
    Watch.retryIn = report.outcome == SyncOutcome::Failed ? RetryChecks : 0;
    Tell(report.outcome == SyncOutcome::Done ? std::string() : report.problem);
    if (report.optionsChanged) {
        if (HWND host = FindWindowW(SipWindowClass, nullptr)) {
            if (HWND keyboard = GetWindow(host, GW_CHILD)) PostMessageW(keyboard, SettingsReloadMessage, 0, 0);
        }
    }
    Watch.storeStamp = StoreStamp();
    WatchPaths();
}

// The setting and the folder's presence, read again: a change of either syncs.
void CheckSetting() {
    std::u16string folder;
    if (!ReadSyncFolder(folder)) return;
    const bool there = FolderThere(folder);
    if (folder == Watch.folder && there == Watch.folderThere) return;
    const bool gone = folder == Watch.folder && !there;
    Watch.folder = folder;
    Watch.folderThere = there;
    if (gone) {
        Tell("the sync folder " + Utf16ToUtf8(folder) +
             " is not there (a disk not mounted?): nothing is synced until it is back");
    } else if (!folder.empty()) {
        Watch.lastProblem.clear();
        Watch.debounce->start();
    }
    WatchPaths();
}

}  // namespace

void StartSyncWatching() {
    QObject* application = QCoreApplication::instance();
    Watch.watcher = new QFileSystemWatcher(application);
    Watch.debounce = new QTimer(application);
    Watch.debounce->setSingleShot(true);
    Watch.debounce->setInterval(DebounceMilliseconds);
    QObject::connect(Watch.debounce, &QTimer::timeout, RunSync);
    const auto changed = [](const QString& path) {
        CheckSetting();
        // Readers of the store touch its files' attributes too: only a write counts.
        const QString folder = QString::fromStdString(Utf16ToUtf8(Watch.folder));
        const bool store = path != folder && !path.startsWith(folder + QLatin1Char('/'));
        if (store && StoreStamp() == Watch.storeStamp) return;
        if (!Watch.debounce->isActive()) Watch.waiting.start();
        if (Watch.waiting.elapsed() < LongestWaitMilliseconds) Watch.debounce->start();
    };
    QObject::connect(Watch.watcher, &QFileSystemWatcher::directoryChanged, changed);
    QObject::connect(Watch.watcher, &QFileSystemWatcher::fileChanged, changed);
    auto* poll = new QTimer(application);
    poll->setInterval(SettingCheckMilliseconds);
    QObject::connect(poll, &QTimer::timeout, [] {
        CheckSetting();
        if (Watch.retryIn > 0 && --Watch.retryIn == 0) Watch.debounce->start();
    });
    poll->start();
    CheckSetting();
}
