#include "file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "device_paths.h"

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

}  // namespace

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
