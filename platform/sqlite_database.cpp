#include "platform/sqlite_database.h"

#include <map>
#include <memory>
#include <string>

#include "platform/device_paths.h"

namespace {

struct Connection {
    std::string path;  // the database file this connection was opened on
    sqlite3* db = nullptr;
    std::map<std::string, sqlite3_stmt*> statements;

    ~Connection() {
        for (auto& entry : statements) sqlite3_finalize(entry.second);
        if (db) sqlite3_close(db);
    }
};

// Open connections by database file name. Process-wide because every store
// call of this process shares one connection per file; touched only by the
// thread that runs the stores (the user-interface thread).
std::map<std::string, std::unique_ptr<Connection>> Connections;

constexpr int BusyTimeoutMilliseconds = 10000;

// Runs `sql`, waiting while another connection holds a lock the busy handler
// does not cover (switching a new database to WAL is one).
bool ExecuteWaiting(sqlite3* db, const char* sql) {
    for (int waited = 0;; waited += 5) {
        int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (result == SQLITE_OK) return true;
        if ((result != SQLITE_BUSY && result != SQLITE_LOCKED) || waited >= BusyTimeoutMilliseconds) return false;
        sqlite3_sleep(5);
    }
}

sqlite3* OpenConnection(const std::string& path, const char* schema) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, BusyTimeoutMilliseconds);
    if (!ExecuteWaiting(db, "PRAGMA journal_mode=WAL") || !ExecuteWaiting(db, "PRAGMA synchronous=NORMAL")) {
        sqlite3_close(db);
        return nullptr;
    }
    // The schema is created under the write lock so two processes starting at
    // once do not race on it.
    if (schema && *schema) {
        bool ok = ExecuteWaiting(db, "BEGIN IMMEDIATE") && ExecuteSql(db, schema) && ExecuteSql(db, "COMMIT");
        if (!ok) {
            ExecuteSql(db, "ROLLBACK");
            sqlite3_close(db);
            return nullptr;
        }
    }
    return db;
}

}  // namespace

sqlite3* DeviceDatabase(const char* fileName, const char* schema) {
    std::string path = DeviceRoot() + "/" + fileName;
    auto found = Connections.find(fileName);
    if (found != Connections.end()) {
        if (found->second->path == path) return found->second->db;
        Connections.erase(found);  // the device root changed: start afresh there
    }
    if (!EnsureDeviceRoot()) return nullptr;
    sqlite3* db = OpenConnection(path, schema);
    if (!db) return nullptr;
    auto connection = std::make_unique<Connection>();
    connection->path = path;
    connection->db = db;
    Connections[fileName] = std::move(connection);
    return db;
}

sqlite3_stmt* CachedStatement(sqlite3* db, const char* sql) {
    for (auto& entry : Connections) {
        Connection& c = *entry.second;
        if (c.db != db) continue;
        auto found = c.statements.find(sql);
        if (found != c.statements.end()) {
            sqlite3_reset(found->second);
            sqlite3_clear_bindings(found->second);
            return found->second;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return nullptr;
        }
        c.statements[sql] = statement;
        return statement;
    }
    return nullptr;
}

bool ExecuteSql(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

WriteTransaction::WriteTransaction(sqlite3* db) : db_(db) {
    started_ = db_ && ExecuteSql(db_, "BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
    if (started_ && !done_) ExecuteSql(db_, "ROLLBACK");
}

bool WriteTransaction::Commit() {
    if (!started_ || done_) return false;
    done_ = ExecuteSql(db_, "COMMIT");
    return done_;
}
