// Fault injection for the stores: an operation is run again and again, with
// the first, second, third ... statement step failing, until it runs through
// without reaching the failure. After every run the store must pass SQLite's
// integrity check, hold no transaction open, hold wholly the old or wholly the
// new contents, and the operation must have said which.
#pragma once
#include <sqlite3.h>

#include <functional>
#include <string>

// The failures every store must survive.
inline constexpr int StoreFaultCodes[] = {SQLITE_IOERR, SQLITE_FULL, SQLITE_NOMEM};

struct StoreFaultRun {
    int code;        // the injected failure
    int step;        // which step failed (1 is the first)
    bool succeeded;  // what the operation reported
};

// For each code and step: runs `prepare` to put the old contents in place
// without faults, runs `operation` with the step failing, and hands the run to
// `verify` with the fault off. Stops for a code at the first run whose failure
// never came, which must have succeeded; a failure must have come at least
// once (the first step), or the operation bypasses the injection and the case
// fails. False when a run could not be prepared.
bool ForEachStepFault(const std::function<bool()>& prepare, const std::function<bool()>& operation,
                      const std::function<void(const StoreFaultRun&)>& verify);

// Points TAPORA_DEVICE at a new, empty device root below `base`: for a run
// that must start without any store. Restoring the old contents in place is
// quicker: every new store file costs a sync of the disk.
void UseFreshDeviceRoot(const std::string& base);

// Makes this process's next store calls open their files afresh, as a new
// process would: the device root stays, named another way ("root/." and back).
void ReopenStores();

// Sets the layout version of <device root>/<fileName> apart from the store,
// as a later release writing its own layout would; then ReopenStores.
void StampLayout(const char* fileName, int version);

// The layout version of <device root>/<fileName>, read apart from the store; -1
// when it cannot be read.
int LayoutOf(const char* fileName);

// "ok", or what PRAGMA integrity_check finds wrong with <device root>/<fileName>,
// read through a connection of its own. A file never made is "ok".
std::string IntegrityOf(const char* fileName);

// Whether this process's connection to <device root>/<fileName> is inside a
// transaction, which would hide other processes' writes and hold their locks.
// Ask after reading the store through its own calls: where this process has
// no connection yet, it opens one without the store's tables.
bool TransactionLeftOpen(const char* fileName);

// How a run is named in a failure message.
std::string Describe(const StoreFaultRun& run);
