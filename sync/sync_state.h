// What sync keeps of its own in the device's object store, beside the
// glossary, so that one transaction holds a sync's every change: the glossary
// entries it writes, the merged state, what the store held after the last
// sync, how far each journal was read, this device's id and clock, and the
// records still to be appended to this device's journal. Databases of their
// own ("Tapora sync ..."): the glossary layer knows nothing of them.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "glossary/glossary_store.h"
#include "sync/sync_merge.h"

// Where this device's glossary holds an entry, and the texts that record held
// after the last sync.
struct StoredEntry {
    EntryId local = 0;
    std::u16string shortForm;
    std::u16string expansion;
};

struct KnownJournal {
    CEOID row = 0;
    std::string device;
    std::string generation;
    std::uint64_t offset = 0;    // the bytes read, header included
    SyncStamp lastStamp = 0;     // its newest record
    std::uint64_t lastRead = 0;  // milliseconds since 1970
    std::uint64_t records = 0;   // records read from it
    std::string problem;         // the last problem told of it, so that it is told once
    bool changed = false;
};

struct SyncState {
    std::string device;        // this device's id
    SyncStamp clock = 0;       // the newest stamp made or seen
    CEOID glossary = 0;        // the glossary database the local ids belong to
    std::uint64_t journalSize = 0;  // this device's journal as its last write left it
    MergeState merged;
    std::map<std::string, StoredEntry> stored;           // by entry id: those this glossary holds
    std::map<std::u16string, std::uint32_t> storedOptions;  // options as the registry held them
    std::map<std::string, KnownJournal> journals;        // by file name
    std::vector<std::string> outbox;                     // lines for this device's journal, in order
    std::vector<CEOID> outboxRows;
    // What to write back, and the rows they are in.
    std::set<std::string> changedEntries;
    std::set<std::u16string> changedOrders;
    std::set<std::u16string> changedOptions;
    std::map<std::string, CEOID> entryRows;
    std::map<std::u16string, CEOID> orderRows;
    std::map<std::u16string, CEOID> optionRows;
    bool headerChanged = false;  // device, clock, glossary or journal size
};

// Opens sync's databases (creating them when missing) and reads them; a new
// device gets its id here. False, with the store's problem, when they cannot
// be read or made. Inside the sync's write group.
bool LoadSyncState(SyncState& state, std::string& problem);

// Writes back what changed, in the open write group: false when a write failed
// (the group is then doomed and stores nothing).
bool SaveSyncState(SyncState& state);

// Appends lines to the outbox, in the open write group.
void QueueJournalLines(SyncState& state, const std::vector<std::string>& lines);

// Once the outbox's lines are in the journal: removes their rows and keeps
// the journal's size, in a write group of its own.
bool FinishJournalWrite(SyncState& state);

// Closes the handles LoadSyncState opened.
void CloseSyncState();

// This device's id, made when there is none; empty when the store cannot be
// read or written.
std::string ThisDeviceId();
