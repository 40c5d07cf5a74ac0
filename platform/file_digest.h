// What a file holds, told in a few bytes: their count and SHA-256, so that a
// file can be known for one whose bytes were seen before.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win_types.h"

struct FileContents {
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hexadecimal
};

// Reads the regular file at a device or Linux path (resolved as
// ResolveDevicePath does). False for a path that cannot be resolved or read,
// and for anything but a regular file: a folder, a symbolic link, a pipe or a
// device has no contents of its own to compare.
bool ReadFileContents(const WCHAR* path, FileContents& contents);

// Whether the regular file at `path` holds exactly the bytes told by `size`
// and `sha256`. A file of another size is never read.
bool FileHolds(const WCHAR* path, std::uint64_t size, const std::string& sha256);
