// File operations on device paths (resolved as ResolveDevicePath does).
#pragma once
#include "win_types.h"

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
