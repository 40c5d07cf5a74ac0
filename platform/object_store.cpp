#include "platform/object_store.h"

#include <algorithm>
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

// How many read groups (CeBeginReads) and write groups (CeBeginWrites) are
// open, and the connection they keep to, even should the device root change:
// a group is one connection's transaction or walk. Process-wide like the
// connection; the stores' thread only.
int ReadGroups = 0;
int WriteGroups = 0;
sqlite3* GroupStore = nullptr;

sqlite3* ObjectStore() {
    return GroupStore ? GroupStore : DeviceDatabase("objectstore.sqlite3", ObjectStoreSchema);
}

void EnterGroup(sqlite3* db, int& groups) {
    ++groups;
    GroupStore = db;
}

void LeaveGroup(int& groups) {
    if (--groups == 0 && ReadGroups + WriteGroups == 0) GroupStore = nullptr;
}

// The page cache of a write group, in KiB. Its pages stay in memory until the
// commit, so that a bulk change does not write the same index pages out again
// and again (the keys of an import come in no order); outside a group the
// cache is SQLite's default size.
constexpr int GroupCacheKibibytes = 24576;
constexpr int DefaultCacheKibibytes = 2000;

void SetCacheSize(sqlite3* db, int kibibytes) {
    const std::string pragma = "PRAGMA cache_size = -" + std::to_string(kibibytes);
    ExecuteSql(db, pragma.c_str());
}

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

void MakeSortKey(const WCHAR* value, bool caseInsensitive, std::string& key) {
    key.clear();
    for (const WCHAR* p = value; *p; ++p) {
        WCHAR unit = caseInsensitive ? ToLowerUnit(*p) : *p;
        key += static_cast<char>(unit >> 8);
        key += static_cast<char>(unit & 0xFF);
    }
}

std::string SortKey(const WCHAR* value, bool caseInsensitive) {
    std::string key;
    MakeSortKey(value, caseInsensitive, key);
    return key;
}

// Binds bytes as a blob; an empty one stays a blob rather than becoming NULL.
// SQLITE_STATIC only for bytes that outlive the statement's use of them.
void BindBytes(sqlite3_stmt* s, int column, const void* bytes, size_t size,
               sqlite3_destructor_type lifetime = SQLITE_TRANSIENT) {
    static const char none = 0;
    sqlite3_bind_blob(s, column, size ? bytes : &none, static_cast<int>(size), lifetime);
}

// Copies a blob column into `to`, keeping its capacity.
void ColumnBytes(sqlite3_stmt* s, int column, std::string& to) {
    const void* bytes = sqlite3_column_blob(s, column);
    to.assign(bytes ? static_cast<const char*>(bytes) : "", bytes ? sqlite3_column_bytes(s, column) : 0);
}

bool ValidSortOrder(const SORTORDERSPEC& order) {
    return TypeOfProperty(order.propid) == CEVT_LPWSTR && (order.dwFlags & ~CEDB_SORT_CASEINSENSITIVE) == 0;
}

DatabaseHandle* HandleOf(HANDLE handle) {
    return handle && handle != INVALID_HANDLE_VALUE ? static_cast<DatabaseHandle*>(handle) : nullptr;
}

// A property of the current record as the last read found it: its value
// lies in PropertyText. A property asked for that the record lacks is not found.
struct StoredProperty {
    CEPROPID id;
    sqlite3_int64 position;  // order of first writing
    size_t offset;           // of its units in PropertyText
    size_t units;
    bool found;
};

// The last read's properties, and those chosen from them. Kept from read to
// read so that reading a record allocates nothing once they have grown; each
// thread has its own.
thread_local std::vector<StoredProperty> StoredProperties, ChosenProperties;
thread_local std::vector<WCHAR> PropertyText;

// Adds the property in columns (propid, position, value) from `first` of the
// current row, keeping `properties` in the order they were first written.
void AddProperty(sqlite3_stmt* s, int first, std::vector<StoredProperty>& properties, std::vector<WCHAR>& text) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, first + 2));
    const size_t units = static_cast<size_t>(sqlite3_column_bytes(s, first + 2)) / sizeof(WCHAR);
    const size_t offset = text.size();
    text.resize(offset + units);
    if (units) std::memcpy(text.data() + offset, bytes, units * sizeof(WCHAR));
    const StoredProperty p{static_cast<CEPROPID>(sqlite3_column_int64(s, first)), sqlite3_column_int64(s, first + 1),
                           offset, units, true};
    auto at = properties.end();
    while (at != properties.begin() && (at - 1)->position > p.position) --at;
    properties.insert(at, p);
}

// Reads the current record's properties in the order they were first written.
// A record always has at least one (every write gives it one), so finding
// none means it is gone.
bool ReadProperties(sqlite3* db, const DatabaseHandle& h) {
    StoredProperties.clear();
    PropertyText.clear();
    // In key order, which needs no sorting by SQLite; AddProperty orders the few rows.
    sqlite3_stmt* s = CachedStatement(db, "SELECT propid, position, value FROM properties WHERE record = ?1");
    if (!s) return FailWith(ErrorOfDatabase(db), false);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h.record);
    int step;
    while ((step = StepStatement(s)) == SQLITE_ROW) AddProperty(s, 0, StoredProperties, PropertyText);
    if (step != SQLITE_DONE) return FailWith(ErrorOfSqlite(step), false);
    if (StoredProperties.empty()) return FailWith(ERROR_FILE_NOT_FOUND, false);
    return true;
}

// Keeps the properties asked for, in the order asked, flagging the missing ones.
const std::vector<StoredProperty>& ChooseProperties(const std::vector<StoredProperty>& all, WORD count,
                                                    const CEPROPID* ids) {
    ChosenProperties.clear();
    for (WORD i = 0; i < count; ++i) {
        StoredProperty wanted{ids[i], 0, 0, 0, false};
        for (const StoredProperty& p : all) {
            if (p.id == ids[i]) wanted = p;
        }
        ChosenProperties.push_back(wanted);
    }
    return ChosenProperties;
}

// Lays the properties out as the device does: the CEPROPVAL array, then the strings.
CEOID CopyToBlock(const std::vector<StoredProperty>& properties, const std::vector<WCHAR>& propertyText, CEOID record,
                  DWORD flags, WORD* propCount, BYTE** buffer, DWORD* size) {
    size_t header = properties.size() * sizeof(CEPROPVAL);
    size_t needed = header;
    for (const StoredProperty& p : properties) {
        if (p.found) needed += (p.units + 1) * sizeof(WCHAR);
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
        if (p.units) std::memcpy(text, propertyText.data() + p.offset, p.units * sizeof(WCHAR));
        text[p.units] = 0;
        values[i].val.lpwstr = text;
        text += p.units + 1;
    }
    *propCount = static_cast<WORD>(properties.size());
    return record;
}

// Inside a read group, a seek by value or from the beginning opens a walk:
// one statement stepping through the database's records in order with their
// properties, which that handle's next forward seeks and reads continue
// instead of asking again. While it steps, the statement holds one read
// transaction, so all it gives comes from one snapshot. A record's rows are
// stepped only as far as a read needs them. The walk ends with the group, at
// the next walk, at a write, or when its handle closes. Process-wide like the
// connection; the stores' thread.
struct Walk {
    sqlite3_stmt* statement = nullptr;  // null: no walk
    const DatabaseHandle* handle = nullptr;
    CEOID record = 0;       // the record whose properties it is gathering
    bool complete = false;  // every property of it gathered
    bool more = false;      // when complete: the statement stands on the next record's first row
    std::vector<StoredProperty> properties;
    std::vector<WCHAR> text;
};
Walk Walking;

// Its columns: oid, sort_key, then propid, position and value (null for a
// record without properties), rows in the records' order.
const char* const WalkFromBeginning =
    "SELECT r.oid, r.sort_key, p.propid, p.position, p.value FROM records r"
    " LEFT JOIN properties p ON p.record = r.oid WHERE r.db = ?1 ORDER BY r.sort_key, r.oid";
const char* const WalkFromValue =
    "SELECT r.oid, r.sort_key, p.propid, p.position, p.value FROM records r"
    " LEFT JOIN properties p ON p.record = r.oid WHERE r.db = ?1 AND r.sort_key >= ?2 ORDER BY r.sort_key, r.oid";

void EndWalk() {
    if (Walking.statement) sqlite3_reset(Walking.statement);
    Walking.statement = nullptr;
    Walking.handle = nullptr;
    Walking.record = 0;
    Walking.complete = false;
    Walking.more = false;
}

// Not inside a write transaction: a walk would see the writes under it.
bool CanWalk(sqlite3* db) { return ReadGroups > 0 && !InWriteTransaction(db); }

// The store for a write, which ends the walk: it must not step on under it.
sqlite3* StoreForWriting() {
    EndWalk();
    return ObjectStore();
}

bool WalkingOn(const DatabaseHandle& h) {
    return Walking.statement && Walking.handle == &h && h.record != 0 && Walking.record == h.record;
}

// Makes the record whose first row the walk stands on current.
CEOID TakeWalkedRecord(DatabaseHandle& h) {
    sqlite3_stmt* s = Walking.statement;
    h.record = static_cast<CEOID>(sqlite3_column_int64(s, 0));
    ColumnBytes(s, 1, h.sortKey);
    Walking.record = h.record;
    Walking.properties.clear();
    Walking.text.clear();
    if (sqlite3_column_type(s, 2) != SQLITE_NULL) AddProperty(s, 2, Walking.properties, Walking.text);
    Walking.complete = false;
    return h.record;
}

// Steps to the current record's next row; false at its end (or a failure,
// which ends the walk with the thread's last error set).
bool StepWithinRecord() {
    if (Walking.complete) return false;
    sqlite3_stmt* s = Walking.statement;
    const int step = StepStatement(s);
    if (step == SQLITE_ROW && static_cast<CEOID>(sqlite3_column_int64(s, 0)) == Walking.record) {
        AddProperty(s, 2, Walking.properties, Walking.text);
        return true;
    }
    Walking.complete = true;
    Walking.more = step == SQLITE_ROW;
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        LastError = ErrorOfSqlite(step);
        EndWalk();
    }
    return false;
}

bool HasProperties(WORD count, const CEPROPID* ids) {
    for (WORD i = 0; i < count; ++i) {
        const auto has = [id = ids[i]](const StoredProperty& p) { return p.id == id; };
        if (std::none_of(Walking.properties.begin(), Walking.properties.end(), has)) return false;
    }
    return true;
}

// Starts a walk with the bound statement `s` and lands on its first record.
CEOID StartWalk(DatabaseHandle& h, sqlite3_stmt* s) {
    EndWalk();
    const int step = StepStatement(s);
    if (step != SQLITE_ROW) {
        sqlite3_reset(s);
        h.record = 0;
        return FailWith<CEOID>(step == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorOfSqlite(step), 0);
    }
    Walking.statement = s;
    Walking.handle = &h;
    return TakeWalkedRecord(h);
}

CEOID WalkForward(DatabaseHandle& h, std::uintptr_t count) {
    for (; count > 0; --count) {
        while (StepWithinRecord()) {
        }
        if (!Walking.statement || !Walking.more) {
            const DWORD error = Walking.statement ? ERROR_FILE_NOT_FOUND : LastError;
            EndWalk();
            h.record = 0;
            return FailWith<CEOID>(error, 0);
        }
        TakeWalkedRecord(h);
    }
    return h.record;
}

// Makes the record found by a seek statement (columns oid, sort_key) current.
CEOID LandOn(DatabaseHandle& h, sqlite3_stmt* s) {
    int step = StepStatement(s);
    if (step != SQLITE_ROW) {
        h.record = 0;
        return FailWith<CEOID>(step == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorOfSqlite(step), 0);
    }
    h.record = static_cast<CEOID>(sqlite3_column_int64(s, 0));
    ColumnBytes(s, 1, h.sortKey);
    return h.record;
}

CEOID SeekFromBeginning(sqlite3* db, DatabaseHandle& h, std::uintptr_t skip) {
    if (CanWalk(db)) {
        sqlite3_stmt* walk = CachedStatement(db, WalkFromBeginning);
        if (!walk) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
        sqlite3_bind_int64(walk, 1, h.database);
        const CEOID first = StartWalk(h, walk);
        return first != 0 && skip > 0 ? WalkForward(h, skip) : first;
    }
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
    if (WalkingOn(h)) return WalkForward(h, count);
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
    const bool walk = CanWalk(db);
    sqlite3_stmt* s = walk ? CachedStatement(db, WalkFromValue)
                           : CachedStatement(db,
        "SELECT oid, sort_key FROM records WHERE db = ?1 AND sort_key >= ?2 ORDER BY sort_key, oid LIMIT 1");
    if (!s) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    StatementReset reset{walk ? nullptr : s};  // a walk stays open
    sqlite3_bind_int64(s, 1, h.database);
    // Kept, so a seek allocates nothing once it has grown; it changes only at
    // the next seek by value, which rebinds the statement first.
    thread_local std::string key;
    MakeSortKey(value->val.lpwstr, h.caseInsensitive, key);
    BindBytes(s, 2, key.data(), key.size(), SQLITE_STATIC);
    return walk ? StartWalk(h, s) : LandOn(h, s);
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
    BindBytes(s, 2, sortKey.data(), sortKey.size(), SQLITE_STATIC);
    if (StepStatement(s) != SQLITE_DONE) return false;
    record = static_cast<CEOID>(sqlite3_last_insert_rowid(db));
    return true;
}

// The position after the record's last property, so that one written now
// comes after those before it.
bool NextPosition(sqlite3* db, CEOID record, sqlite3_int64& position) {
    sqlite3_stmt* s = CachedStatement(db, "SELECT coalesce(max(position), 0) + 1 FROM properties WHERE record = ?1");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, record);
    if (StepStatement(s) != SQLITE_ROW) return false;
    position = sqlite3_column_int64(s, 0);
    return true;
}

// Writes a property at `position`, or, when the record has it already, its new value in its old place.
bool WriteProperty(sqlite3* db, CEOID record, const CEPROPVAL& value, sqlite3_int64 position) {
    sqlite3_stmt* s = CachedStatement(db,
        "INSERT INTO properties(record, propid, position, value) VALUES(?1, ?2, ?3, ?4)"
        " ON CONFLICT(record, propid) DO UPDATE SET value = excluded.value");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, record);
    sqlite3_bind_int64(s, 2, value.propid);
    sqlite3_bind_int64(s, 3, position);
    BindBytes(s, 4, value.val.lpwstr, Length(value.val.lpwstr) * sizeof(WCHAR), SQLITE_STATIC);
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
    sqlite3* db = StoreForWriting();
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
    if (!db) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    if (WalkingOn(*h)) {
        // Rows only as far as the properties asked for: all of them, or those named.
        while ((!propIds || !HasProperties(*propCount, propIds)) && StepWithinRecord()) {
        }
        if (!Walking.statement) return 0;  // the walk failed
        if (Walking.properties.empty()) return FailWith<CEOID>(ERROR_FILE_NOT_FOUND, 0);
        return CopyToBlock(propIds ? ChooseProperties(Walking.properties, *propCount, propIds) : Walking.properties,
                           Walking.text, h->record, flags, propCount, buffer, size);
    }
    if (!ReadProperties(db, *h)) return 0;
    return CopyToBlock(propIds ? ChooseProperties(StoredProperties, *propCount, propIds) : StoredProperties, PropertyText,
                       h->record, flags, propCount, buffer, size);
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
    sqlite3* db = StoreForWriting();
    WriteTransaction transaction(db);
    if (!transaction.Started()) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    // A new record's properties take the places 1, 2, ... as written.
    sqlite3_int64 position = 1;
    if (record == 0) {
        if (!InsertRecord(db, h->database, newKey, record)) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    } else if (DWORD missing = ErrorOfMissingRecord(db, h->database, record)) {
        return FailWith<CEOID>(missing, 0);
    } else if (!NextPosition(db, record, position)) {
        return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    }
    for (WORD i = 0; i < propCount; ++i) {
        if (!WriteProperty(db, record, values[i], position++)) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    }
    if (replaceKey && !WriteSortKey(db, record, newKey)) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    if (!transaction.Commit()) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    if (sortValue && record == h->record) h->sortKey = newKey;
    return record;
}

BOOL CeDeleteRecord(HANDLE database, CEOID record) {
    DatabaseHandle* h = HandleOf(database);
    if (!h) return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    sqlite3* db = StoreForWriting();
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
    sqlite3* db = StoreForWriting();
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
    sqlite3* db = StoreForWriting();
    if (!db || !BeginWrites(db)) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    if (WriteGroups == 0) SetCacheSize(db, GroupCacheKibibytes);
    EnterGroup(db, WriteGroups);
    return TRUE;
}

BOOL CeCommitWrites() {
    sqlite3* db = ObjectStore();
    if (WriteGroups == 0 || !db) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    const bool stored = CommitWrites(db);
    const DWORD error = ErrorOfDatabase(db);
    LeaveGroup(WriteGroups);
    if (WriteGroups == 0) SetCacheSize(db, DefaultCacheKibibytes);
    return stored ? TRUE : FailWith<BOOL>(error, FALSE);
}

BOOL CeBeginReads() {
    sqlite3* db = ObjectStore();
    if (!db) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    EnterGroup(db, ReadGroups);
    return TRUE;
}

BOOL CeEndReads() {
    if (ReadGroups == 0) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (ReadGroups == 1) EndWalk();
    LeaveGroup(ReadGroups);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    DatabaseHandle* h = HandleOf(handle);
    if (!h) return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    if (Walking.handle == h) EndWalk();
    delete h;
    return TRUE;
}

void* LocalFree(void* block) {
    std::free(block);
    return nullptr;
}
