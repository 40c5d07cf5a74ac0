#include "tests/support/store_faults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/device_paths.h"
#include "platform/sqlite_database.h"

bool ForEachStepFault(const std::function<bool()>& prepare, const std::function<bool()>& operation,
                      const std::function<void(const StoreFaultRun&)>& verify) {
    for (int code : StoreFaultCodes) {
        for (int step = 1;; ++step) {
            if (!prepare()) return false;
            InjectStepFault(step, code);
            StoreFaultRun run{code, step, operation()};
            const bool reached = !StepFaultPending();
            InjectStepFault(0, SQLITE_OK);
            verify(run);
            if (!reached) {
                // An operation that never reaches a failure steps no statement
                // through the store's wrapper: its faults would go untested.
                EXPECT_GT(step, 1) << "no fault fired: " << Describe(run);
                EXPECT_TRUE(run.succeeded) << "without a failure: " << Describe(run);
                break;
            }
        }
    }
    return true;
}

void UseFreshDeviceRoot(const std::string& base) {
    static int roots = 0;
    std::string root = base + "/fresh-" + std::to_string(++roots);
    std::filesystem::create_directories(root + "/fs");
    setenv("TAPORA_DEVICE", root.c_str(), 1);
}

void ReopenStores() {
    std::string root = DeviceRoot();
    root = root.ends_with("/.") ? root.substr(0, root.size() - 2) : root + "/.";
    setenv("TAPORA_DEVICE", root.c_str(), 1);
}

void StampLayout(const char* fileName, int version) {
    sqlite3* db = nullptr;
    const std::string path = DeviceRoot() + "/" + fileName;
    const std::string stamp = "PRAGMA user_version = " + std::to_string(version);
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
    EXPECT_EQ(sqlite3_exec(db, stamp.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    ReopenStores();
}

int LayoutOf(const char* fileName) {
    sqlite3* db = nullptr;
    int version = -1;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2((DeviceRoot() + "/" + fileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
        version = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return version;
}

std::string IntegrityOf(const char* fileName) {
    std::string path = DeviceRoot() + "/" + fileName;
    if (!std::filesystem::exists(path)) return "ok";  // nothing stored, nothing wrong
    sqlite3* db = nullptr;
    std::string found = "cannot open " + path;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        found = "cannot check";
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            found = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return found;
}

bool TransactionLeftOpen(const char* fileName) {
    sqlite3* db = DeviceDatabase(fileName, nullptr);
    return db && !sqlite3_get_autocommit(db);
}

std::string Describe(const StoreFaultRun& run) {
    return std::string(sqlite3_errstr(run.code)) + " at step " + std::to_string(run.step) +
           (run.succeeded ? ", reported as done" : ", reported as failed");
}
