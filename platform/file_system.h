// File operations on device paths (resolved as ResolveDevicePath does).
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/win_types.h"

// Makes one folder; FALSE when it exists already or cannot be made.
BOOL CreateDirectoryW(const WCHAR* devicePath);

// Moves a file; FALSE, leaving both places as they were, when the destination
// exists or the source cannot be moved.
BOOL MoveFileW(const WCHAR* existingPath, const WCHAR* newPath);

BOOL DeleteFileW(const WCHAR* devicePath);

// What is at a path: FILE_ATTRIBUTE_DIRECTORY for a folder,
// FILE_ATTRIBUTE_NORMAL for anything else, INVALID_FILE_ATTRIBUTES for nothing
// (or a path that cannot be resolved).
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
DWORD GetFileAttributesW(const WCHAR* devicePath);

// Removes an empty folder; FALSE when it still holds anything.
BOOL RemoveDirectoryW(const WCHAR* devicePath);

// A file written in place of another: the text goes to a new file in the
// target's folder, which takes the target's name only once it is whole and on
// the disk, so that a full disk, a kill or a crash never leaves the old file
// cut short. A symbolic link is followed: the file it names is replaced, in
// that file's folder, and the link stays. A target that is no regular file
// (a terminal, a pipe, /dev/full) has nothing to keep and is written directly.
struct ReplacementFile {
    std::FILE* stream = nullptr;  // where the caller writes, with the C library's calls
    std::string target;           // the Linux path of the file to replace, links followed
    std::string temporary;        // the new file beside it; empty when writing directly
    int descriptor = -1;          // the file under the stream
    int writeError = 0;           // errno of the first write that failed, 0 while none has
};

// Opens `devicePath` (resolved as ResolveDevicePath does) for replacing. The
// ReplacementFile must stay where it is until it is finished or abandoned:
// the stream writes through it. New files that earlier replacements of the
// same target left behind, whose processes have ended, are removed first.
// False, with errno telling why, when the path cannot be resolved, names a
// folder, names one of the device root's own stores (ETXTBSY, by the file
// itself, whatever name or link leads to it), or its folder cannot take a new
// file; nothing is changed then.
bool BeginReplacingFile(const WCHAR* devicePath, ReplacementFile& file);

// Flushes what was written to the disk and puts it in the target's place.
// False, with errno telling why, when any write failed (EFBIG past the
// process's file size limit, which does not end the process here): the new
// file is then removed and the target is as it was. Closes the stream either way.
bool FinishReplacingFile(ReplacementFile& file);

// Gives up: closes the stream and removes the new file; the target is as it was.
void AbandonReplacingFile(ReplacementFile& file);

// Replaces the file at `devicePath` by `size` bytes, as the calls above do.
bool ReplaceFileContents(const WCHAR* devicePath, const char* bytes, std::size_t size);

// Why a file could not be written, for a message: the system's words for
// `error`, with the cause named where they hide it.
std::string FileErrorText(int error);
