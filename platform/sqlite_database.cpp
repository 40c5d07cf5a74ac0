#include "platform/sqlite_database.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
    std::string fileName;  // below the device root
    std::string root;      // the device root it was opened in
    std::string path;      // the database file this connection was opened on
    sqlite3* db = nullptr;
    // Prepared statements by the address of their SQL text, which callers
    // give as literals; the text is compared too, so another text at a
    // reused address is prepared anew.
    std::unordered_map<const char*, sqlite3_stmt*> statements;
    int writeDepth = 0;          // BeginWrites not yet ended; the outermost began the transaction
    bool doomed = false;         // a statement failed inside the open write transaction
    int lastError = SQLITE_OK;   // of the last failed statement
    Clock::time_point waitStart; // when the current wait for a lock began

    ~Connection() {
        for (auto& entry : statements) sqlite3_finalize(entry.second);
        if (db) sqlite3_close(db);
    }
};

// The open connections, one per database file name. Process-wide because
// every store call of this process shares one connection per file; touched
// only by the thread that runs the stores (the user-interface thread).
std::vector<std::unique_ptr<Connection>> Connections;

// The result code of the last connection that could not be opened; same thread.
int OpenError = SQLITE_OK;

// The fault injection of InjectStepFault: steps left until the failing one
// (0: off) and its code. Set only by tests, on the thread that runs the
// stores; in the product it stays 0 and costs StepStatement one comparison.
int StepsUntilFault = 0;
int FaultCode = SQLITE_OK;

Connection* ConnectionOf(sqlite3* db) {
    for (auto& connection : Connections) {
        if (connection->db == db) return connection.get();
    }
    return nullptr;
}

void NoteFailure(sqlite3* db, int code) {
    Connection* c = ConnectionOf(db);
    if (!c) {
        OpenError = code;  // a connection still being opened
        return;
    }
    c->lastError = code;
    if (c->writeDepth > 0) c->doomed = true;
}

// Rollbacks are never injected with faults: they are what recovers from them.
void RollBack(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

int InjectedFault(sqlite3_stmt* statement) {
    if (FaultCode != SQLITE_FULL) RollBack(sqlite3_db_handle(statement));
    return FaultCode;
}

bool RunCached(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = CachedStatement(db, sql);
    if (!s) return false;
    StatementReset reset{s};
    return StepStatement(s) == SQLITE_DONE;
}

// Waits for another connection's lock with growing pauses, giving up once
// BusyTimeoutMilliseconds of wall-clock time have passed since the first try.
int WaitWhileBusy(void* context, int attempt) {
    Clock::time_point& start = static_cast<Connection*>(context)->waitStart;
    const Clock::time_point now = Clock::now();
    if (attempt == 0) start = now;
    const auto left = std::chrono::milliseconds(BusyTimeoutMilliseconds) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    if (left.count() <= 0) return 0;
    static const int Pauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int pause = Pauses[std::min<int>(attempt, std::size(Pauses) - 1)];
    sqlite3_sleep(static_cast<int>(std::min<long long>(pause, left.count())));
    return 1;
}

// Runs `sql` until it succeeds, fails for another reason than a lock, or the
// deadline passes. Used while opening, before the busy handler is installed:
// switching a new database to WAL waits on a lock no busy handler covers.
// `asTransaction` runs it, then `upgrade` when given, between BEGIN and
// COMMIT, rolled back between tries.
bool ExecuteWaiting(sqlite3* db, const char* sql, bool asTransaction, Clock::time_point deadline,
                    SchemaUpgrade upgrade = nullptr) {
    for (;;) {
        bool done = asTransaction ? ExecuteSql(db, "BEGIN") && ExecuteSql(db, sql) && (!upgrade || upgrade(db)) &&
                                        ExecuteSql(db, "COMMIT")
                                  : ExecuteSql(db, sql);
        if (done) return true;
        RollBack(db);
        if ((OpenError != SQLITE_BUSY && OpenError != SQLITE_LOCKED) || Clock::now() >= deadline) return false;
        sqlite3_sleep(5);
    }
}

bool OpenConnection(Connection& c, const char* schema, SchemaUpgrade upgrade) {
    int opened = sqlite3_open_v2(c.path.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
    if (opened != SQLITE_OK) {
        OpenError = opened;
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(BusyTimeoutMilliseconds);
    // The schema runs in a deferred transaction: where every table exists it
    // only reads, so it never waits behind a writer; where one is missing it
    // is created whole, under the write lock, even by two processes at once.
    if (!ExecuteWaiting(c.db, "PRAGMA journal_mode=WAL", false, deadline) ||
        !ExecuteWaiting(c.db, "PRAGMA synchronous=NORMAL", false, deadline) ||
        (schema && *schema && !ExecuteWaiting(c.db, schema, true, deadline, upgrade))) {
        return false;
    }
    sqlite3_busy_handler(c.db, WaitWhileBusy, &c);
    return true;
}

}  // namespace

sqlite3* DeviceDatabase(const char* fileName, const char* schema, SchemaUpgrade upgrade) {
    const std::string root = DeviceRoot();
    auto found = std::find_if(Connections.begin(), Connections.end(),
                              [fileName](const auto& c) { return c->fileName == fileName; });
    if (found != Connections.end()) {
        if ((*found)->root == root) return (*found)->db;
        Connections.erase(found);  // the device root changed: start afresh there
    }
    if (!EnsureDeviceRoot()) {
        OpenError = SQLITE_CANTOPEN;
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->fileName = fileName;
    connection->root = root;
    connection->path = root + "/" + fileName;
    if (!OpenConnection(*connection, schema, upgrade)) return nullptr;
    sqlite3* db = connection->db;
    Connections.push_back(std::move(connection));
    return db;
}

int LastDatabaseError(sqlite3* db) {
    if (!db) return OpenError;
    Connection* c = ConnectionOf(db);
    return c ? c->lastError : SQLITE_ERROR;
}

sqlite3_stmt* CachedStatement(sqlite3* db, const char* sql) {
    Connection* c = ConnectionOf(db);
    if (!c) return nullptr;
    auto found = c->statements.find(sql);
    if (found != c->statements.end()) {
        if (std::strcmp(sqlite3_sql(found->second), sql) == 0) {
            sqlite3_reset(found->second);
            sqlite3_clear_bindings(found->second);
            return found->second;
        }
        sqlite3_finalize(found->second);
        c->statements.erase(found);
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        NoteFailure(db, sqlite3_errcode(db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    c->statements[sql] = statement;
    return statement;
}

int StepStatement(sqlite3_stmt* statement) {
    int result = StepsUntilFault != 0 && --StepsUntilFault == 0 ? InjectedFault(statement) : sqlite3_step(statement);
    if (result != SQLITE_ROW && result != SQLITE_DONE) NoteFailure(sqlite3_db_handle(statement), result);
    return result;
}

bool ExecuteSql(sqlite3* db, const char* sql) {
    for (const char* rest = sql; rest && *rest;) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, rest, -1, &s, &rest) != SQLITE_OK) {
            NoteFailure(db, sqlite3_errcode(db));
            sqlite3_finalize(s);
            return false;
        }
        if (!s) continue;  // only spaces or a comment were left
        int result;
        while ((result = StepStatement(s)) == SQLITE_ROW) {
        }
        sqlite3_finalize(s);
        if (result != SQLITE_DONE) return false;
    }
    return true;
}

bool BeginWrites(sqlite3* db) {
    Connection* c = ConnectionOf(db);
    if (!c) return false;
    if (c->writeDepth > 0) {
        if (c->doomed) return false;
        ++c->writeDepth;
        return true;
    }
    if (!RunCached(db, "BEGIN IMMEDIATE")) return false;
    c->writeDepth = 1;
    c->doomed = false;
    return true;
}

bool CommitWrites(sqlite3* db) {
    Connection* c = ConnectionOf(db);
    if (!c || c->writeDepth == 0) return false;
    if (--c->writeDepth > 0) return !c->doomed;
    const bool committed = !c->doomed && RunCached(db, "COMMIT");
    if (!committed) RollBack(db);
    c->doomed = false;
    return committed;
}

bool InWriteTransaction(sqlite3* db) {
    const Connection* c = ConnectionOf(db);
    return c && c->writeDepth > 0;
}

WriteTransaction::WriteTransaction(sqlite3* db) : db_(db) {
    started_ = db_ && BeginWrites(db_);
    if (started_) changesAtStart_ = sqlite3_total_changes(db_);
}

WriteTransaction::~WriteTransaction() {
    if (!started_ || done_) return;
    Connection* c = ConnectionOf(db_);
    if (!c || c->writeDepth == 0) return;
    if (--c->writeDepth > 0) {
        // What this operation wrote cannot be taken back alone.
        if (sqlite3_total_changes(db_) != changesAtStart_) c->doomed = true;
        return;
    }
    RollBack(db_);
    c->doomed = false;
}

bool WriteTransaction::Commit() {
    if (!started_ || done_) return false;
    done_ = true;
    return CommitWrites(db_);
}

ReadTransaction::ReadTransaction(sqlite3* db) : db_(db) {
    Connection* c = ConnectionOf(db_);
    started_ = c && c->writeDepth == 0 && sqlite3_get_autocommit(db_) && RunCached(db_, "BEGIN");
}

ReadTransaction::~ReadTransaction() {
    if (started_ && !RunCached(db_, "COMMIT")) RollBack(db_);
}

void InjectStepFault(int step, int code) {
    StepsUntilFault = step > 0 ? step : 0;
    FaultCode = code;
}

bool StepFaultPending() { return StepsUntilFault != 0; }
