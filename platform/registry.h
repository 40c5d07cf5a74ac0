// The device registry (HKEY_CURRENT_USER only), kept in <device root>/registry.sqlite3.
//
// Calls follow the device's registry calls with their result codes. Key paths
// and value names compare case-insensitively (Unicode case folding) and keep the
// case they were first created with. Every call is one SQLite transaction (or
// part of the group RegBeginWrites opened) and caches nothing, so several
// processes may use the registry at once; writes wait for each other (BEGIN
// IMMEDIATE, a bounded wait) and none is lost. A registry that cannot be
// written (a full disk, a read-only device root) is still read; a value that
// is missing (ERROR_FILE_NOT_FOUND) is told from one the store cannot read
// (ERROR_ACCESS_DENIED).
#pragma once
#include <string>

#include "platform/win_types.h"

struct RegistryKey;                 // an open key: remembers its path, holds no data
using HKEY = RegistryKey*;

// The only root key. Passing it to RegCloseKey does nothing.
extern HKEY const HKEY_CURRENT_USER;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;     // key or value missing
constexpr LONG ERROR_ACCESS_DENIED = 5;      // the database cannot be opened, read or written
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;        // the caller's buffer is too small; nothing copied
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;     // the key was deleted after it was opened

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Longest key path or value name, in units, without terminator.
constexpr int RegistryMaxNameLength = 255;

// Create-or-open: creates the key and every missing parent. `subKey` is a path
// below `parent` with '\' separators. On success *result is a new handle that the
// caller closes with RegCloseKey; `disposition` (may be null) says whether it was made.
[[nodiscard]] LONG RegCreateKeyExW(HKEY parent, LPCWSTR subKey, HKEY* result, DWORD* disposition = nullptr);

// Open-only: ERROR_FILE_NOT_FOUND when the key does not exist.
[[nodiscard]] LONG RegOpenKeyExW(HKEY parent, LPCWSTR subKey, HKEY* result);

// Reads a value. `type` may be null. With `data` null, *size receives the byte
// size of the value. With `data` given, *size is the buffer's byte size: a value
// that does not fit gives ERROR_MORE_DATA, copies nothing and sets *size to the
// size needed; otherwise the bytes are copied and *size set to their count.
[[nodiscard]] LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* size);

// Writes a value of `size` bytes (REG_SZ: UTF-16 with its terminator; REG_DWORD: 4 bytes).
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD type, const BYTE* data, DWORD size);

LONG RegDeleteValueW(HKEY key, LPCWSTR name);

// Deletes `subKey` below `key` with its values and subkeys.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);

// Enumerates values in the order they were first created. `nameLength` is the
// name buffer's size in units on entry and the name's length on return; `data`
// and `type` may be null, `size` as for RegQueryValueExW.
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* type,
                   BYTE* data, DWORD* size);

LONG RegCloseKey(HKEY key);

// Makes the calls that follow, until the matching RegCommitWrites, one
// transaction: other processes see all their changes at the commit, and a
// failure or a kill midway leaves none. Pairs nest; only the outermost commit
// stores. ERROR_ACCESS_DENIED when the registry cannot be written now: then
// nothing was begun and RegCommitWrites is not called.
LONG RegBeginWrites();
// ERROR_SUCCESS when the group's changes are stored (for a nested pair: none
// has failed so far); else ERROR_ACCESS_DENIED and none of them is.
LONG RegCommitWrites();

// Why the registry could not be opened, read or written the last time it
// failed, for a message: "registry.sqlite3: " and the cause. Not a device call.
std::string RegistryProblem();
