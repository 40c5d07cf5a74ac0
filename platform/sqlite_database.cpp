#include "platform/sqlite_database.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// How a connection was opened. A file that cannot be written is read through
// SQLite's read-only mode, which shares the WAL index with writers; where even
// that index cannot be made, through its immutable mode, which reads the
// database file alone without locks, and is used only where that file holds
// every commit and no process of this user can start writing (see
// ImmutableIsSafe).
enum class Access { Writable, ReadOnly, Immutable };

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
    bool opened = false;         // its opening is over
    Access access = Access::Writable;
    std::string whyReadOnly;     // what made the open for writing fail, for messages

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

// The last failure of each file, for DatabaseProblem: its name and the cause.
// Kept apart from the connections, which a failed open does not leave.
// Process-wide and the stores' thread, like the connections.
struct Problem {
    std::string fileName;
    std::string text;
};
std::vector<Problem> Problems;

void SetProblem(const std::string& fileName, const std::string& text) {
    for (Problem& p : Problems) {
        if (p.fileName == fileName) {
            p.text = text;
            return;
        }
    }
    Problems.push_back({fileName, text});
}

// A failure's cause in words: SQLite's text for its code, and the system's
// for the last system call SQLite saw fail, where the code comes from one.
std::string CauseOf(sqlite3* db, int code, bool fromSystem) {
    std::string cause = sqlite3_errstr(code);
    const int primary = code & 0xFF;
    const int error = db ? sqlite3_system_errno(db) : 0;
    if (fromSystem && error != 0 &&
        (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL ||
         primary == SQLITE_READONLY || primary == SQLITE_PERM)) {
        cause += std::string(": ") + std::strerror(error);
    }
    return cause;
}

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

void NoteFailure(sqlite3* db, int code, bool fromSystem = true) {
    Connection* c = ConnectionOf(db);
    if (!c) {
        OpenError = code;
        return;
    }
    c->lastError = code;
    if (c->writeDepth > 0) c->doomed = true;
    // A write to a store opened for reading only fails for the reason it was.
    const bool unwritable = c->opened && c->access != Access::Writable && code == SQLITE_READONLY;
    SetProblem(c->fileName, c->fileName + ": " +
                                (unwritable ? "cannot be written: " + c->whyReadOnly : CauseOf(db, code, fromSystem)));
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

bool Busy(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }

// Runs `body` between `begin` and COMMIT until it succeeds, fails for another
// reason than a lock, or the deadline passes; rolled back between tries. Used
// while opening, before the busy handler is installed: switching a new
// database to WAL waits on a lock no busy handler covers. Null `begin` runs
// the body alone.
template <typename Body>
bool RunWaiting(Connection& c, const char* begin, Clock::time_point deadline, Body body) {
    for (;;) {
        c.lastError = SQLITE_OK;
        if ((!begin || ExecuteSql(c.db, begin)) && body() && (!begin || ExecuteSql(c.db, "COMMIT"))) return true;
        RollBack(c.db);
        if (!Busy(c.lastError) || Clock::now() >= deadline) return false;
        sqlite3_sleep(5);
    }
}

// What opening finds in a file: its layout and whether an older release
// left something in it.
struct LayoutState {
    bool empty = false;  // no table at all: a new file
    int version = 0;
    bool leftovers = false;
};

bool ReadLayoutState(sqlite3* db, const StoreLayout& layout, LayoutState& state) {
    int tables = 0;
    state = LayoutState{};
    if (!QueryNumber(db, "PRAGMA user_version", state.version) ||
        !QueryNumber(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", tables)) {
        return false;
    }
    state.empty = state.version == 0 && tables == 0;
    if (state.version == 0 && !state.empty && layout.unstampedLayout) {
        state.version = layout.unstampedLayout(db);
        if (state.version < 0) return false;
    }
    if (state.version == layout.version && layout.leftovers) {
        const int found = layout.leftovers(db);
        if (found < 0) return false;
        state.leftovers = found != 0;
    }
    return true;
}

// Refuses the file for a reason of its layout: nothing is tried after it.
bool Refuse(Connection& c, const std::string& why) {
    c.lastError = SQLITE_CANTOPEN;
    SetProblem(c.fileName, c.fileName + " " + why);
    return false;
}

bool RefuseNewer(Connection& c, const StoreLayout& layout, int version) {
    return Refuse(c, "has layout " + std::to_string(version) + ", newer than this release's " +
                         std::to_string(layout.version) + ": a later release wrote it, and it is left as it is");
}

enum class Opening { Opened, Failed, Refused };

// One step towards the current layout, under the write lock: makes a new file,
// or runs the migration from the file's layout, or takes in what an older
// release left. False with `refused` set when the file is of no layout this
// release can bring up to date.
bool TakeLayoutStep(Connection& c, const StoreLayout& layout, bool& refused) {
    LayoutState state;
    // Read again under the lock: another process may have taken the step.
    if (!ReadLayoutState(c.db, layout, state)) return false;
    const auto stamp = [&c](int version) {
        return ExecuteSql(c.db, ("PRAGMA user_version = " + std::to_string(version)).c_str());
    };
    if (state.version > layout.version) {
        refused = true;
        return RefuseNewer(c, layout, state.version);
    }
    if (state.empty) return ExecuteSql(c.db, layout.schema) && stamp(layout.schemaVersion);
    if (state.version < layout.version) {
        const LayoutMigration* const end = layout.migrations + layout.migrationCount;
        const LayoutMigration* m = std::find_if(layout.migrations, end, [&state](const LayoutMigration& step) {
            return step.from == state.version;
        });
        if (m == end || m->to <= m->from) {
            refused = true;
            return Refuse(c, "has layout " + std::to_string(state.version) + ", which this release cannot convert");
        }
        return (!m->run || m->run(c.db)) && stamp(m->to);
    }
    return !state.leftovers || layout.repair(c.db);
}

// Brings the file to the current layout. Each pass first reads, in a deferred
// transaction that takes no write lock, and only where something is to be
// done takes one step in a write transaction of its own.
Opening PrepareLayout(Connection& c, const StoreLayout& layout, Clock::time_point deadline) {
    for (int pass = 0; pass <= layout.migrationCount + 2; ++pass) {
        LayoutState state;
        if (!RunWaiting(c, "BEGIN", deadline, [&] { return ReadLayoutState(c.db, layout, state); })) {
            return Opening::Failed;
        }
        if (state.version > layout.version) return RefuseNewer(c, layout, state.version), Opening::Refused;
        if (!state.empty && state.version == layout.version && !state.leftovers) return Opening::Opened;
        bool refused = false;
        if (!RunWaiting(c, "BEGIN IMMEDIATE", deadline, [&] { return TakeLayoutStep(c, layout, refused); })) {
            return refused ? Opening::Refused : Opening::Failed;
        }
    }
    Refuse(c, "cannot be brought up to date: its layout does not settle");
    return Opening::Refused;
}

// A file opened for reading only is read as it is: from the oldest layout
// this release reads up to its own.
Opening CheckReadableLayout(Connection& c, const StoreLayout& layout, Clock::time_point deadline) {
    LayoutState state;
    if (!RunWaiting(c, "BEGIN", deadline, [&] { return ReadLayoutState(c.db, layout, state); })) {
        return Opening::Failed;
    }
    if (state.version > layout.version) return RefuseNewer(c, layout, state.version), Opening::Refused;
    if (state.empty || state.version < layout.oldestReadable) {
        Refuse(c, "has layout " + std::to_string(state.version) + ", which must be converted to be read, and it " +
                      "cannot be written: " + c.whyReadOnly);
        return Opening::Refused;
    }
    return Opening::Opened;
}

void CloseDatabase(Connection& c) {
    for (auto& entry : c.statements) sqlite3_finalize(entry.second);
    c.statements.clear();
    if (c.db) sqlite3_close(c.db);
    c.db = nullptr;
}

// Opens c.db; on failure notes why, for the connection being opened.
bool OpenFile(Connection& c, const char* name, int flags) {
    const int opened = sqlite3_open_v2(name, &c.db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened == SQLITE_OK) return true;
    NoteFailure(c.db, sqlite3_extended_errcode(c.db));
    return false;
}

Opening OpenForWriting(Connection& c, const StoreLayout* layout, Clock::time_point deadline) {
    if (!OpenFile(c, c.path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return Opening::Failed;
    // SQLite opens a file it may not write for reading, silently.
    if (sqlite3_db_readonly(c.db, "main") == 1) {
        c.lastError = SQLITE_READONLY;
        SetProblem(c.fileName, c.fileName + ": " + std::strerror(EACCES));
        return Opening::Failed;
    }
    // A file of a newer layout is refused before anything is written to it.
    int version = 0;
    const auto readVersion = [&] { return QueryNumber(c.db, "PRAGMA user_version", version); };
    if (layout && !RunWaiting(c, nullptr, deadline, readVersion)) return Opening::Failed;
    if (layout && version > layout->version) return RefuseNewer(c, *layout, version), Opening::Refused;
    if (!RunWaiting(c, nullptr, deadline, [&c] { return ExecuteSql(c.db, "PRAGMA journal_mode=WAL"); }) ||
        !RunWaiting(c, nullptr, deadline, [&c] { return ExecuteSql(c.db, "PRAGMA synchronous=NORMAL"); })) {
        return Opening::Failed;
    }
    return layout ? PrepareLayout(c, *layout, deadline) : Opening::Opened;
}

// A path as a file: URI takes it, every byte outside the unreserved ones escaped.
std::string FileUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char byte : path) {
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9') || std::strchr("/-._~", byte) != nullptr;
        if (unreserved && byte != 0) {
            uri += static_cast<char>(byte);
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0xF];
        }
    }
    return uri;
}

Opening OpenForReading(Connection& c, const StoreLayout* layout, bool immutable, Clock::time_point deadline) {
    const bool opened = immutable ? OpenFile(c, (FileUri(c.path) + "?immutable=1").c_str(),
                                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)
                                  : OpenFile(c, c.path.c_str(), SQLITE_OPEN_READONLY);
    if (!opened) return Opening::Failed;
    c.access = immutable ? Access::Immutable : Access::ReadOnly;
    // The first read opens the WAL and its index: a file that cannot be read
    // fails here rather than at its first use.
    if (layout) return CheckReadableLayout(c, *layout, deadline);
    int tables = 0;
    return QueryNumber(c.db, "SELECT count(*) FROM sqlite_master", tables) ? Opening::Opened : Opening::Failed;
}

// Whether a failure to open for writing may leave the file readable.
bool MayReadInstead(int code) {
    switch (code & 0xFF) {
        case SQLITE_READONLY: case SQLITE_CANTOPEN: case SQLITE_IOERR: case SQLITE_FULL: case SQLITE_PERM: return true;
        default: return false;
    }
}

// The immutable mode reads the database file alone, without locks. That is
// sound only while the file holds every commit, which it does when there is
// no WAL to hold later ones, and while no process writes, which none of this
// user can start where the device root takes no new file (a read-only file
// system or folder: a writer must create the WAL) or has no room for one (the
// WAL index alone takes 32 KiB). A writer appearing later makes a WAL, which
// the next call sees: read-only connections are opened anew at every call.
bool ImmutableIsSafe(const Connection& c) {
    struct stat wal;
    if (stat((c.path + "-wal").c_str(), &wal) == 0 ? wal.st_size != 0 : errno != ENOENT) return false;
    const std::string folder = c.path.substr(0, c.path.rfind('/'));
    if (access(folder.c_str(), W_OK) != 0) return true;
    struct statvfs room;
    constexpr unsigned long long WalIndexBytes = 32768;
    return statvfs(folder.c_str(), &room) == 0 &&
           ((room.f_flag & ST_RDONLY) != 0 ||
            static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < 2 * WalIndexBytes);
}

bool FileExists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string ProblemText(const Connection& c) {
    for (const Problem& p : Problems) {
        if (p.fileName == c.fileName) return p.text.substr(std::min(p.text.size(), c.fileName.size() + 2));
    }
    return sqlite3_errstr(c.lastError);
}

bool OpenConnection(Connection& c, const StoreLayout* layout) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(BusyTimeoutMilliseconds);
    if (EnsureDeviceRoot()) {
        const Opening opened = OpenForWriting(c, layout, deadline);
        if (opened == Opening::Opened) {
            sqlite3_busy_handler(c.db, WaitWhileBusy, &c);
            return true;
        }
        CloseDatabase(c);
        if (opened == Opening::Refused || !MayReadInstead(c.lastError)) return false;
        c.whyReadOnly = ProblemText(c);
    } else {
        c.lastError = SQLITE_CANTOPEN;
        c.whyReadOnly = std::string("the device root cannot be made: ") + std::strerror(errno);
        SetProblem(c.fileName, c.fileName + ": " + c.whyReadOnly);
    }
    if (!FileExists(c.path)) return false;
    const int writeError = c.lastError;
    for (const bool immutable : {false, true}) {
        if (immutable && !ImmutableIsSafe(c)) break;
        const Opening opened = OpenForReading(c, layout, immutable, deadline);
        if (opened == Opening::Opened) {
            sqlite3_busy_handler(c.db, WaitWhileBusy, &c);
            return true;
        }
        const std::string readProblem = ProblemText(c);
        CloseDatabase(c);
        if (opened == Opening::Refused) return false;
        SetProblem(c.fileName, c.fileName + ": " + c.whyReadOnly +
                                   (readProblem == c.whyReadOnly ? "" : "; nor can it be read: " + readProblem));
    }
    c.lastError = writeError;
    return false;
}

// A connection that may be dropped now: nothing of it is in use.
bool Idle(const Connection& c) {
    if (c.writeDepth > 0 || !sqlite3_get_autocommit(c.db)) return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(c.db, nullptr); s; s = sqlite3_next_stmt(c.db, s)) {
        if (sqlite3_stmt_busy(s)) return false;
    }
    return true;
}

}  // namespace

sqlite3* DeviceDatabase(const char* fileName, const StoreLayout* layout) {
    const std::string root = DeviceRoot();
    auto found = std::find_if(Connections.begin(), Connections.end(),
                              [fileName](const auto& c) { return c->fileName == fileName; });
    if (found != Connections.end()) {
        const Connection& c = **found;
        // A store opened for reading only is tried for writing again at the
        // next call that finds it idle: the disk may have room again.
        if (c.root == root && (c.access == Access::Writable || !Idle(c))) return c.db;
        Connections.erase(found);  // or the device root changed: start afresh there
    }
    auto connection = std::make_unique<Connection>();
    Connection& c = *connection;
    c.fileName = fileName;
    c.root = root;
    c.path = root + "/" + fileName;
    // Listed while opening, so that failures on it are noted as its own.
    Connections.push_back(std::move(connection));
    if (!OpenConnection(c, layout)) {
        OpenError = c.lastError != SQLITE_OK ? c.lastError : SQLITE_CANTOPEN;
        std::erase_if(Connections, [&c](const auto& listed) { return listed.get() == &c; });
        return nullptr;
    }
    c.opened = true;
    return c.db;
}

std::string DatabaseProblem(const char* fileName) {
    for (const Problem& p : Problems) {
        if (p.fileName == fileName) return p.text;
    }
    return std::string();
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
    const bool injected = StepsUntilFault != 0 && --StepsUntilFault == 0;
    int result = injected ? InjectedFault(statement) : sqlite3_step(statement);
    if (result != SQLITE_ROW && result != SQLITE_DONE) NoteFailure(sqlite3_db_handle(statement), result, !injected);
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

bool QueryNumber(sqlite3* db, const char* sql, int& number) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        NoteFailure(db, sqlite3_errcode(db));
        sqlite3_finalize(s);
        return false;
    }
    const bool read = StepStatement(s) == SQLITE_ROW;
    if (read) number = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return read;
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
