#include "platform/object_store.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/sqlite_database.h"
#include "platform/text.h"

namespace {

// An open handle: which database, and where it stands. The position is the
// current record's sort key and identifier rather than an index, so that
// changes made by others before it do not move it.
struct DatabaseHandle {
    CEOID database;
    CEPROPID sortProperty;
    bool caseInsensitive;
    CEOID record = 0;     // 0: no current record
    std::string sortKey;  // the current record's key
};

// The calling thread's last error, as the device keeps one per thread.
thread_local DWORD LastError = 0;

// Records are ordered by (sort_key, oid): the key is the sort value as
// big-endian UTF-16 (lower-cased for a case-insensitive order), so byte order
// is code-unit order and every value sharing a prefix sorts together; oid
// grows with every new record and is never reused, which keeps equal keys in
// creation order.
const char* const ObjectStoreSchema =
    "CREATE TABLE IF NOT EXISTS databases("
    " oid INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL UNIQUE,"  // case-folded name, for lookups
    " type INTEGER NOT NULL,"
    " sort_property INTEGER NOT NULL,"
    " sort_flags INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS records("
    " oid INTEGER PRIMARY KEY AUTOINCREMENT,"
    " db INTEGER NOT NULL,"
    " sort_key BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS records_order ON records(db, sort_key, oid);"
    "CREATE TABLE IF NOT EXISTS properties("
    " record INTEGER NOT NULL,"
    " propid INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"  // order of first writing
    " value BLOB NOT NULL,"        // UTF-16 units without terminator
    " PRIMARY KEY(record, propid)) WITHOUT ROWID;";

sqlite3* ObjectStore() { return DeviceDatabase("objectstore.sqlite3", ObjectStoreSchema); }

// Sets the thread's last error and returns `result`.
template <typename T>
T FailWith(DWORD error, T result) {
    LastError = error;
    return result;
}

DWORD ErrorOfSqlite(int code) {
    switch (code & 0xFF) {
        case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_FULL: return ERROR_DISK_FULL;
        default: return ERROR_ACCESS_DENIED;
    }
}

DWORD ErrorOfDatabase(sqlite3* db) { return ErrorOfSqlite(LastDatabaseError(db)); }

int Length(const WCHAR* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

std::string SortKey(const WCHAR* value, bool caseInsensitive) {
    std::string key;
    for (const WCHAR* p = value; *p; ++p) {
        WCHAR unit = caseInsensitive ? ToLowerUnit(*p) : *p;
        key += static_cast<char>(unit >> 8);
        key += static_cast<char>(unit & 0xFF);
    }
    return key;
}

// Binds bytes as a blob; an empty one stays a blob rather than becoming NULL.
void BindBytes(sqlite3_stmt* s, int column, const void* bytes, size_t size) {
    static const char none = 0;
    sqlite3_bind_blob(s, column, size ? bytes : &none, static_cast<int>(size), SQLITE_TRANSIENT);
}

std::string ColumnBytes(sqlite3_stmt* s, int column) {
    const void* bytes = sqlite3_column_blob(s, column);
    int size = sqlite3_column_bytes(s, column);
    return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
}

bool ValidSortOrder(const SORTORDERSPEC& order) {
    return TypeOfProperty(order.propid) == CEVT_LPWSTR && (order.dwFlags & ~CEDB_SORT_CASEINSENSITIVE) == 0;
}

DatabaseHandle* HandleOf(HANDLE handle) {
    return handle && handle != INVALID_HANDLE_VALUE ? static_cast<DatabaseHandle*>(handle) : nullptr;
}

// Makes the record found by a seek statement (columns oid, sort_key) current.
CEOID LandOn(DatabaseHandle& h, sqlite3_stmt* s) {
    int step = StepStatement(s);
    if (step != SQLITE_ROW) {
        h.record = 0;
        return FailWith<CEOID>(step == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorOfSqlite(step), 0);
    }
    h.record = static_cast<CEOID>(sqlite3_column_int64(s, 0));
    h.sortKey = ColumnBytes(s, 1);
    return h.record;
}

CEOID SeekFromBeginning(sqlite3* db, DatabaseHandle& h, std::uintptr_t skip) {
    sqlite3_stmt* s = CachedStatement(db,
        "SELECT oid, sort_key FROM records WHERE db = ?1 ORDER BY sort_key, oid LIMIT 1 OFFSET ?2");
    if (!s) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h.database);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(skip));
    return LandOn(h, s);
}

CEOID SeekForward(sqlite3* db, DatabaseHandle& h, std::uintptr_t count) {
    if (h.record == 0) return FailWith<CEOID>(ERROR_FILE_NOT_FOUND, 0);
    sqlite3_stmt* s = CachedStatement(db,
        "SELECT oid, sort_key FROM records WHERE db = ?1 AND (sort_key, oid) > (?2, ?3)"
        " ORDER BY sort_key, oid LIMIT 1 OFFSET ?4");
    if (!s) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h.database);
    BindBytes(s, 2, h.sortKey.data(), h.sortKey.size());
    sqlite3_bind_int64(s, 3, h.record);
    sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(count - 1));
    return LandOn(h, s);
}

CEOID SeekRecord(sqlite3* db, DatabaseHandle& h, CEOID record) {
    sqlite3_stmt* s = CachedStatement(db, "SELECT oid, sort_key FROM records WHERE db = ?1 AND oid = ?2");
    if (!s) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h.database);
    sqlite3_bind_int64(s, 2, record);
    return LandOn(h, s);
}

CEOID SeekValue(sqlite3* db, DatabaseHandle& h, const CEPROPVAL* value) {
    if (!value || value->propid != h.sortProperty || !value->val.lpwstr) {
        h.record = 0;
        return FailWith<CEOID>(ERROR_INVALID_PARAMETER, 0);
    }
    sqlite3_stmt* s = CachedStatement(db,
        "SELECT oid, sort_key FROM records WHERE db = ?1 AND sort_key >= ?2 ORDER BY sort_key, oid LIMIT 1");
    if (!s) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h.database);
    std::string key = SortKey(value->val.lpwstr, h.caseInsensitive);
    BindBytes(s, 2, key.data(), key.size());
    return LandOn(h, s);
}

// The number of records before the current one.
bool IndexOfCurrent(sqlite3* db, const DatabaseHandle& h, DWORD& index) {
    sqlite3_stmt* s = CachedStatement(db,
        "SELECT count(*) FROM records WHERE db = ?1 AND (sort_key, oid) < (?2, ?3)");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h.database);
    BindBytes(s, 2, h.sortKey.data(), h.sortKey.size());
    sqlite3_bind_int64(s, 3, h.record);
    if (StepStatement(s) != SQLITE_ROW) return false;
    index = static_cast<DWORD>(sqlite3_column_int64(s, 0));
    return true;
}

struct StoredProperty {
    CEPROPID id;
    std::u16string value;
    bool found;
};

// Reads the current record's properties. A record always has at least one
// (every write gives it one), so finding none means it is gone.
bool ReadProperties(sqlite3* db, const DatabaseHandle& h, std::vector<StoredProperty>& properties) {
    sqlite3_stmt* s = CachedStatement(db, "SELECT propid, value FROM properties WHERE record = ?1 ORDER BY position");
    if (!s) return FailWith(ErrorOfDatabase(db), false);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h.record);
    int step;
    while ((step = StepStatement(s)) == SQLITE_ROW) {
        std::string bytes = ColumnBytes(s, 1);
        std::u16string value(bytes.size() / sizeof(WCHAR), u'\0');
        std::memcpy(value.data(), bytes.data(), value.size() * sizeof(WCHAR));
        properties.push_back({static_cast<CEPROPID>(sqlite3_column_int64(s, 0)), value, true});
    }
    if (step != SQLITE_DONE) return FailWith(ErrorOfSqlite(step), false);
    if (properties.empty()) return FailWith(ERROR_FILE_NOT_FOUND, false);
    return true;
}

// Keeps the properties asked for, in the order asked, flagging the missing ones.
std::vector<StoredProperty> ChooseProperties(const std::vector<StoredProperty>& all, WORD count,
                                             const CEPROPID* ids) {
    std::vector<StoredProperty> chosen;
    for (WORD i = 0; i < count; ++i) {
        StoredProperty wanted{ids[i], std::u16string(), false};
        for (const StoredProperty& p : all) {
            if (p.id == ids[i]) wanted = p;
        }
        chosen.push_back(wanted);
    }
    return chosen;
}

// Lays the properties out as the device does: the CEPROPVAL array, then the strings.
CEOID CopyToBlock(const std::vector<StoredProperty>& properties, CEOID record, DWORD flags, WORD* propCount,
                  BYTE** buffer, DWORD* size) {
    size_t header = properties.size() * sizeof(CEPROPVAL);
    size_t needed = header;
    for (const StoredProperty& p : properties) {
        if (p.found) needed += (p.value.size() + 1) * sizeof(WCHAR);
    }
    if (needed > 0xFFFFFFFFu) return FailWith<CEOID>(ERROR_NOT_ENOUGH_MEMORY, 0);
    if (flags & CEDB_ALLOWREALLOC) {
        if (!*buffer || *size < needed) {
            void* grown = std::realloc(*buffer, needed ? needed : 1);
            if (!grown) return FailWith<CEOID>(ERROR_NOT_ENOUGH_MEMORY, 0);
            *buffer = static_cast<BYTE*>(grown);
            *size = static_cast<DWORD>(needed);
        }
    } else if (!*buffer || *size < needed) {
        *size = static_cast<DWORD>(needed);
        return FailWith<CEOID>(ERROR_INSUFFICIENT_BUFFER, 0);
    }
    auto* values = reinterpret_cast<CEPROPVAL*>(*buffer);
    auto* text = reinterpret_cast<WCHAR*>(*buffer + header);
    for (size_t i = 0; i < properties.size(); ++i) {
        const StoredProperty& p = properties[i];
        values[i].propid = p.id;
        values[i].wLenData = 0;
        values[i].wFlags = p.found ? 0 : CEDB_PROPNOTFOUND;
        values[i].val.lpwstr = nullptr;
        if (!p.found) continue;
        std::memcpy(text, p.value.data(), p.value.size() * sizeof(WCHAR));
        text[p.value.size()] = 0;
        values[i].val.lpwstr = text;
        text += p.value.size() + 1;
    }
    *propCount = static_cast<WORD>(properties.size());
    return record;
}

// 0 when the record is in the database; else the error to fail with: a
// missing record is an invalid parameter, a failed look-up its own reason.
DWORD ErrorOfMissingRecord(sqlite3* db, CEOID database, CEOID record) {
    sqlite3_stmt* s = CachedStatement(db, "SELECT 1 FROM records WHERE oid = ?1 AND db = ?2");
    if (!s) return ErrorOfDatabase(db);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, record);
    sqlite3_bind_int64(s, 2, database);
    int step = StepStatement(s);
    if (step == SQLITE_ROW) return 0;
    return step == SQLITE_DONE ? ERROR_INVALID_PARAMETER : ErrorOfSqlite(step);
}

bool InsertRecord(sqlite3* db, CEOID database, const std::string& sortKey, CEOID& record) {
    sqlite3_stmt* s = CachedStatement(db, "INSERT INTO records(db, sort_key) VALUES(?1, ?2)");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, database);
    BindBytes(s, 2, sortKey.data(), sortKey.size());
    if (StepStatement(s) != SQLITE_DONE) return false;
    record = static_cast<CEOID>(sqlite3_last_insert_rowid(db));
    return true;
}

bool WriteProperty(sqlite3* db, CEOID record, const CEPROPVAL& value) {
    sqlite3_stmt* s = CachedStatement(db,
        "INSERT INTO properties(record, propid, position, value) VALUES(?1, ?2,"
        " (SELECT coalesce(max(position), 0) + 1 FROM properties WHERE record = ?1), ?3)"
        " ON CONFLICT(record, propid) DO UPDATE SET value = excluded.value");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, record);
    sqlite3_bind_int64(s, 2, value.propid);
    BindBytes(s, 3, value.val.lpwstr, Length(value.val.lpwstr) * sizeof(WCHAR));
    return StepStatement(s) == SQLITE_DONE;
}

bool WriteSortKey(sqlite3* db, CEOID record, const std::string& key) {
    sqlite3_stmt* s = CachedStatement(db, "UPDATE records SET sort_key = ?2 WHERE oid = ?1");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, record);
    BindBytes(s, 2, key.data(), key.size());
    return StepStatement(s) == SQLITE_DONE;
}

bool RunForRecord(sqlite3* db, const char* sql, CEOID record) {
    sqlite3_stmt* s = CachedStatement(db, sql);
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, record);
    return StepStatement(s) == SQLITE_DONE;
}

}  // namespace

DWORD GetLastError() { return LastError; }

void SetLastError(DWORD error) { LastError = error; }

CEOID CeCreateDatabase(LPCWSTR name, DWORD type, WORD sortOrderCount, const SORTORDERSPEC* sortOrders) {
    if (!name || !*name || Length(name) >= CEDB_MAXDBASENAMELEN || sortOrderCount != 1 || !sortOrders ||
        !ValidSortOrder(sortOrders[0])) {
        return FailWith<CEOID>(ERROR_INVALID_PARAMETER, 0);
    }
    sqlite3* db = ObjectStore();
    WriteTransaction transaction(db);
    if (!transaction.Started()) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    sqlite3_stmt* s = CachedStatement(db,
        "INSERT INTO databases(name, folded, type, sort_property, sort_flags) VALUES(?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(folded) DO NOTHING");
    if (!s) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    StatementReset reset{s};
    std::string utf8 = Utf16ToUtf8(name);
    std::string folded = Utf16ToUtf8(FoldCase(name));
    sqlite3_bind_text(s, 1, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, folded.c_str(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 3, type);
    sqlite3_bind_int64(s, 4, sortOrders[0].propid);
    sqlite3_bind_int64(s, 5, sortOrders[0].dwFlags);
    int step = StepStatement(s);
    if (step != SQLITE_DONE) return FailWith<CEOID>(ErrorOfSqlite(step), 0);
    if (sqlite3_changes(db) == 0) return FailWith<CEOID>(ERROR_DUP_NAME, 0);
    CEOID oid = static_cast<CEOID>(sqlite3_last_insert_rowid(db));
    if (!transaction.Commit()) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    return oid;
}

HANDLE CeOpenDatabase(CEOID* oid, LPCWSTR name, CEPROPID sortProperty, DWORD flags, void* notifyWindow) {
    if (!oid || (*oid == 0 && (!name || !*name)) || flags != 0 || notifyWindow) {
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    sqlite3* db = ObjectStore();
    if (!db) return FailWith(ErrorOfDatabase(db), INVALID_HANDLE_VALUE);
    sqlite3_stmt* s = *oid ? CachedStatement(db, "SELECT oid, sort_property, sort_flags FROM databases WHERE oid = ?1")
                           : CachedStatement(db, "SELECT oid, sort_property, sort_flags FROM databases WHERE folded = ?1");
    if (!s) return FailWith(ErrorOfDatabase(db), INVALID_HANDLE_VALUE);
    StatementReset reset{s};
    std::string folded;
    if (*oid) {
        sqlite3_bind_int64(s, 1, *oid);
    } else {
        folded = Utf16ToUtf8(FoldCase(name));
        sqlite3_bind_text(s, 1, folded.c_str(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
    }
    int step = StepStatement(s);
    if (step == SQLITE_DONE) return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (step != SQLITE_ROW) return FailWith(ErrorOfSqlite(step), INVALID_HANDLE_VALUE);
    if (static_cast<CEPROPID>(sqlite3_column_int64(s, 1)) != sortProperty) {
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    auto* handle = new (std::nothrow) DatabaseHandle;
    if (!handle) return FailWith(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
    handle->database = static_cast<CEOID>(sqlite3_column_int64(s, 0));
    handle->sortProperty = sortProperty;
    handle->caseInsensitive = (sqlite3_column_int64(s, 2) & CEDB_SORT_CASEINSENSITIVE) != 0;
    *oid = handle->database;
    return handle;
}

CEOID CeSeekDatabase(HANDLE database, DWORD seekType, std::uintptr_t value, DWORD* index) {
    DatabaseHandle* h = HandleOf(database);
    if (!h) return FailWith<CEOID>(ERROR_INVALID_HANDLE, 0);
    sqlite3* db = ObjectStore();
    if (!db) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    CEOID found = 0;
    switch (seekType) {
        case CEDB_SEEK_BEGINNING: found = SeekFromBeginning(db, *h, value); break;
        case CEDB_SEEK_CURRENT:
            found = value == 0 ? SeekRecord(db, *h, h->record) : SeekForward(db, *h, value);
            break;
        case CEDB_SEEK_CEOID: found = SeekRecord(db, *h, static_cast<CEOID>(value)); break;
        case CEDB_SEEK_VALUEGREATER: found = SeekValue(db, *h, reinterpret_cast<const CEPROPVAL*>(value)); break;
        default: h->record = 0; return FailWith<CEOID>(ERROR_INVALID_PARAMETER, 0);
    }
    if (found && index && !IndexOfCurrent(db, *h, *index)) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    return found;
}

CEOID CeReadRecordProps(HANDLE database, DWORD flags, WORD* propCount, const CEPROPID* propIds,
                        BYTE** buffer, DWORD* size) {
    DatabaseHandle* h = HandleOf(database);
    if (!h) return FailWith<CEOID>(ERROR_INVALID_HANDLE, 0);
    if (!propCount || !buffer || !size || (propIds && *propCount == 0)) {
        return FailWith<CEOID>(ERROR_INVALID_PARAMETER, 0);
    }
    if (h->record == 0) return FailWith<CEOID>(ERROR_FILE_NOT_FOUND, 0);
    sqlite3* db = ObjectStore();
    std::vector<StoredProperty> properties;
    if (!db) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    if (!ReadProperties(db, *h, properties)) return 0;
    if (propIds) properties = ChooseProperties(properties, *propCount, propIds);
    return CopyToBlock(properties, h->record, flags, propCount, buffer, size);
}

CEOID CeWriteRecordProps(HANDLE database, CEOID record, WORD propCount, const CEPROPVAL* values) {
    DatabaseHandle* h = HandleOf(database);
    if (!h) return FailWith<CEOID>(ERROR_INVALID_HANDLE, 0);
    if (propCount == 0 || !values) return FailWith<CEOID>(ERROR_INVALID_PARAMETER, 0);
    const CEPROPVAL* sortValue = nullptr;
    for (WORD i = 0; i < propCount; ++i) {
        if (TypeOfProperty(values[i].propid) != CEVT_LPWSTR || !values[i].val.lpwstr) {
            return FailWith<CEOID>(ERROR_INVALID_PARAMETER, 0);
        }
        if (values[i].propid == h->sortProperty) sortValue = &values[i];
    }
    // A new record gets its key as it is inserted; an existing one has it replaced.
    std::string newKey = sortValue ? SortKey(sortValue->val.lpwstr, h->caseInsensitive) : std::string();
    bool replaceKey = sortValue && record != 0;
    sqlite3* db = ObjectStore();
    WriteTransaction transaction(db);
    if (!transaction.Started()) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    if (record == 0) {
        if (!InsertRecord(db, h->database, newKey, record)) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    } else if (DWORD missing = ErrorOfMissingRecord(db, h->database, record)) {
        return FailWith<CEOID>(missing, 0);
    }
    for (WORD i = 0; i < propCount; ++i) {
        if (!WriteProperty(db, record, values[i])) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    }
    if (replaceKey && !WriteSortKey(db, record, newKey)) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    if (!transaction.Commit()) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    if (sortValue && record == h->record) h->sortKey = newKey;
    return record;
}

BOOL CeDeleteRecord(HANDLE database, CEOID record) {
    DatabaseHandle* h = HandleOf(database);
    if (!h) return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    sqlite3* db = ObjectStore();
    WriteTransaction transaction(db);
    if (!transaction.Started()) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    if (DWORD missing = ErrorOfMissingRecord(db, h->database, record)) return FailWith<BOOL>(missing, FALSE);
    if (!RunForRecord(db, "DELETE FROM properties WHERE record = ?1", record) ||
        !RunForRecord(db, "DELETE FROM records WHERE oid = ?1", record) || !transaction.Commit()) {
        return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    }
    return TRUE;
}

BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* info) {
    if (!info) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    sqlite3* db = ObjectStore();
    if (!db) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    sqlite3_stmt* s = CachedStatement(db,
        "SELECT name, type, sort_property, sort_flags, (SELECT count(*) FROM records WHERE db = ?1)"
        " FROM databases WHERE oid = ?1");
    if (!s) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, oid);
    int step = StepStatement(s);
    if (step != SQLITE_ROW) {
        return FailWith<BOOL>(step == SQLITE_DONE ? ERROR_INVALID_PARAMETER : ErrorOfSqlite(step), FALSE);
    }
    std::u16string name = Utf8ToUtf16(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    *info = CEOIDINFO{};
    info->wObjType = OBJTYPE_DATABASE;
    CEDBASEINFO& d = info->infDatabase;
    name.copy(d.szDbaseName, CEDB_MAXDBASENAMELEN - 1);
    d.dwDbaseType = static_cast<DWORD>(sqlite3_column_int64(s, 1));
    d.wNumSortOrder = 1;
    d.rgSortSpecs[0] = {static_cast<CEPROPID>(sqlite3_column_int64(s, 2)), static_cast<DWORD>(sqlite3_column_int64(s, 3))};
    d.wNumRecords = static_cast<DWORD>(sqlite3_column_int64(s, 4));
    return TRUE;
}

BOOL CeDeleteDatabase(CEOID oid) {
    sqlite3* db = ObjectStore();
    WriteTransaction transaction(db);
    if (!transaction.Started()) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    if (!RunForRecord(db, "DELETE FROM databases WHERE oid = ?1", oid)) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    if (sqlite3_changes(db) == 0) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (!RunForRecord(db, "DELETE FROM properties WHERE record IN (SELECT oid FROM records WHERE db = ?1)", oid) ||
        !RunForRecord(db, "DELETE FROM records WHERE db = ?1", oid) || !transaction.Commit()) {
        return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    }
    return TRUE;
}

BOOL CeBeginWrites() {
    sqlite3* db = ObjectStore();
    if (!db || !BeginWrites(db)) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    return TRUE;
}

BOOL CeCommitWrites() {
    sqlite3* db = ObjectStore();
    if (!db || !CommitWrites(db)) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    DatabaseHandle* h = HandleOf(handle);
    if (!h) return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    delete h;
    return TRUE;
}

void* LocalFree(void* block) {
    std::free(block);
    return nullptr;
}
