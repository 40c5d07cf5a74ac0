// File operations on device paths (resolved as ResolveDevicePath does).
#pragma once
#include "platform/win_types.h"

// Makes one folder; FALSE when it exists already or cannot be made.
BOOL CreateDirectoryW(const WCHAR* devicePath);

// Moves a file; FALSE, leaving both places as they were, when the destination
// exists or the source cannot be moved.
BOOL MoveFileW(const WCHAR* existingPath, const WCHAR* newPath);

BOOL DeleteFileW(const WCHAR* devicePath);

// Removes an empty folder; FALSE when it still holds anything.
BOOL RemoveDirectoryW(const WCHAR* devicePath);
