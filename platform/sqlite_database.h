// The SQLite databases of the device root, shared by the registry and the
// object store. One connection per database file and process, opened on first
// use in WAL mode, and reopened when the device root changes. Prepared
// statements are kept per connection; transactions never are.
//
// Waiting for another process's lock is bounded: each wait ends after at most
// BusyTimeoutMilliseconds of wall-clock time with SQLITE_BUSY. Readers never
// wait for a writer (WAL readers see the last commit); writers wait their turn.
#pragma once
#include <sqlite3.h>

#include <string>

constexpr int BusyTimeoutMilliseconds = 10000;

// One step of a store's layout: brings a file of layout `from` to layout `to`
// (greater), inside the write transaction that then stamps `to` in the file's
// user_version. A kill midway leaves the file of layout `from`, whole.
struct LayoutMigration {
    int from;
    int to;
    bool (*run)(sqlite3* db);  // null when only the number changes
};

// What a store's file holds, by the layout version kept in its user_version.
// A file of an older layout is brought up to date as it opens, one migration
// at a time, each chosen by the version alone; a file of a newer layout is
// refused and left as it is, since this release would misread it.
struct StoreLayout {
    int version;                // the layout this release writes
    const char* schema;         // makes a new file (no table at all) of layout schemaVersion
    int schemaVersion;
    int oldestReadable;         // a store opened only for reading is read as it is from this layout on
    // The layout of a file with tables but no version, which releases before
    // the versions wrote; null: 0. -1 when the file cannot be read.
    int (*unstampedLayout)(sqlite3* db);
    const LayoutMigration* migrations;
    int migrationCount;
    // What an older release, which knows no versions, may have left in a
    // current file: `leftovers` tells (1 yes, 0 no, -1 cannot read) at every
    // open, reading only; `repair` then takes them in, in a write transaction.
    int (*leftovers)(sqlite3* db);
    bool (*repair)(sqlite3* db);
};

// The connection to <device root>/<fileName>, or null when it cannot be opened.
// A file is opened for writing where it can be, else for reading only (a full
// disk, a folder or file that cannot be written, no room for the WAL index):
// then every write fails, and the next call after it tries writing again. With
// `layout` the file is checked, or made, or brought up to date as it opens;
// where nothing needs changing that takes no write lock, so opening never
// waits behind another process's long write. Null `layout`: the connection
// already open, or one to the file as it is.
sqlite3* DeviceDatabase(const char* fileName, const StoreLayout* layout);

// Why the last open of <device root>/<fileName> or the last statement on it
// failed, for a message: the file's name and the cause. Empty when neither has.
std::string DatabaseProblem(const char* fileName);

// The result code of the last failed statement on `db`, or, for null, of the
// last connection that could not be opened.
int LastDatabaseError(sqlite3* db);

// A prepared statement for `sql` on `db`, reset and with its bindings cleared,
// kept for the life of the connection. Null on a preparation error.
sqlite3_stmt* CachedStatement(sqlite3* db, const char* sql);

// sqlite3_step, and the one place where the stores step statements: a failure
// is remembered for LastDatabaseError and dooms the write transaction open on
// the connection.
int StepStatement(sqlite3_stmt* statement);

// Resets a cached statement when it goes out of scope, so no read is left
// open to hold an old snapshot.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset() {
        if (statement) sqlite3_reset(statement);
    }
};

// Runs `sql`, one or more statements without results; true on success.
bool ExecuteSql(sqlite3* db, const char* sql);

// Runs `sql`, one statement, and takes the first column of its first row as
// `number`; false when it fails or gives no row.
bool QueryNumber(sqlite3* db, const char* sql, int& number);

// Write transactions nest. The outermost BeginWrites on a connection begins
// one (BEGIN IMMEDIATE, waiting behind other writers); later ones, until the
// matching CommitWrites, join it, so that operations calling each other write
// all or nothing together. Any statement that fails inside dooms the whole:
// later BeginWrites fail, and the outermost CommitWrites rolls everything back.
// BeginWrites is false when nothing was begun; each true one is ended by one
// CommitWrites (or a WriteTransaction's end).
bool BeginWrites(sqlite3* db);
// True when the writes stand: for the outermost, committed; for a joined one,
// nothing has failed so far. False: the transaction is, or will be, rolled back.
bool CommitWrites(sqlite3* db);

// True while a write transaction is open on `db`.
bool InWriteTransaction(sqlite3* db);

// One operation's writes, rolled back unless committed. Joining an open
// transaction, an uncommitted end that has changed something dooms it.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db);
    ~WriteTransaction();
    bool Started() const { return started_; }
    bool Commit();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

private:
    sqlite3* db_;
    bool started_ = false;
    bool done_ = false;
    int changesAtStart_ = 0;
};

// Several reads seen as one snapshot; inside a write transaction they see it.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
    bool started_ = false;
};

// Fault injection for tests: the `step`-th StepStatement from now (1 is the
// next) fails with `code` (SQLITE_IOERR, SQLITE_FULL, SQLITE_NOMEM) instead of
// running; 0 turns it off. IOERR and NOMEM also roll back the transaction open
// on the connection, as SQLite may do after them; FULL leaves it open.
void InjectStepFault(int step, int code);
// True while the injected failure is still to come.
bool StepFaultPending();
