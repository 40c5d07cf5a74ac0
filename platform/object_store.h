// The device's object-store databases, kept in <device root>/objectstore.sqlite3.
//
// A database has a name, a type and one sort order on a string property;
// its records hold typed properties. Each open handle keeps its own position
// in that order, and nothing is cached between calls, so a change made through
// one handle or process is seen by the next seek or read of every other.
// Records with equal sort values keep the order in which they were created.
// Failures return 0, FALSE or INVALID_HANDLE_VALUE and set the thread's last
// error (GetLastError). A store that cannot be written (a full disk, a
// read-only device root) is still read: its writes fail.
#pragma once
#include <cstdint>
#include <string>

#include "platform/registry.h"  // the error codes the registry shares with the object store
#include "platform/win_types.h"

using CEOID = DWORD;     // identifier of a database or a record; 0 is none
using CEPROPID = DWORD;  // property number << 16 | value type
using HANDLE = void*;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;        // a record's stored properties are malformed
constexpr DWORD ERROR_DUP_NAME = 52;            // a database of that name exists
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

DWORD GetLastError();
void SetLastError(DWORD error);

// Why the store could not be opened, read or written the last time it
// failed, for a message: "objectstore.sqlite3: " and the cause. Not a device call.
std::string ObjectStoreProblem();

// Value types. Only zero-terminated UTF-16 strings are stored.
constexpr WORD CEVT_LPWSTR = 0x001F;

constexpr CEPROPID PropertyId(WORD number, WORD type) { return static_cast<CEPROPID>(number) << 16 | type; }
constexpr WORD TypeOfProperty(CEPROPID id) { return static_cast<WORD>(id & 0xFFFF); }

// Flags of CEPROPVAL::wFlags in what a read returns.
constexpr WORD CEDB_PROPNOTFOUND = 0x0100;  // the record has no such property

struct CEPROPVAL {
    CEPROPID propid;
    WORD wLenData;  // unused for strings
    WORD wFlags;
    struct {
        const WCHAR* lpwstr;  // zero-terminated
    } val;
};

constexpr DWORD CEDB_SORT_CASEINSENSITIVE = 0x00000002;

struct SORTORDERSPEC {
    CEPROPID propid;  // a string property
    DWORD dwFlags;    // 0 or CEDB_SORT_CASEINSENSITIVE; ascending either way
};

// Longest database name, terminator included.
constexpr int CEDB_MAXDBASENAMELEN = 32;

// Creates an empty database with exactly one sort order. Returns its
// identifier, or 0 (ERROR_DUP_NAME when the name is taken, ERROR_INVALID_PARAMETER
// for a bad name or sort order, ERROR_DISK_FULL when the store cannot grow).
CEOID CeCreateDatabase(LPCWSTR name, DWORD type, WORD sortOrderCount, const SORTORDERSPEC* sortOrders);

// Opens the database named `name` (case ignored) when `*oid` is 0, else the one
// with that identifier, and fills *oid in. `sortProperty` must be the database's
// sort property. Flags and notification window are accepted for the device's
// sake and must be 0 and null. The new handle has no current record.
// Fails with ERROR_FILE_NOT_FOUND when there is no such database.
HANDLE CeOpenDatabase(CEOID* oid, LPCWSTR name, CEPROPID sortProperty, DWORD flags, void* notifyWindow);

// Seek types, and what `value` holds for each.
constexpr DWORD CEDB_SEEK_CEOID = 0x00000001;        // the record identifier
constexpr DWORD CEDB_SEEK_BEGINNING = 0x00000002;    // records to skip from the first
constexpr DWORD CEDB_SEEK_CURRENT = 0x00000008;      // records to move forward, or back when
                                                     // negative as a signed number (0: stay)
constexpr DWORD CEDB_SEEK_END = 0x00000010;          // records to move back from the last (0: the last)
constexpr DWORD CEDB_SEEK_VALUEGREATER = 0x00000040; // address of a CEPROPVAL of the sort
                                                     // property: the first record whose value
                                                     // is greater than or equal to it

// Moves the handle to a record and returns its identifier, or 0 (leaving no
// current record) when there is none. With `index` not null, it receives the
// record's 0-based position in sort order; the seek itself never counts records.
// A seek by position (from the beginning, the end or the current record) steps
// over the records it passes in the order's index, without reading them.
CEOID CeSeekDatabase(HANDLE database, DWORD seekType, std::uintptr_t value, DWORD* index);

constexpr DWORD CEDB_ALLOWREALLOC = 0x00000001;

// Reads the properties `propIds` (null: all, in the order they were first
// written) of the current record into one block: *propCount CEPROPVALs followed
// by their strings. With CEDB_ALLOWREALLOC the block at *buffer (null or from a
// previous read) is grown as needed and the caller frees it with LocalFree;
// without it a block smaller than *size needs fails with ERROR_INSUFFICIENT_BUFFER.
// A requested property the record lacks comes back flagged CEDB_PROPNOTFOUND.
// Returns the record's identifier, or 0.
CEOID CeReadRecordProps(HANDLE database, DWORD flags, WORD* propCount, const CEPROPID* propIds,
                        BYTE** buffer, DWORD* size);

// Writes a new record (`record` 0) or replaces or adds the given properties of
// an existing one; all or nothing. Returns the record's identifier, or 0.
CEOID CeWriteRecordProps(HANDLE database, CEOID record, WORD propCount, const CEPROPVAL* values);

// Deletes a record. The handle's position stays where the record was, so a seek
// forward by one lands on the record that followed it.
BOOL CeDeleteRecord(HANDLE database, CEOID record);

// The number of records in sort order from the record `from` (counted) up to
// the record `to` (not counted), in *count; 0 when `to` does not come after
// `from`. Not a device call: a list finds a record's position from a nearby
// one whose position it knows, where counting from the first would step
// over millions. FALSE (ERROR_INVALID_PARAMETER) when either is not a record
// of the database.
BOOL CountRecordsBetween(HANDLE database, CEOID from, CEOID to, DWORD* count);

// A number that changes whenever another process commits a change to the
// store, and never for this process's own: a window that shows records learns
// cheaply, without reading them, that it must read them again. 0 when the
// store cannot be read. Not a device call.
DWORD StoreChangeStamp();

constexpr WORD OBJTYPE_DATABASE = 2;

struct CEDBASEINFO {
    WCHAR szDbaseName[CEDB_MAXDBASENAMELEN];
    DWORD dwDbaseType;
    DWORD wNumRecords;  // a full count: the device's 16 bits would wrap
    WORD wNumSortOrder;
    SORTORDERSPEC rgSortSpecs[1];
};

struct CEOIDINFO {
    WORD wObjType;
    CEDBASEINFO infDatabase;
};

// Describes a database. FALSE with ERROR_INVALID_PARAMETER for any other identifier.
BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* info);

// Deletes a database with all its records. Handles still open on it find nothing.
BOOL CeDeleteDatabase(CEOID oid);

// Closes a database handle.
BOOL CloseHandle(HANDLE handle);

// Frees a block handed out by CeReadRecordProps; returns null.
void* LocalFree(void* block);

// Makes the writes and deletes that follow, until the matching CeCommitWrites,
// one transaction: others see them together at the commit and wait to write
// meanwhile; a failure or a kill midway leaves none of them. The device writes
// each record on its own; callers that change many records at once, or must
// change several together, use this. Pairs nest: only the outermost commit
// stores, and a write that fails inside dooms the whole group. FALSE from
// CeBeginWrites when the store cannot be written now (nothing was begun: do
// not commit); FALSE from CeCommitWrites when the group is not stored (nested:
// when a write of it has failed already), with the reason as the last error.
BOOL CeBeginWrites();
BOOL CeCommitWrites();

// Inside a write group, about to add `newRecords` records: when they outnumber
// every record the store holds, the order's index is dropped now and built
// again, whole, as the group commits, as SQLite builds an index fastest and
// smallest; a group rolled back keeps it as it was. Seeks inside the group
// read the records without it, slowly: the caller adds and seeks no more.
// Fewer records change nothing. FALSE when the store cannot be read or
// written, or outside a group.
BOOL CeDeferRecordOrder(DWORD newRecords);

// Groups the seeks and reads that follow, until the matching CeEndReads: they
// all read one snapshot of the store (one read transaction, counts and
// positions included), and inside a group a seek by value or by position
// reads on in store order with one statement, so that the handle's next
// forward seeks, and its reads of the records it lands on, need no look-up of
// their own. Pairs nest. End the group before returning to the message loop:
// its snapshot would keep this process blind to other processes' writes. A
// write ends the walk and the snapshot (the group's later reads see the
// store as it is then). FALSE from CeBeginReads when the store cannot be read
// (nothing was begun: do not end), from CeEndReads when no group is open.
BOOL CeBeginReads();
BOOL CeEndReads();
