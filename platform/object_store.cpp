#include "platform/object_store.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/sqlite_database.h"
#include "platform/text.h"
#include "platform/unit_bytes.h"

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

// Records are ordered by (sort_key, oid): the key is the sort value's code
// units (lower-cased for a case-insensitive order) each written as UTF-8
// writes a code point, so that byte order is code-unit order, every value
// sharing a prefix sorts together, and an ASCII key takes a byte a unit; oid
// grows with every new record and is never given twice (see NextRecordId),
// which keeps equal keys in creation order. A record's properties are one
// blob in its row (see AppendProperty), so that writing or reading a record
// touches one row and the order's index.
const char* const ObjectStoreSchema =
    "CREATE TABLE IF NOT EXISTS databases("
    " oid INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL UNIQUE,"  // case-folded name, for lookups
    " type INTEGER NOT NULL,"
    " sort_property INTEGER NOT NULL,"
    " sort_flags INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS packed_records("
    " oid INTEGER PRIMARY KEY,"
    " db INTEGER NOT NULL,"
    " sort_key BLOB NOT NULL,"
    " props BLOB NOT NULL);"
    // An index entry ends with its row's oid, which orders equal keys.
    "CREATE INDEX IF NOT EXISTS packed_records_order ON packed_records(db, sort_key);"
    "CREATE TABLE IF NOT EXISTS record_ids(used INTEGER NOT NULL);"  // one row: the highest oid given
    // Each database's number of records, so that counting them reads one row
    // however many there are.
    "CREATE TABLE IF NOT EXISTS record_counts(db INTEGER PRIMARY KEY, records INTEGER NOT NULL);";

extern const StoreLayout ObjectStoreLayout;
const char* const ObjectStoreFileName = "objectstore.sqlite3";

// How many read groups (CeBeginReads) and write groups (CeBeginWrites) are
// open, and the connection they keep to, even should the device root change:
// a group is one connection's transaction or walk. Process-wide like the
// connection; the stores' thread only.
int ReadGroups = 0;
int WriteGroups = 0;
sqlite3* GroupStore = nullptr;
// The open write group dropped the order's index, to build it again as it commits (CeDeferRecordOrder).
bool OrderDeferred = false;

sqlite3* ObjectStore() {
    return GroupStore ? GroupStore : DeviceDatabase(ObjectStoreFileName, &ObjectStoreLayout);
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

// The record identifiers of the open write transaction. The highest ever
// given is read once a transaction, counted on here and stored back before
// the transaction commits: a table's own AUTOINCREMENT would read and write
// it again at every insert, a fifth of a bulk import. A given identifier is
// never given again, so that one a handle or a caller holds names no other
// record after a delete. Process-wide like the connection.
struct RecordIds {
    bool known = false;  // `last` was read in this transaction
    bool changed = false;
    sqlite3_int64 last = 0;
};
RecordIds Ids;

void ForgetRecordIds() { Ids = RecordIds{}; }

bool NextRecordId(sqlite3* db, sqlite3_int64& id) {
    if (!Ids.known) {
        sqlite3_stmt* s = CachedStatement(db,
            "SELECT max((SELECT coalesce(max(used), 0) FROM record_ids),"
            " (SELECT coalesce(max(oid), 0) FROM packed_records))");
        if (!s) return false;
        StatementReset reset{s};
        if (StepStatement(s) != SQLITE_ROW) return false;
        Ids.last = sqlite3_column_int64(s, 0);
        Ids.known = true;
    }
    if (Ids.last >= 0xFFFFFFFF) return false;  // a CEOID has 32 bits
    id = ++Ids.last;
    Ids.changed = true;
    return true;
}

bool StoreRecordIds(sqlite3* db) {
    if (!Ids.changed) return true;
    sqlite3_stmt* s = CachedStatement(db, "INSERT OR REPLACE INTO record_ids(rowid, used) VALUES(1, ?1)");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, Ids.last);
    Ids.changed = false;
    return StepStatement(s) == SQLITE_DONE;
}

// How many records the open write transaction added less those it deleted,
// by database, and not yet in record_counts: stored as the transaction
// commits, so that a bulk change writes each count once. Process-wide like
// the connection.
std::vector<std::pair<CEOID, sqlite3_int64>> CountChanges;

void ForgetCountChanges() { CountChanges.clear(); }

void ChangeCount(CEOID database, int change) {
    for (auto& [changed, by] : CountChanges) {
        if (changed == database) {
            by += change;
            return;
        }
    }
    CountChanges.push_back({database, change});
}

sqlite3_int64 PendingCountChange(CEOID database) {
    for (const auto& [changed, by] : CountChanges) {
        if (changed == database) return by;
    }
    return 0;
}

bool StoreRecordCounts(sqlite3* db) {
    sqlite3_stmt* s = CachedStatement(db, "UPDATE record_counts SET records = records + ?2 WHERE db = ?1");
    if (!s && !CountChanges.empty()) return false;
    for (const auto& [database, by] : CountChanges) {
        StatementReset reset{s};
        sqlite3_bind_int64(s, 1, database);
        sqlite3_bind_int64(s, 2, by);
        if (StepStatement(s) != SQLITE_DONE) return false;
    }
    CountChanges.clear();
    return true;
}

// Counts every database's records afresh, after records came in another way.
bool CountAllRecords(sqlite3* db) {
    return ExecuteSql(db,
        "CREATE TABLE IF NOT EXISTS record_counts(db INTEGER PRIMARY KEY, records INTEGER NOT NULL);"
        "DELETE FROM record_counts;"
        "INSERT INTO record_counts SELECT oid, (SELECT count(*) FROM packed_records WHERE db = databases.oid)"
        " FROM databases;");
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
    const int units = Length(value);
    key.resize(3 * static_cast<size_t>(units));  // the most a unit takes
    char* out = key.data();
    for (int i = 0; i < units; ++i) out = WriteUnit(out, caseInsensitive ? ToLowerUnit(value[i]) : value[i]);
    key.resize(static_cast<size_t>(out - key.data()));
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
    size_t offset;  // of its units in PropertyText
    size_t units;
    bool found;
};

// The last read's properties, in the order they were first written, and
// those chosen from them. Kept from read to read so that reading a record
// allocates nothing once they have grown. Process-wide like the connection;
// the stores' thread only (a thread-local in a shared library costs a call
// at every use).
std::vector<StoredProperty> StoredProperties, ChosenProperties;
std::vector<WCHAR> PropertyText;

// A record's blob holds its properties in the order they were first written.
// Each begins with a code, an unsigned LEB128 number: the property's number
// (its identifier's upper half) shifted left by two, bit 1 set when its type
// follows as a number of its own (any type but the string type every write
// stores), bit 0 set when its value is the record's sort key (the sort
// property of a value the order's case folding leaves as it is: a glossary's
// short form), which then is not stored twice. Otherwise its length in bytes
// follows (another number), then its units as WriteUnit writes them, without
// terminator. Layout 3 wrote each property as its whole identifier and its
// length, then its units (ParseThirdLayoutProperties).
void AppendNumber(std::string& blob, std::uint32_t number) {
    for (; number >= 0x80; number >>= 7) blob += static_cast<char>(0x80 | (number & 0x7F));
    blob += static_cast<char>(number);
}

bool ReadNumber(const unsigned char*& at, const unsigned char* end, std::uint32_t& number) {
    number = 0;
    for (int shift = 0; at != end && shift < 32; shift += 7) {
        const unsigned byte = *at++;
        number |= (byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// `sortKey`: the record's sort key when `id` is its database's sort property, else null.
void AppendProperty(std::string& blob, CEPROPID id, const WCHAR* units, size_t count, const std::string* sortKey) {
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += UnitBytes(units[i]);
    const size_t codeAt = blob.size();
    const std::uint32_t number = id >> 16;
    const bool typed = TypeOfProperty(id) != CEVT_LPWSTR;
    AppendNumber(blob, number << 2 | (typed ? 2u : 0u));
    if (typed) AppendNumber(blob, TypeOfProperty(id));
    const size_t lengthAt = blob.size();
    AppendNumber(blob, static_cast<std::uint32_t>(bytes));
    const size_t start = blob.size();
    blob.resize(start + bytes);
    char* out = blob.data() + start;
    for (size_t i = 0; i < count; ++i) out = WriteUnit(out, units[i]);
    if (sortKey && !typed && bytes == sortKey->size() && blob.compare(start, bytes, *sortKey) == 0) {
        blob.resize(lengthAt);
        blob.resize(codeAt);
        AppendNumber(blob, number << 2 | 1u);
    }
}

// Decodes `length` bytes of units at `at` onto PropertyText as the property
// `id`; false for bytes WriteUnit cannot have written.
bool TakeUnits(CEPROPID id, const unsigned char* at, size_t length) {
    const size_t offset = PropertyText.size();
    PropertyText.resize(offset + length);  // a unit takes a byte at least
    WCHAR* out = PropertyText.data() + offset;
    for (const unsigned char* const stop = at + length; at != stop; ++out) {
        if (*at < 0x80) {
            *out = *at++;
        } else if (!ReadUnit(at, stop, *out)) {
            return false;
        }
    }
    PropertyText.resize(static_cast<size_t>(out - PropertyText.data()));
    StoredProperties.push_back({id, offset, PropertyText.size() - offset, true});
    return true;
}

// Reads a record's blob into StoredProperties and PropertyText. The blob may
// have been written by anything that can open the file: a length that runs
// past its end, bytes that are no units, or no property at all, make it
// invalid data.
// The sort key stands for the value of a property marked so.
bool ParseProperties(const void* blob, size_t bytes, const void* sortKey, size_t keyBytes) {
    StoredProperties.clear();
    PropertyText.clear();
    const auto* at = static_cast<const unsigned char*>(blob);
    const unsigned char* const end = at + bytes;
    while (at != end) {
        std::uint32_t code = 0, type = CEVT_LPWSTR, length = 0;
        if (!ReadNumber(at, end, code) || code >> 2 > 0xFFFF || ((code & 2) && (!ReadNumber(at, end, type) || type > 0xFFFF)))
            return FailWith(ERROR_INVALID_DATA, false);
        const CEPROPID id = PropertyId(static_cast<WORD>(code >> 2), static_cast<WORD>(type));
        if (code & 1) {
            if (!TakeUnits(id, static_cast<const unsigned char*>(sortKey), keyBytes)) return FailWith(ERROR_INVALID_DATA, false);
            continue;
        }
        if (!ReadNumber(at, end, length) || static_cast<size_t>(end - at) < length || !TakeUnits(id, at, length)) {
            return FailWith(ERROR_INVALID_DATA, false);
        }
        at += length;
    }
    return StoredProperties.empty() ? FailWith(ERROR_INVALID_DATA, false) : true;
}

// A blob of layout 3, for the step to layout 4.
bool ParseThirdLayoutProperties(const void* blob, size_t bytes) {
    StoredProperties.clear();
    PropertyText.clear();
    const auto* at = static_cast<const unsigned char*>(blob);
    const unsigned char* const end = at + bytes;
    while (at != end) {
        std::uint32_t id = 0, length = 0;
        if (!ReadNumber(at, end, id) || !ReadNumber(at, end, length) || static_cast<size_t>(end - at) < length ||
            !TakeUnits(id, at, length)) {
            return FailWith(ERROR_INVALID_DATA, false);
        }
        at += length;
    }
    return StoredProperties.empty() ? FailWith(ERROR_INVALID_DATA, false) : true;
}

// The blob column `column` of `s`, its sort key in the column `keyColumn`.
bool ParseColumn(sqlite3_stmt* s, int column, int keyColumn) {
    return ParseProperties(sqlite3_column_blob(s, column), static_cast<size_t>(sqlite3_column_bytes(s, column)),
                           sqlite3_column_blob(s, keyColumn), static_cast<size_t>(sqlite3_column_bytes(s, keyColumn)));
}

// Reads the current record's properties. A record that is not there any
// more was deleted since the seek.
bool ReadProperties(sqlite3* db, const DatabaseHandle& h) {
    sqlite3_stmt* s = CachedStatement(db, "SELECT props, sort_key FROM packed_records WHERE oid = ?1");
    if (!s) return FailWith(ErrorOfDatabase(db), false);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h.record);
    const int step = StepStatement(s);
    if (step == SQLITE_DONE) return FailWith(ERROR_FILE_NOT_FOUND, false);
    if (step != SQLITE_ROW) return FailWith(ErrorOfSqlite(step), false);
    return ParseColumn(s, 0, 1);
}

// Keeps the properties asked for, in the order asked, flagging the missing ones.
const std::vector<StoredProperty>& ChooseProperties(WORD count, const CEPROPID* ids) {
    ChosenProperties.clear();
    for (WORD i = 0; i < count; ++i) {
        StoredProperty wanted{ids[i], 0, 0, false};
        for (const StoredProperty& p : StoredProperties) {
            if (p.id == ids[i]) wanted = p;
        }
        ChosenProperties.push_back(wanted);
    }
    return ChosenProperties;
}

// Lays the properties out as the device does: the CEPROPVAL array, then the strings.
CEOID CopyToBlock(const std::vector<StoredProperty>& properties, CEOID record, DWORD flags, WORD* propCount,
                  BYTE** buffer, DWORD* size) {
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
        if (p.units) std::memcpy(text, PropertyText.data() + p.offset, p.units * sizeof(WCHAR));
        text[p.units] = 0;
        values[i].val.lpwstr = text;
        text += p.units + 1;
    }
    *propCount = static_cast<WORD>(properties.size());
    return record;
}

// Inside a read group, a seek by value or from the beginning opens a walk:
// one statement stepping through the database's records in order, which that
// handle's next forward seeks, and its reads of the records they land on,
// continue instead of asking again. While it steps, the statement holds one
// read transaction, so all it gives comes from one snapshot. The walk ends
// with the group, at the next walk, at a write, or when its handle closes.
// Process-wide like the connection; the stores' thread.
struct Walk {
    sqlite3_stmt* statement = nullptr;  // null: no walk; else standing on the handle's record
    const DatabaseHandle* handle = nullptr;
    CEOID record = 0;
};
Walk Walking;

// Their columns: oid, sort_key, props, in the records' order.
const char* const WalkFromBeginning =
    "SELECT oid, sort_key, props FROM packed_records WHERE db = ?1 ORDER BY sort_key, oid";
const char* const WalkFromValue =
    "SELECT oid, sort_key, props FROM packed_records WHERE db = ?1 AND sort_key >= ?2 ORDER BY sort_key, oid";
const char* const WalkFromRecord =
    "SELECT oid, sort_key, props FROM packed_records WHERE db = ?1 AND (sort_key, oid) >= (?2, ?3)"
    " ORDER BY sort_key, oid";

// The read transaction of the open read groups, when the outermost began one
// (not inside a write transaction, whose snapshot the group reads then).
// Process-wide like the connection; the stores' thread.
std::unique_ptr<ReadTransaction> GroupSnapshot;

void EndWalk() {
    if (Walking.statement) sqlite3_reset(Walking.statement);
    Walking = Walk{};
}

// Not inside a write transaction: a walk would see the writes under it.
bool CanWalk(sqlite3* db) { return ReadGroups > 0 && !InWriteTransaction(db); }

// The store for a write, which ends the walk, and the group's snapshot: the
// walk must not step on under it, and a write transaction cannot begin
// inside a read transaction.
sqlite3* StoreForWriting() {
    EndWalk();
    GroupSnapshot.reset();
    return ObjectStore();
}

bool WalkingOn(const DatabaseHandle& h) {
    return Walking.statement && Walking.handle == &h && h.record != 0 && Walking.record == h.record;
}

// Makes the record the walk stands on current.
CEOID TakeWalkedRecord(DatabaseHandle& h) {
    h.record = static_cast<CEOID>(sqlite3_column_int64(Walking.statement, 0));
    ColumnBytes(Walking.statement, 1, h.sortKey);
    Walking.record = h.record;
    return h.record;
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
        const int step = StepStatement(Walking.statement);
        if (step != SQLITE_ROW) {
            EndWalk();
            h.record = 0;
            return FailWith<CEOID>(step == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorOfSqlite(step), 0);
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

// Inside a read group, a seek by position walks on from the record it landed
// on, so that the records after it come from one statement.
CEOID WalkOnFrom(sqlite3* db, DatabaseHandle& h, CEOID landed) {
    if (landed == 0 || !CanWalk(db)) return landed;
    sqlite3_stmt* walk = CachedStatement(db, WalkFromRecord);
    if (!walk) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    sqlite3_bind_int64(walk, 1, h.database);
    BindBytes(walk, 2, h.sortKey.data(), h.sortKey.size());
    sqlite3_bind_int64(walk, 3, h.record);
    return StartWalk(h, walk);
}

// Lands on the record the bound position statement `sql` finds, `skip`
// records past its first (?2 is the offset; ?1 the database).
CEOID LandByPosition(sqlite3* db, DatabaseHandle& h, const char* sql, std::uintptr_t skip) {
    sqlite3_stmt* s = CachedStatement(db, sql);
    if (!s) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    CEOID landed = 0;
    {
        StatementReset reset{s};
        sqlite3_bind_int64(s, 1, h.database);
        sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(skip));
        landed = LandOn(h, s);
    }
    return WalkOnFrom(db, h, landed);
}

CEOID SeekFromBeginning(sqlite3* db, DatabaseHandle& h, std::uintptr_t skip) {
    if (CanWalk(db) && skip == 0) {
        sqlite3_stmt* walk = CachedStatement(db, WalkFromBeginning);
        if (!walk) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
        sqlite3_bind_int64(walk, 1, h.database);
        return StartWalk(h, walk);
    }
    return LandByPosition(db, h,
        "SELECT oid, sort_key FROM packed_records WHERE db = ?1 ORDER BY sort_key, oid LIMIT 1 OFFSET ?2", skip);
}

CEOID SeekFromEnd(sqlite3* db, DatabaseHandle& h, std::uintptr_t back) {
    return LandByPosition(db, h,
        "SELECT oid, sort_key FROM packed_records WHERE db = ?1 ORDER BY sort_key DESC, oid DESC LIMIT 1 OFFSET ?2",
        back);
}

// Moves `count` records on from the current one: forward, or back for a
// negative count.
CEOID SeekFromCurrent(sqlite3* db, DatabaseHandle& h, std::intptr_t count) {
    if (h.record == 0) return FailWith<CEOID>(ERROR_FILE_NOT_FOUND, 0);
    if (count > 0 && count < 64 && WalkingOn(h)) return WalkForward(h, static_cast<std::uintptr_t>(count));
    sqlite3_stmt* s = count > 0
        ? CachedStatement(db,
              "SELECT oid, sort_key FROM packed_records WHERE db = ?1 AND (sort_key, oid) > (?2, ?3)"
              " ORDER BY sort_key, oid LIMIT 1 OFFSET ?4")
        : CachedStatement(db,
              "SELECT oid, sort_key FROM packed_records WHERE db = ?1 AND (sort_key, oid) < (?2, ?3)"
              " ORDER BY sort_key DESC, oid DESC LIMIT 1 OFFSET ?4");
    if (!s) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    CEOID landed = 0;
    {
        StatementReset reset{s};
        sqlite3_bind_int64(s, 1, h.database);
        BindBytes(s, 2, h.sortKey.data(), h.sortKey.size());
        sqlite3_bind_int64(s, 3, h.record);
        sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(count > 0 ? count - 1 : -(count + 1)));
        landed = LandOn(h, s);
    }
    return WalkOnFrom(db, h, landed);
}

CEOID SeekRecord(sqlite3* db, DatabaseHandle& h, CEOID record) {
    sqlite3_stmt* s = CachedStatement(db, "SELECT oid, sort_key FROM packed_records WHERE db = ?1 AND oid = ?2");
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
        "SELECT oid, sort_key FROM packed_records WHERE db = ?1 AND sort_key >= ?2 ORDER BY sort_key, oid LIMIT 1");
    if (!s) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    StatementReset reset{walk ? nullptr : s};  // a walk stays open
    sqlite3_bind_int64(s, 1, h.database);
    // Kept, so a seek allocates nothing once it has grown; it changes only at
    // the next seek by value, which rebinds the statement first.
    static std::string key;
    MakeSortKey(value->val.lpwstr, h.caseInsensitive, key);
    BindBytes(s, 2, key.data(), key.size(), SQLITE_STATIC);
    return walk ? StartWalk(h, s) : LandOn(h, s);
}

// The number of records before the current one.
bool IndexOfCurrent(sqlite3* db, const DatabaseHandle& h, DWORD& index) {
    sqlite3_stmt* s = CachedStatement(db,
        "SELECT count(*) FROM packed_records WHERE db = ?1 AND (sort_key, oid) < (?2, ?3)");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h.database);
    BindBytes(s, 2, h.sortKey.data(), h.sortKey.size());
    sqlite3_bind_int64(s, 3, h.record);
    if (StepStatement(s) != SQLITE_ROW) return false;
    index = static_cast<DWORD>(sqlite3_column_int64(s, 0));
    return true;
}
// The record's blob after a write of `values` to a record holding
// StoredProperties: those it had, in their places, with the new values of
// those written again, then the others in the order written. A property given
// twice keeps the last value given. The record's sort property is `sortProperty`, its key `sortKey`.
void MergeProperties(WORD count, const CEPROPVAL* values, CEPROPID sortProperty, const std::string& sortKey,
                     std::string& blob) {
    blob.clear();
    const auto keyOf = [sortProperty, &sortKey](CEPROPID id) { return id == sortProperty ? &sortKey : nullptr; };
    const auto lastValue = [count, values](CEPROPID id) {
        const CEPROPVAL* found = nullptr;
        for (WORD i = 0; i < count; ++i) {
            if (values[i].propid == id) found = &values[i];
        }
        return found;
    };
    for (const StoredProperty& p : StoredProperties) {
        if (const CEPROPVAL* value = lastValue(p.id)) {
            AppendProperty(blob, p.id, value->val.lpwstr, Length(value->val.lpwstr), keyOf(p.id));
        } else {
            AppendProperty(blob, p.id, PropertyText.data() + p.offset, p.units, keyOf(p.id));
        }
    }
    for (WORD i = 0; i < count; ++i) {
        const CEPROPID id = values[i].propid;
        const auto same = [id](const auto& other) { return other.propid == id; };
        const auto stored = [id](const StoredProperty& p) { return p.id == id; };
        if (std::any_of(values, values + i, same) ||
            std::any_of(StoredProperties.begin(), StoredProperties.end(), stored)) {
            continue;
        }
        const CEPROPVAL* value = lastValue(id);
        AppendProperty(blob, id, value->val.lpwstr, Length(value->val.lpwstr), keyOf(id));
    }
}

// 0 when the record is in the database, its properties in StoredProperties
// and its sort key in `sortKey`; else the error to fail with: a missing record
// is an invalid parameter, a failed look-up its own reason.
DWORD LoadRecord(sqlite3* db, CEOID database, CEOID record, std::string& sortKey) {
    sqlite3_stmt* s = CachedStatement(db, "SELECT props, sort_key FROM packed_records WHERE oid = ?1 AND db = ?2");
    if (!s) return ErrorOfDatabase(db);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, record);
    sqlite3_bind_int64(s, 2, database);
    const int step = StepStatement(s);
    if (step == SQLITE_DONE) return ERROR_INVALID_PARAMETER;
    if (step != SQLITE_ROW) return ErrorOfSqlite(step);
    ColumnBytes(s, 1, sortKey);
    return ParseColumn(s, 0, 1) ? 0 : LastError;
}

// A write outside a group is its own transaction, which stores the identifier
// it used and the count it changed.
bool InsertRecord(sqlite3* db, CEOID database, const std::string& sortKey, const std::string& blob, CEOID& record) {
    if (WriteGroups == 0) {
        ForgetRecordIds();
        ForgetCountChanges();
    }
    sqlite3_int64 id = 0;
    if (!NextRecordId(db, id)) return false;
    sqlite3_stmt* s =
        // A failed step dooms the whole transaction (StepStatement), so the
        // statement needs no journal of its own to undo its part.
        CachedStatement(db, "INSERT OR FAIL INTO packed_records(oid, db, sort_key, props) VALUES(?1, ?2, ?3, ?4)");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_int64(s, 2, database);
    BindBytes(s, 3, sortKey.data(), sortKey.size(), SQLITE_STATIC);
    BindBytes(s, 4, blob.data(), blob.size(), SQLITE_STATIC);
    if (StepStatement(s) != SQLITE_DONE) return false;
    ChangeCount(database, 1);
    if (WriteGroups == 0 && (!StoreRecordIds(db) || !StoreRecordCounts(db))) return false;
    record = static_cast<CEOID>(id);
    return true;
}

// Replaces the record's blob, and its sort key unless `sortKey` is null.
bool UpdateRecord(sqlite3* db, CEOID record, const std::string& blob, const std::string* sortKey) {
    sqlite3_stmt* s = sortKey
        ? CachedStatement(db, "UPDATE packed_records SET props = ?2, sort_key = ?3 WHERE oid = ?1")
        : CachedStatement(db, "UPDATE packed_records SET props = ?2 WHERE oid = ?1");
    if (!s) return false;
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, record);
    BindBytes(s, 2, blob.data(), blob.size(), SQLITE_STATIC);
    if (sortKey) BindBytes(s, 3, sortKey->data(), sortKey->size(), SQLITE_STATIC);
    return StepStatement(s) == SQLITE_DONE;
}

// The layouts of the store, by the version in its user_version:
//  1  the first release's: a row per property in `properties`, records in
//     `records` with big-endian UTF-16 sort keys, numbered by AUTOINCREMENT;
//     it wrote no version
//  2  a record's properties in one blob in its `records` row; written before
//     the versions, without one
//  3  layout 2 in `packed_records`, stamped
//  4  layout 3 with each database's count of records in `record_counts`, and
//     blobs that leave a value equal to its record's sort key to the key, and
//     number properties by their numbers (see AppendProperty)
// The first release knows no versions: as it opens any store it makes its
// own `records` and `properties` where they are missing, then works in them.
// From layout 3 on those are apart from this release's records, so it misreads
// none of them and may add its own, which the next open here takes in.

// A file of no version with tables: layout 1 or 2 by its records' columns;
// 0 for neither, which nothing converts.
int UnstampedObjectStoreLayout(sqlite3* db) {
    int records = 0, blobs = 0;
    if (!QueryNumber(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'records'", records) ||
        !QueryNumber(db, "SELECT count(*) FROM pragma_table_info('records') WHERE name = 'props'", blobs)) {
        return -1;
    }
    return records == 0 ? 0 : blobs != 0 ? 2 : 1;
}

// Whether the first release has opened the store since this one last did.
int FirstReleaseLeftovers(sqlite3* db) {
    int tables = 0;
    if (!QueryNumber(db,
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('records', 'properties')", tables)) {
        return -1;
    }
    return tables != 0 ? 1 : 0;
}

// Moves the first release's records, with their properties, into
// packed_records, then drops its tables: the step from layout 1, and the
// repair of a store of layout 3 that the first release opened since, where it
// made its tables anew and may have added records. Each record keeps its
// identifier where no record given one here could have held it, else all are
// numbered after the highest given, in the order they were made, so equal
// keys keep their order. A record without properties was never readable: it
// goes, as do the records of a database the first release deleted. Runs in
// the transaction that checks the layout as the store opens, so that a kill
// midway leaves the store as it was.
bool TakeInFirstReleaseRecords(sqlite3* db) {
    // The first release makes both tables at once; should only one be there,
    // the other is taken as empty.
    if (!ExecuteSql(db,
            "CREATE TABLE IF NOT EXISTS records(oid INTEGER PRIMARY KEY AUTOINCREMENT, db INTEGER NOT NULL,"
            " sort_key BLOB NOT NULL);"
            "CREATE TABLE IF NOT EXISTS properties(record INTEGER NOT NULL, propid INTEGER NOT NULL,"
            " position INTEGER NOT NULL, value BLOB NOT NULL, PRIMARY KEY(record, propid)) WITHOUT ROWID;")) {
        return false;
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_stmt* insert = nullptr;
    const auto finish = [&](bool ok) {
        sqlite3_finalize(s);
        sqlite3_finalize(insert);
        return ok;
    };
    const auto prepare = [db](const char* sql, sqlite3_stmt*& statement) {
        sqlite3_finalize(statement);
        statement = nullptr;
        return sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    };
    // The highest identifier given here, and the first release's lowest and
    // highest, deleted records' included.
    if (!prepare("SELECT max((SELECT coalesce(max(used), 0) FROM record_ids),"
                 " (SELECT coalesce(max(oid), 0) FROM packed_records)),"
                 " (SELECT coalesce(min(oid), 0) FROM records),"
                 " max((SELECT coalesce(max(seq), 0) FROM sqlite_sequence WHERE name = 'records'),"
                 " (SELECT coalesce(max(oid), 0) FROM records))", s) ||
        StepStatement(s) != SQLITE_ROW) {
        return finish(false);
    }
    sqlite3_int64 given = sqlite3_column_int64(s, 0);
    const bool keep = sqlite3_column_int64(s, 1) > given;
    if (keep) given = std::max(given, sqlite3_column_int64(s, 2));
    if (!prepare("SELECT r.oid, r.db, r.sort_key, p.propid, p.value, coalesce(d.sort_property, 0) FROM records r"
                 " JOIN properties p ON p.record = r.oid LEFT JOIN databases d ON d.oid = r.db"
                 " ORDER BY r.oid, p.position", s) ||
        !prepare("INSERT INTO packed_records(oid, db, sort_key, props) VALUES(?1, ?2, ?3, ?4)", insert)) {
        return finish(false);
    }
    std::string blob, key;
    std::u16string units;
    const auto store = [&] {
        if (blob.empty()) return true;
        BindBytes(insert, 4, blob.data(), blob.size(), SQLITE_STATIC);
        const bool stored = StepStatement(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        blob.clear();
        return stored;
    };
    sqlite3_int64 record = 0;
    int step;
    while ((step = StepStatement(s)) == SQLITE_ROW) {
        if (sqlite3_column_int64(s, 0) != record) {
            if (!store()) return finish(false);
            record = sqlite3_column_int64(s, 0);
            if (!keep && given >= 0xFFFFFFFF) return finish(false);  // a CEOID has 32 bits
            sqlite3_bind_int64(insert, 1, keep ? record : ++given);
            sqlite3_bind_int64(insert, 2, sqlite3_column_int64(s, 1));
            // The old key is big-endian UTF-16, lower-cased already where the order ignores case.
            const auto* old = static_cast<const unsigned char*>(sqlite3_column_blob(s, 2));
            units.clear();
            for (int i = 0; i + 1 < sqlite3_column_bytes(s, 2); i += 2) {
                units += static_cast<WCHAR>(old[i] << 8 | old[i + 1]);
            }
            MakeSortKey(units.c_str(), false, key);
            BindBytes(insert, 3, key.data(), key.size());
        }
        const auto id = static_cast<CEPROPID>(sqlite3_column_int64(s, 3));
        AppendProperty(blob, id, static_cast<const WCHAR*>(sqlite3_column_blob(s, 4)),
                       static_cast<size_t>(sqlite3_column_bytes(s, 4)) / sizeof(WCHAR),
                       id == static_cast<CEPROPID>(sqlite3_column_int64(s, 5)) ? &key : nullptr);
    }
    if (step != SQLITE_DONE || !store() ||
        !prepare("INSERT OR REPLACE INTO record_ids(rowid, used) VALUES(1, ?1)", s)) {
        return finish(false);
    }
    sqlite3_bind_int64(s, 1, given);
    const bool counted = StepStatement(s) == SQLITE_DONE;
    sqlite3_reset(s);  // no statement may be reading while tables are dropped
    return finish(counted && ExecuteSql(db,
        "DELETE FROM packed_records WHERE db NOT IN (SELECT oid FROM databases);"
        "DROP TABLE records; DROP TABLE properties;") && CountAllRecords(db));
}

// Layout 1 to 4: this layout's tables, then the first release's records moved in.
bool MoveFirstLayout(sqlite3* db) { return ExecuteSql(db, ObjectStoreSchema) && TakeInFirstReleaseRecords(db); }

// Layout 2 to 3: the records' table renamed, so that the first release makes
// a table of its own beside it rather than misreading this one. The first
// release made an empty `properties` table as it opened a store of layout 2,
// and can have put no row in it: its new records need a column this layout
// requires, and it can read no record of this layout to change it.
bool MoveSecondLayout(sqlite3* db) {
    return ExecuteSql(db,
        "DROP TABLE IF EXISTS properties;"
        "ALTER TABLE records RENAME TO packed_records;"
        "DROP INDEX IF EXISTS records_order;"
        "CREATE INDEX packed_records_order ON packed_records(db, sort_key);"
        "CREATE TABLE IF NOT EXISTS record_ids(used INTEGER NOT NULL);");
}

// Layout 3 to 4: every blob written again, its sort property's value left to
// the key where it is the key, in batches read by identifier (no statement
// reads the table while it is written); every database's records counted.
// A blob layout 3 could not read is left empty, which no layout reads either.
bool MoveThirdLayout(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    sqlite3_stmt* update = nullptr;
    const auto finish = [&](bool ok) {
        sqlite3_finalize(s);
        sqlite3_finalize(update);
        return ok;
    };
    if (sqlite3_prepare_v2(db,
            "SELECT p.oid, p.sort_key, p.props, coalesce(d.sort_property, 0) FROM packed_records p"
            " LEFT JOIN databases d ON d.oid = p.db WHERE p.oid > ?1 ORDER BY p.oid LIMIT 4096", -1, &s, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "UPDATE packed_records SET props = ?2 WHERE oid = ?1", -1, &update, nullptr) != SQLITE_OK) {
        return finish(false);
    }
    std::vector<std::pair<sqlite3_int64, std::string>> batch;
    std::string key;
    sqlite3_int64 after = 0;
    do {
        batch.clear();
        sqlite3_bind_int64(s, 1, after);
        int step;
        while ((step = StepStatement(s)) == SQLITE_ROW) {
            after = sqlite3_column_int64(s, 0);
            ColumnBytes(s, 1, key);
            const auto sortProperty = static_cast<CEPROPID>(sqlite3_column_int64(s, 3));
            std::string blob;
            if (ParseThirdLayoutProperties(sqlite3_column_blob(s, 2), static_cast<size_t>(sqlite3_column_bytes(s, 2)))) {
                for (const StoredProperty& p : StoredProperties) {
                    AppendProperty(blob, p.id, PropertyText.data() + p.offset, p.units, p.id == sortProperty ? &key : nullptr);
                }
            }
            batch.push_back({after, std::move(blob)});
        }
        sqlite3_reset(s);
        if (step != SQLITE_DONE) return finish(false);
        for (const auto& [record, blob] : batch) {
            sqlite3_bind_int64(update, 1, record);
            BindBytes(update, 2, blob.data(), blob.size());
            const bool updated = StepStatement(update) == SQLITE_DONE;
            sqlite3_reset(update);
            if (!updated) return finish(false);
        }
    } while (!batch.empty());
    return finish(CountAllRecords(db));
}

const LayoutMigration ObjectStoreMigrations[] = {
    {1, 4, MoveFirstLayout}, {2, 3, MoveSecondLayout}, {3, 4, MoveThirdLayout}};

// A store of layout 3 is not read as it is (its blobs are of another form):
// on a device root that cannot be written it is refused until it can be
// brought up to date.
const StoreLayout ObjectStoreLayout = {
    4, ObjectStoreSchema, 4, 4, UnstampedObjectStoreLayout, ObjectStoreMigrations, 3,
    FirstReleaseLeftovers, TakeInFirstReleaseRecords,
};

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

std::string ObjectStoreProblem() { return DatabaseProblem(ObjectStoreFileName); }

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
    if (!RunForRecord(db, "INSERT OR REPLACE INTO record_counts(db, records) VALUES(?1, 0)", oid) ||
        !transaction.Commit()) {
        return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    }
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
            found = value == 0 ? SeekRecord(db, *h, h->record)
                               : SeekFromCurrent(db, *h, static_cast<std::intptr_t>(value));
            break;
        case CEDB_SEEK_END: found = SeekFromEnd(db, *h, value); break;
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
    // A walk stands on the record's row already.
    if (WalkingOn(*h) ? !ParseColumn(Walking.statement, 2, 1) : !ReadProperties(db, *h)) return 0;
    return CopyToBlock(propIds ? ChooseProperties(*propCount, propIds) : StoredProperties, h->record, flags, propCount,
                       buffer, size);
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
    static std::string newKey;
    MakeSortKey(sortValue ? sortValue->val.lpwstr : u"", h->caseInsensitive, newKey);
    bool replaceKey = sortValue && record != 0;
    sqlite3* db = StoreForWriting();
    WriteTransaction transaction(db);
    if (!transaction.Started()) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    static std::string storedKey;
    if (record == 0) {
        StoredProperties.clear();
        PropertyText.clear();
    } else if (DWORD missing = LoadRecord(db, h->database, record, storedKey)) {
        return FailWith<CEOID>(missing, 0);
    }
    static std::string blob;  // kept, like the keys, so a write allocates nothing once they have grown
    MergeProperties(propCount, values, h->sortProperty, record == 0 || replaceKey ? newKey : storedKey, blob);
    const bool written = record == 0 ? InsertRecord(db, h->database, newKey, blob, record)
                                     : UpdateRecord(db, record, blob, replaceKey ? &newKey : nullptr);
    if (!written || !transaction.Commit()) return FailWith<CEOID>(ErrorOfDatabase(db), 0);
    if (sortValue && record == h->record) h->sortKey = newKey;
    return record;
}

DWORD StoreChangeStamp() {
    // SQLite's data version of the connection: it moves on at every commit
    // made through another connection, and one connection is this process's.
    sqlite3* db = ObjectStore();
    int version = 0;
    if (db == nullptr || !QueryNumber(db, "PRAGMA data_version", version)) return 0;
    return static_cast<DWORD>(version);
}

BOOL CountRecordsBetween(HANDLE database, CEOID from, CEOID to, DWORD* count) {
    DatabaseHandle* h = HandleOf(database);
    if (!h) return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    if (!count) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    sqlite3* db = ObjectStore();
    if (!db) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    sqlite3_stmt* key = CachedStatement(db, "SELECT sort_key FROM packed_records WHERE oid = ?1 AND db = ?2");
    sqlite3_stmt* s = CachedStatement(db,
        "SELECT count(*) FROM packed_records WHERE db = ?1 AND (sort_key, oid) >= (?2, ?3) AND (sort_key, oid) < (?4, ?5)");
    if (!key || !s) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, h->database);
    const CEOID ends[2] = {from, to};
    for (int i = 0; i < 2; ++i) {
        StatementReset resetKey{key};
        sqlite3_bind_int64(key, 1, ends[i]);
        sqlite3_bind_int64(key, 2, h->database);
        const int step = StepStatement(key);
        if (step != SQLITE_ROW) {
            return FailWith<BOOL>(step == SQLITE_DONE ? ERROR_INVALID_PARAMETER : ErrorOfSqlite(step), FALSE);
        }
        std::string bytes;
        ColumnBytes(key, 0, bytes);
        BindBytes(s, 2 + 2 * i, bytes.data(), bytes.size());
        sqlite3_bind_int64(s, 3 + 2 * i, ends[i]);
    }
    if (StepStatement(s) != SQLITE_ROW) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    *count = static_cast<DWORD>(sqlite3_column_int64(s, 0));
    return TRUE;
}

BOOL CeDeleteRecord(HANDLE database, CEOID record) {
    DatabaseHandle* h = HandleOf(database);
    if (!h) return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    sqlite3* db = StoreForWriting();
    WriteTransaction transaction(db);
    if (!transaction.Started()) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    sqlite3_stmt* s = CachedStatement(db, "DELETE FROM packed_records WHERE oid = ?1 AND db = ?2");
    if (!s) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    StatementReset reset{s};
    sqlite3_bind_int64(s, 1, record);
    sqlite3_bind_int64(s, 2, h->database);
    if (StepStatement(s) != SQLITE_DONE) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    if (sqlite3_changes(db) == 0) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (WriteGroups == 0) ForgetCountChanges();
    ChangeCount(h->database, -1);
    if (WriteGroups == 0 && !StoreRecordCounts(db)) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    return transaction.Commit() ? TRUE : FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
}

BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* info) {
    if (!info) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    sqlite3* db = ObjectStore();
    if (!db) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    // The stored count; the records counted where the first release made the
    // database since (until the next open takes its records in).
    sqlite3_stmt* s = CachedStatement(db,
        "SELECT name, type, sort_property, sort_flags, coalesce((SELECT records FROM record_counts WHERE db = ?1),"
        " (SELECT count(*) FROM packed_records WHERE db = ?1)) FROM databases WHERE oid = ?1");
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
    // Inside a write group, with the changes it has made so far.
    d.wNumRecords = static_cast<DWORD>(sqlite3_column_int64(s, 4) + (WriteGroups > 0 ? PendingCountChange(oid) : 0));
    return TRUE;
}

BOOL CeDeleteDatabase(CEOID oid) {
    sqlite3* db = StoreForWriting();
    WriteTransaction transaction(db);
    if (!transaction.Started()) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    if (!RunForRecord(db, "DELETE FROM databases WHERE oid = ?1", oid)) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    if (sqlite3_changes(db) == 0) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (!RunForRecord(db, "DELETE FROM packed_records WHERE db = ?1", oid) ||
        !RunForRecord(db, "DELETE FROM record_counts WHERE db = ?1", oid) || !transaction.Commit()) {
        return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    }
    std::erase_if(CountChanges, [oid](const auto& change) { return change.first == oid; });
    return TRUE;
}

BOOL CeBeginWrites() {
    sqlite3* db = StoreForWriting();
    if (!db || !BeginWrites(db)) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    if (WriteGroups == 0) {
        SetCacheSize(db, GroupCacheKibibytes);
        ForgetRecordIds();
        ForgetCountChanges();
    }
    EnterGroup(db, WriteGroups);
    return TRUE;
}

BOOL CeCommitWrites() {
    sqlite3* db = ObjectStore();
    if (WriteGroups == 0 || !db) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    // A failure to store the identifiers or counts, or to build the order's
    // index again, dooms the group, which the commit then reports; a group
    // rolled back already stores nothing.
    if (WriteGroups == 1 && !sqlite3_get_autocommit(db) && StoreRecordIds(db) && StoreRecordCounts(db) &&
        OrderDeferred) {
        // SQLite sorts the index's keys in memory as large as the page cache,
        // beside it: half of each keeps the two within the group's cache.
        SetCacheSize(db, GroupCacheKibibytes / 2);
        ExecuteSql(db, ObjectStoreSchema);
    }
    const bool stored = CommitWrites(db);
    const DWORD error = ErrorOfDatabase(db);
    LeaveGroup(WriteGroups);
    if (WriteGroups == 0) {
        OrderDeferred = false;
        SetCacheSize(db, DefaultCacheKibibytes);
        ForgetRecordIds();
        ForgetCountChanges();
    }
    return stored ? TRUE : FailWith<BOOL>(error, FALSE);
}

BOOL CeDeferRecordOrder(DWORD newRecords) {
    sqlite3* db = ObjectStore();
    if (WriteGroups == 0 || !db) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (OrderDeferred) return TRUE;
    sqlite3_stmt* s = CachedStatement(db, "SELECT coalesce(sum(records), 0) FROM record_counts");
    if (!s) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    sqlite3_int64 stored = 0;
    {
        StatementReset reset{s};
        if (StepStatement(s) != SQLITE_ROW) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
        stored = sqlite3_column_int64(s, 0);
    }
    for (const auto& [database, by] : CountChanges) stored += by;
    if (static_cast<sqlite3_int64>(newRecords) <= stored) return TRUE;
    EndWalk();
    if (!ExecuteSql(db, "DROP INDEX packed_records_order")) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    OrderDeferred = true;
    return TRUE;
}

BOOL CeBeginReads() {
    sqlite3* db = ObjectStore();
    if (!db) return FailWith<BOOL>(ErrorOfDatabase(db), FALSE);
    if (ReadGroups == 0 && !InWriteTransaction(db)) {
        GroupSnapshot = std::make_unique<ReadTransaction>(db);
    }
    EnterGroup(db, ReadGroups);
    return TRUE;
}

BOOL CeEndReads() {
    if (ReadGroups == 0) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (ReadGroups == 1) {
        EndWalk();
        GroupSnapshot.reset();
    }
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
