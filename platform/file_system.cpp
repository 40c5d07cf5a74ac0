#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/device_paths.h"

namespace {

// Copies `from` to a new file `to` (never replacing one), then removes `from`.
bool CopyThenRemove(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    fstat(in, &info);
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
    ok = close(out) == 0 && ok;
    if (!ok) {
        unlink(to.c_str());
        return false;
    }
    return unlink(from.c_str()) == 0;
}

// A name for the new file beside `target` that no other file has yet: hidden,
// and naming this process, so that one left by a kill is recognisable.
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& temporary) {
    static unsigned counter = 0;  // this process's names; only the calling thread uses it
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".new";
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

// Makes a rename in the folder of `path` last across a power cut.
void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace

bool BeginReplacingFile(const WCHAR* devicePath, ReplacementFile& file) {
    file = ReplacementFile();
    if (!ResolveDevicePath(devicePath, file.target)) {
        errno = ENAMETOOLONG;
        return false;
    }
    struct stat info {};
    const bool exists = stat(file.target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        file.stream = std::fopen(file.target.c_str(), "w");
        return file.stream != nullptr;
    }
    // A new file gets the permissions a plain create would give; a replaced
    // one keeps its own.
    const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
    const int descriptor = CreateTemporaryBeside(file.target, mode, file.temporary);
    if (descriptor < 0) return false;
    if (exists) fchmod(descriptor, mode);
    file.stream = fdopen(descriptor, "w");
    if (file.stream == nullptr) {
        const int reason = errno;
        close(descriptor);
        unlink(file.temporary.c_str());
        errno = reason;
        return false;
    }
    return true;
}

bool FinishReplacingFile(ReplacementFile& file) {
    if (file.stream == nullptr) return false;
    bool written = std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    int reason = errno;
    if (written && !file.temporary.empty() && fsync(fileno(file.stream)) != 0) {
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
