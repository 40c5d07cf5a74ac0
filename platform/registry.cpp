#include "platform/registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/sqlite_database.h"
#include "platform/text.h"

struct RegistryKey {
    sqlite3_int64 id;  // row of the key; 0 is HKEY_CURRENT_USER itself
};

namespace {

// The predefined HKEY_CURRENT_USER handle: a constant record that every thread
// may read; it is never closed.
RegistryKey CurrentUserKey{0};

// Layout 1; a file of layout 0 (the first releases wrote no version) has the
// same tables without the shell's keys.
const char* const RegistrySchema =
    "CREATE TABLE IF NOT EXISTS registry_keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"          // as first created
    " folded TEXT NOT NULL,"        // case-folded, for lookups
    " UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS registry_values("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, folded));";

// The device's shell keeps its input-panel settings (the default input
// method) under ControlPanel\Sip, which a device's registry holds from the
// start. Made once, by the step to layout 1, so that a key deleted later
// stays deleted.
bool AddShellKeys(sqlite3* db) {
    return ExecuteSql(db,
        "INSERT INTO registry_keys(parent, name, folded)"
        " SELECT 0, 'ControlPanel', 'controlpanel'"
        " WHERE NOT EXISTS (SELECT 1 FROM registry_keys WHERE parent = 0 AND folded = 'controlpanel');"
        "INSERT INTO registry_keys(parent, name, folded)"
        " SELECT id, 'Sip', 'sip' FROM registry_keys AS panel WHERE parent = 0 AND folded = 'controlpanel'"
        " AND NOT EXISTS (SELECT 1 FROM registry_keys WHERE parent = panel.id AND folded = 'sip');");
}

const LayoutMigration RegistryMigrations[] = {{0, 1, AddShellKeys}};

// Layout 0 is read as it is: only the shell's keys are missing from it.
const StoreLayout RegistryLayout = {1, RegistrySchema, 0, 0, nullptr, RegistryMigrations, 1, nullptr, nullptr};

const char* const RegistryFileName = "registry.sqlite3";

sqlite3* Registry() { return DeviceDatabase(RegistryFileName, &RegistryLayout); }

std::string FoldedUtf8(const std::u16string& name) { return Utf16ToUtf8(FoldCase(name)); }

// Splits a key path at backslashes, dropping empty components. False when a
// component is longer than a name may be.
bool SplitKeyPath(LPCWSTR path, std::vector<std::u16string>& components) {
    std::u16string current;
    for (const WCHAR* p = path; p && *p; ++p) {
        if (*p == u'\\') {
            if (!current.empty()) components.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) components.push_back(current);
    for (const auto& c : components) {
        if (c.size() > RegistryMaxNameLength) return false;
    }
    return true;
}

bool ValidName(LPCWSTR name) {
    int length = 0;
    while (name && name[length]) {
        if (++length > RegistryMaxNameLength) return false;
    }
    return true;
}

std::u16string NameOf(LPCWSTR name) { return name ? std::u16string(name) : std::u16string(); }

// ERROR_SUCCESS when the key row exists (the root always does), else
// ERROR_KEY_DELETED, or ERROR_ACCESS_DENIED when the store cannot tell.
LONG KeyState(sqlite3* db, sqlite3_int64 id) {
    if (id == 0) return ERROR_SUCCESS;
    sqlite3_stmt* s = CachedStatement(db, "SELECT 1 FROM registry_keys WHERE id = ?1");
    if (!s) return ERROR_ACCESS_DENIED;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, id);
    const int step = StepStatement(s);
    return step == SQLITE_ROW ? ERROR_SUCCESS : step == SQLITE_DONE ? ERROR_KEY_DELETED : ERROR_ACCESS_DENIED;
}

constexpr sqlite3_int64 NoKey = -1;
constexpr sqlite3_int64 UnreadableKey = -2;

// The child of `parent` named `name` ignoring case, NoKey, or UnreadableKey
// when the store cannot tell.
sqlite3_int64 FindChild(sqlite3* db, sqlite3_int64 parent, const std::u16string& name) {
    sqlite3_stmt* s = CachedStatement(db, "SELECT id FROM registry_keys WHERE parent = ?1 AND folded = ?2");
    if (!s) return UnreadableKey;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, parent);
    std::string folded = FoldedUtf8(name);
    sqlite3_bind_text(s, 2, folded.c_str(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
    const int step = StepStatement(s);
    return step == SQLITE_ROW ? sqlite3_column_int64(s, 0) : step == SQLITE_DONE ? NoKey : UnreadableKey;
}

sqlite3_int64 AddChild(sqlite3* db, sqlite3_int64 parent, const std::u16string& name) {
    sqlite3_stmt* s = CachedStatement(db, "INSERT INTO registry_keys(parent, name, folded) VALUES(?1, ?2, ?3)");
    if (!s) return -1;
    StatementReset reset{s};
    std::string utf8 = Utf16ToUtf8(name);
    std::string folded = FoldedUtf8(name);
    sqlite3_bind_int64(s, 1, parent);
    sqlite3_bind_text(s, 2, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, folded.c_str(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
    return StepStatement(s) == SQLITE_DONE ? sqlite3_last_insert_rowid(db) : -1;
}

// Walks `components` below `start`; returns the last key found and how many
// components were matched, or UnreadableKey when the store cannot tell.
sqlite3_int64 WalkPath(sqlite3* db, sqlite3_int64 start, const std::vector<std::u16string>& components,
                       size_t& matched) {
    sqlite3_int64 id = start;
    for (matched = 0; matched < components.size(); ++matched) {
        sqlite3_int64 child = FindChild(db, id, components[matched]);
        if (child == UnreadableKey) return UnreadableKey;
        if (child == NoKey) break;
        id = child;
    }
    return id;
}

LONG NewHandle(sqlite3_int64 id, HKEY* result) {
    *result = new RegistryKey{id};
    return ERROR_SUCCESS;
}

void BindName(sqlite3_stmt* s, int index, const std::string& utf8) {
    sqlite3_bind_text(s, index, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Copies a stored value out under the byte-size rule.
LONG CopyValue(sqlite3_stmt* s, int typeColumn, int dataColumn, DWORD* type, BYTE* data, DWORD* size) {
    DWORD stored = static_cast<DWORD>(sqlite3_column_bytes(s, dataColumn));
    if (type) *type = static_cast<DWORD>(sqlite3_column_int64(s, typeColumn));
    if (!data) {
        if (size) *size = stored;
        return ERROR_SUCCESS;
    }
    if (*size < stored) {
        *size = stored;
        return ERROR_MORE_DATA;
    }
    if (stored) std::memcpy(data, sqlite3_column_blob(s, dataColumn), stored);
    *size = stored;
    return ERROR_SUCCESS;
}

}  // namespace

HKEY const HKEY_CURRENT_USER = &CurrentUserKey;

LONG RegCreateKeyExW(HKEY parent, LPCWSTR subKey, HKEY* result, DWORD* disposition) {
    std::vector<std::u16string> components;
    if (!parent || !result) return ERROR_INVALID_HANDLE;
    if (!SplitKeyPath(subKey, components)) return ERROR_INVALID_PARAMETER;
    sqlite3* db = Registry();
    if (!db) return ERROR_ACCESS_DENIED;
    size_t matched = 0;
    sqlite3_int64 id;
    {
        ReadTransaction read(db);
        if (LONG state = KeyState(db, parent->id)) return state;
        id = WalkPath(db, parent->id, components, matched);
    }
    if (id == UnreadableKey) return ERROR_ACCESS_DENIED;
    if (matched == components.size()) {
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        return NewHandle(id, result);
    }
    WriteTransaction write(db);
    if (!write.Started()) return ERROR_ACCESS_DENIED;
    if (LONG state = KeyState(db, parent->id)) return state;
    // Walk again: another process may have made part of the path meanwhile.
    id = WalkPath(db, parent->id, components, matched);
    if (id == UnreadableKey) return ERROR_ACCESS_DENIED;
    for (size_t i = matched; i < components.size(); ++i) {
        id = AddChild(db, id, components[i]);
        if (id < 0) return ERROR_ACCESS_DENIED;
    }
    if (!write.Commit()) return ERROR_ACCESS_DENIED;
    if (disposition) *disposition = matched == components.size() ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return NewHandle(id, result);
}

LONG RegOpenKeyExW(HKEY parent, LPCWSTR subKey, HKEY* result) {
    std::vector<std::u16string> components;
    if (!parent || !result) return ERROR_INVALID_HANDLE;
    if (!SplitKeyPath(subKey, components)) return ERROR_INVALID_PARAMETER;
    sqlite3* db = Registry();
    if (!db) return ERROR_ACCESS_DENIED;
    ReadTransaction read(db);
    if (LONG state = KeyState(db, parent->id)) return state;
    size_t matched = 0;
    sqlite3_int64 id = WalkPath(db, parent->id, components, matched);
    if (id == UnreadableKey) return ERROR_ACCESS_DENIED;
    if (matched != components.size()) return ERROR_FILE_NOT_FOUND;
    return NewHandle(id, result);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* size) {
    if (!key) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    if (!ValidName(name)) return ERROR_FILE_NOT_FOUND;
    sqlite3* db = Registry();
    if (!db) return ERROR_ACCESS_DENIED;
    ReadTransaction read(db);
    if (LONG state = KeyState(db, key->id)) return state;
    sqlite3_stmt* s = CachedStatement(db, "SELECT type, data FROM registry_values WHERE key = ?1 AND folded = ?2");
    if (!s) return ERROR_ACCESS_DENIED;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, key->id);
    BindName(s, 2, FoldedUtf8(NameOf(name)));
    const int step = StepStatement(s);
    if (step != SQLITE_ROW) return step == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    return CopyValue(s, 0, 1, type, data, size);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
    if (!key) return ERROR_INVALID_HANDLE;
    if (!ValidName(name) || (size && !data)) return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER;
    sqlite3* db = Registry();
    if (!db) return ERROR_ACCESS_DENIED;
    WriteTransaction write(db);
    if (!write.Started()) return ERROR_ACCESS_DENIED;
    if (LONG state = KeyState(db, key->id)) return state;
    sqlite3_stmt* s = CachedStatement(db,
        "INSERT INTO registry_values(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!s) return ERROR_ACCESS_DENIED;
    {
        StatementReset reset{s};
        std::u16string wide = NameOf(name);
        sqlite3_bind_int64(s, 1, key->id);
        BindName(s, 2, Utf16ToUtf8(wide));
        BindName(s, 3, FoldedUtf8(wide));
        sqlite3_bind_int64(s, 4, type);
        sqlite3_bind_blob(s, 5, size ? data : reinterpret_cast<const BYTE*>(""), static_cast<int>(size),
                          SQLITE_TRANSIENT);
        if (StepStatement(s) != SQLITE_DONE) return ERROR_ACCESS_DENIED;
    }
    return write.Commit() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
    if (!key) return ERROR_INVALID_HANDLE;
    if (!ValidName(name)) return ERROR_FILE_NOT_FOUND;
    sqlite3* db = Registry();
    if (!db) return ERROR_ACCESS_DENIED;
    WriteTransaction write(db);
    if (!write.Started()) return ERROR_ACCESS_DENIED;
    if (LONG state = KeyState(db, key->id)) return state;
    sqlite3_stmt* s = CachedStatement(db, "DELETE FROM registry_values WHERE key = ?1 AND folded = ?2");
    if (!s) return ERROR_ACCESS_DENIED;
    {
        StatementReset reset{s};
        sqlite3_bind_int64(s, 1, key->id);
        BindName(s, 2, FoldedUtf8(NameOf(name)));
        if (StepStatement(s) != SQLITE_DONE) return ERROR_ACCESS_DENIED;
        if (sqlite3_changes(db) == 0) return ERROR_FILE_NOT_FOUND;
    }
    return write.Commit() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    std::vector<std::u16string> components;
    if (!key) return ERROR_INVALID_HANDLE;
    if (!SplitKeyPath(subKey, components) || components.empty()) return ERROR_INVALID_PARAMETER;
    sqlite3* db = Registry();
    if (!db) return ERROR_ACCESS_DENIED;
    WriteTransaction write(db);
    if (!write.Started()) return ERROR_ACCESS_DENIED;
    size_t matched = 0;
    sqlite3_int64 id = WalkPath(db, key->id, components, matched);
    if (id == UnreadableKey) return ERROR_ACCESS_DENIED;
    if (matched != components.size()) return ERROR_FILE_NOT_FOUND;
    // The key, every key below it, and all their values.
    sqlite3_stmt* s = CachedStatement(db,
        "WITH RECURSIVE doomed(id) AS (SELECT ?1 UNION ALL"
        " SELECT k.id FROM registry_keys k JOIN doomed d ON k.parent = d.id)"
        " DELETE FROM registry_values WHERE key IN doomed");
    sqlite3_stmt* k = CachedStatement(db,
        "WITH RECURSIVE doomed(id) AS (SELECT ?1 UNION ALL"
        " SELECT k.id FROM registry_keys k JOIN doomed d ON k.parent = d.id)"
        " DELETE FROM registry_keys WHERE id IN doomed");
    if (!s || !k) return ERROR_ACCESS_DENIED;
    for (sqlite3_stmt* statement : {s, k}) {
        StatementReset reset{statement};
        sqlite3_bind_int64(statement, 1, id);
        if (StepStatement(statement) != SQLITE_DONE) return ERROR_ACCESS_DENIED;
    }
    return write.Commit() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* type, BYTE* data, DWORD* size) {
    if (!key) return ERROR_INVALID_HANDLE;
    if (!name || !nameLength || (data && !size)) return ERROR_INVALID_PARAMETER;
    sqlite3* db = Registry();
    if (!db) return ERROR_ACCESS_DENIED;
    ReadTransaction read(db);
    if (LONG state = KeyState(db, key->id)) return state;
    sqlite3_stmt* s = CachedStatement(db,
        "SELECT name, type, data FROM registry_values WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
    if (!s) return ERROR_ACCESS_DENIED;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, key->id);
    sqlite3_bind_int64(s, 2, index);
    const int step = StepStatement(s);
    if (step != SQLITE_ROW) return step == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : ERROR_ACCESS_DENIED;
    std::u16string stored = Utf8ToUtf16(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    if (stored.size() + 1 > *nameLength) {
        *nameLength = static_cast<DWORD>(stored.size() + 1);
        return ERROR_MORE_DATA;
    }
    LONG result = CopyValue(s, 1, 2, type, data, size);
    if (result != ERROR_SUCCESS) return result;
    std::memcpy(name, stored.data(), stored.size() * sizeof(WCHAR));
    name[stored.size()] = 0;
    *nameLength = static_cast<DWORD>(stored.size());
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (!key) return ERROR_INVALID_HANDLE;
    if (key != HKEY_CURRENT_USER) delete key;
    return ERROR_SUCCESS;
}

LONG RegBeginWrites() {
    sqlite3* db = Registry();
    return db && BeginWrites(db) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegCommitWrites() {
    sqlite3* db = Registry();
    return db && CommitWrites(db) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::string RegistryProblem() { return DatabaseProblem(RegistryFileName); }
