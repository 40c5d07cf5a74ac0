#include "platform/file_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QByteArrayView>
#include <QCryptographicHash>

#include "platform/device_paths.h"

namespace {

// Opens a regular file for reading, never following a link or waiting on a
// pipe's writer; -1 for anything else.
int OpenRegularFile(const WCHAR* path, std::uint64_t& size) {
    std::string local;
    if (!ResolveDevicePath(path, local)) return -1;
    const int file = open(local.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (file >= 0 && (fstat(file, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(file);
        return -1;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

bool Digest(int file, std::string& sha256) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char block[1 << 16];
    for (ssize_t got; (got = read(file, block, sizeof block)) != 0;) {
        if (got < 0 && errno != EINTR) return false;
        if (got > 0) hash.addData(QByteArrayView(block, got));
    }
    sha256 = hash.result().toHex().toStdString();
    return true;
}

}  // namespace

bool ReadFileContents(const WCHAR* path, FileContents& contents) {
    const int file = OpenRegularFile(path, contents.size);
    if (file < 0) return false;
    const bool read = Digest(file, contents.sha256);
    close(file);
    return read;
}

bool FileHolds(const WCHAR* path, std::uint64_t size, const std::string& sha256) {
    std::uint64_t actual = 0;
    const int file = OpenRegularFile(path, actual);
    if (file < 0) return false;
    std::string digest;
    const bool holds = actual == size && Digest(file, digest) && digest == sha256;
    close(file);
    return holds;
}
