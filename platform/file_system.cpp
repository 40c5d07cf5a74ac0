#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device_paths.h"

namespace {

// Copies `from` to a new file `to` (never replacing one), then removes `from`
// once the copy is on the disk, so a power cut leaves at least one of them.
bool CopyThenRemove(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR) ok = false;
            if (w > 0) done += w;
        }
    }
    close(in);
    ok = fsync(out) == 0 && ok;
    ok = close(out) == 0 && ok;
    if (!ok) {
        unlink(to.c_str());
        return false;
    }
    return unlink(from.c_str()) == 0;
}

// The folder part of a path, with its slash ("" for a bare name), and the name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target, naming this process and a count of its
// own: ".NAME.PID-N.new". One left by a process that has ended is known by it.
std::string TemporaryName(const std::string& name, unsigned count) {
    return "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(count) + ".new";
}

// The process that wrote `entry` when it is a new file of a replacement of
// the target named `name`, else 0.
pid_t WriterOfTemporary(const std::string& entry, const std::string& name) {
    const std::string prefix = "." + name + ".";
    const std::string suffix = ".new";
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1))) return 0;
    const long long pid = std::stoll(middle.substr(0, dash));
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

// Removes the new files that replacements of `target` left when their
// processes were killed. One whose process still runs is being written now,
// and one of this process may be another replacement of its own: both stay.
void RemoveLeftTemporaries(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const pid_t writer = WriterOfTemporary(entry->d_name, name);
        if (writer == 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

// Creates the new file beside `target` under a name no other file has yet.
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& temporary) {
    static unsigned counter = 0;  // this process's names; only the calling thread uses it
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = FolderOf(target) + TemporaryName(NameOf(target), ++counter);
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

// Makes a rename in the folder of `path` last across a power cut.
void SyncFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int descriptor =
        open(folder.empty() ? "." : folder.size() == 1 ? "/" : folder.substr(0, folder.size() - 1).c_str(),
             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

// Where a write to `path` lands: an existing regular file by its real path
// (links and linked folders followed), anything else that exists as it is
// named (the system follows its links, /dev/stdout's to a pipe included),
// and for a link to a file not made yet, the place the link names.
bool FinalTarget(const std::string& path, std::string& target) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            target = path;
            return true;
        }
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) return false;
        target = real;
        std::free(real);
        return true;
    }
    if (errno != ENOENT) return false;
    target = path;
    for (int links = 0; links < 40; ++links) {
        if (lstat(target.c_str(), &info) != 0) return errno == ENOENT;
        if (!S_ISLNK(info.st_mode)) return true;
        char named[PATH_MAX];
        const ssize_t size = readlink(target.c_str(), named, sizeof named);
        if (size < 0) return false;
        if (static_cast<std::size_t>(size) == sizeof named) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string next(named, static_cast<std::size_t>(size));
        if (next.empty()) {
            errno = ENOENT;
            return false;
        }
        target = next.front() == '/' ? next : FolderOf(target) + next;
    }
    errno = ELOOP;
    return false;
}

// The device root's own databases, each with the files SQLite keeps beside it.
const char* const DeviceStores[] = {"registry.sqlite3", "objectstore.sqlite3", "inputpanel.sqlite3"};
const char* const StoreCompanions[] = {"", "-wal", "-shm", "-journal"};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether writing `target` would write one of the stores: the file is one of
// them (by device and inode, so hard links count), or it would be made under
// one of their names in the device root's own folder.
bool IsDeviceStore(const std::string& target) {
    const std::string root = DeviceRoot();
    struct stat file {}, folder {}, rootFolder {};
    const bool exists = stat(target.c_str(), &file) == 0;
    const std::string folderPath = FolderOf(target);
    const bool inRoot = stat(folderPath.empty() ? "." : folderPath.c_str(), &folder) == 0 &&
                        stat(root.c_str(), &rootFolder) == 0 && SameFile(folder, rootFolder);
    for (const char* store : DeviceStores) {
        for (const char* companion : StoreCompanions) {
            const std::string name = std::string(store) + companion;
            if (inRoot && NameOf(target) == name) return true;
            struct stat storeFile {};
            if (exists && stat((root + "/" + name).c_str(), &storeFile) == 0 && SameFile(file, storeFile))
                return true;
        }
    }
    return false;
}

// A file size limit makes the kernel send SIGXFSZ, which would end the process
// with the new file left behind; caught, the write fails with EFBIG instead
// and is reported as any failed write. Caught rather than ignored, so that
// programs started later get the default again; a disposition set by the
// program itself is kept.
void NoteFileSizeSignal(int) {}

void CatchFileSizeSignal() {
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction caught {};
    caught.sa_handler = NoteFileSizeSignal;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &caught, nullptr);
}

// The stream's writes, which keep the errno of the first one that failed:
// the C library's stream keeps only the fact that one did, and errno has
// often changed by the time the stream is flushed.
ssize_t WriteThrough(void* cookie, const char* bytes, std::size_t size) {
    ReplacementFile& file = *static_cast<ReplacementFile*>(cookie);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(file.descriptor, bytes + done, size - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            if (file.writeError == 0) file.writeError = wrote < 0 ? errno : EIO;
            break;
        }
    }
    return static_cast<ssize_t>(done);
}

int CloseThrough(void* cookie) {
    ReplacementFile& file = *static_cast<ReplacementFile*>(cookie);
    const int closed = close(file.descriptor);
    file.descriptor = -1;
    return closed;
}

bool OpenStream(ReplacementFile& file, int descriptor) {
    file.descriptor = descriptor;
    file.stream = fopencookie(&file, "w", cookie_io_functions_t{nullptr, WriteThrough, nullptr, CloseThrough});
    if (file.stream != nullptr) return true;
    const int reason = errno;
    close(descriptor);
    file.descriptor = -1;
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
    errno = reason;
    return false;
}

}  // namespace

bool BeginReplacingFile(const WCHAR* devicePath, ReplacementFile& file) {
    file = ReplacementFile();
    CatchFileSizeSignal();
    std::string path;
    if (!ResolveDevicePath(devicePath, path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (!FinalTarget(path, file.target)) return false;
    if (IsDeviceStore(file.target)) {
        errno = ETXTBSY;
        return false;
    }
    struct stat info {};
    const bool exists = stat(file.target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A pipe nobody reads fails at once (ENXIO) rather than waiting for a reader.
        const int descriptor = open(file.target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) return false;
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        return OpenStream(file, descriptor);
    }
    RemoveLeftTemporaries(file.target);
    // A new file gets the permissions a plain create would give; a replaced
    // one keeps its own.
    const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
    const int descriptor = CreateTemporaryBeside(file.target, mode, file.temporary);
    if (descriptor < 0) return false;
    if (exists) fchmod(descriptor, mode);
    return OpenStream(file, descriptor);
}

bool FinishReplacingFile(ReplacementFile& file) {
    if (file.stream == nullptr) return false;
    bool written = std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    int reason = file.writeError != 0 ? file.writeError : EIO;
    if (written && !file.temporary.empty() && fsync(file.descriptor) != 0) {
        written = false;
        reason = errno;
    }
    if (std::fclose(file.stream) != 0 && written) {
        written = false;
        reason = errno;
    }
    file.stream = nullptr;
    if (file.temporary.empty()) {
        errno = reason;
        return written;
    }
    if (written && rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        written = false;
        reason = errno;
    }
    if (!written) {
        unlink(file.temporary.c_str());
        errno = reason;
        return false;
    }
    SyncFolderOf(file.target);
    return true;
}

void AbandonReplacingFile(ReplacementFile& file) {
    if (file.stream == nullptr) return;
    std::fclose(file.stream);
    file.stream = nullptr;
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
}

bool ReplaceFileContents(const WCHAR* devicePath, const char* bytes, std::size_t size) {
    ReplacementFile file;
    if (!BeginReplacingFile(devicePath, file)) return false;
    std::fwrite(bytes, 1, size, file.stream);
    return FinishReplacingFile(file);
}

std::string FileErrorText(int error) {
    switch (error) {
        case ETXTBSY: return "it is one of the device's own stores";
        case EFBIG: return std::string(std::strerror(EFBIG)) + " (file size limit exceeded)";
        default: return std::strerror(error);
    }
}

BOOL CreateDirectoryW(const WCHAR* devicePath) {
    std::string path;
    if (!ResolveDevicePath(devicePath, path)) return FALSE;
    return mkdir(path.c_str(), 0755) == 0 ? TRUE : FALSE;
}

BOOL MoveFileW(const WCHAR* existingPath, const WCHAR* newPath) {
    std::string from, to;
    if (!ResolveDevicePath(existingPath, from) || !ResolveDevicePath(newPath, to)) return FALSE;
    struct stat info {};
    if (lstat(from.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return FALSE;
    // A hard link never replaces the destination; then the old name goes.
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0) return TRUE;
        unlink(to.c_str());
        return FALSE;
    }
    if (errno == EXDEV || errno == EPERM || errno == EMLINK) return CopyThenRemove(from, to) ? TRUE : FALSE;
    return FALSE;
}

BOOL DeleteFileW(const WCHAR* devicePath) {
    std::string path;
    if (!ResolveDevicePath(devicePath, path)) return FALSE;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return FALSE;
    return unlink(path.c_str()) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributesW(const WCHAR* devicePath) {
    std::string path;
    struct stat info {};
    if (!ResolveDevicePath(devicePath, path) || lstat(path.c_str(), &info) != 0) return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL RemoveDirectoryW(const WCHAR* devicePath) {
    std::string path;
    if (!ResolveDevicePath(devicePath, path)) return FALSE;
    return rmdir(path.c_str()) == 0 ? TRUE : FALSE;
}
