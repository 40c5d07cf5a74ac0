// Syncing the glossary through a folder that a file-sync tool carries between
// the user's devices. The glossary store stays on the device; each device
// appends what changes in it to its own journal in the folder and takes in
// the others' journals. A sync is one pass: this device's changes, found by
// comparing its glossary with what sync last left there (so that changes made
// by any program count), go to the outbox; the other journals' new records
// are merged; the glossary is brought to the merged state; all of that in one
// transaction of the store. The outbox is then appended to this device's
// journal, which is rewritten smaller (compacted) once it has grown large.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sync/sync_journal.h"

// How long the record of a deleted entry is kept, so that a device that was
// away meanwhile learns of the delete.
constexpr std::uint64_t TombstoneMilliseconds = 90ull * 24 * 60 * 60 * 1000;
// A journal larger than this (and than twice what a rewrite would hold) is compacted.
constexpr std::uint64_t JournalBound = 1024 * 1024;

struct SyncLimits {
    std::uint64_t journalBound = JournalBound;
    std::uint64_t tombstoneMilliseconds = TombstoneMilliseconds;
    std::uint64_t now = 0;  // milliseconds since 1970; 0: the wall clock
    std::uint64_t readLimit = JournalReadLimit;  // the most of a journal read at once
};

enum class SyncOutcome {
    Done,
    Off,            // no sync folder is set
    FolderMissing,  // the folder is not there (an unmounted disk): nothing changed
    Failed,         // the store or this device's journal could not be read or written
};

struct SyncReport {
    SyncOutcome outcome = SyncOutcome::Done;
    std::string problem;                // why, for every outcome but Done
    std::vector<std::string> messages;  // journals refused and records skipped: one line each, told once
    int recorded = 0;                   // changes of this device's journal
    int merged = 0;                     // records of other devices that changed the merged state
    bool glossaryChanged = false;       // the glossary was written
    bool optionsChanged = false;        // option values were written
};

// One sync with the folder the registry names.
SyncReport SyncNow(const SyncLimits& limits = {});

struct PeerStatus {
    std::string file;        // the journal's name in the folder
    std::string device;
    SyncStamp lastChange = 0;  // its newest record's stamp; 0: none read
    std::uint64_t waiting = 0;  // bytes not yet read
    std::string problem;
};

struct SyncStatus {
    std::u16string folder;   // empty: sync is off
    bool folderPresent = false;
    std::string device;      // this device's id
    std::vector<PeerStatus> peers;
    int outbox = 0;          // batches of records not yet in this device's journal
    int unrecorded = -1;     // changes of the glossary not yet journalled; -1: not known
};

// What the sync folder holds and what waits; false with `problem` when the
// store cannot be read.
bool ReadSyncStatus(SyncStatus& status, std::string& problem);

// The journal file of this device in `folder`.
std::string OwnJournalPath(const std::string& folder, const std::string& device);
