// Merging the journals: what the records of every device, in any order and
// any number of times, make of the glossary. Each entry keeps the newest of
// its records (by stamp, then device id): the last edit wins, a delete wins
// over an older edit and an edit newer than a delete brings the entry back.
// The entries of one order key (the short form as the glossary sorts it)
// follow the newest order record of that key; entries it does not name follow
// them by entry id, which is creation order. The state is a pure function of
// the set of records seen, so two devices that have seen the same journals
// hold the same glossary.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "sync/sync_journal.h"

struct EntryState {
    bool deleted = false;
    std::u16string shortForm;
    std::u16string expansion;
    SyncStamp stamp = 0;
    std::string device;
};

struct OrderState {
    SyncStamp stamp = 0;
    std::string device;
    std::vector<std::string> order;
};

// An option's value (with `tapora sync settings on`): the newest record wins.
struct OptionState {
    SyncStamp stamp = 0;
    std::string device;
    std::uint32_t value = 0;
};

struct MergeState {
    std::map<std::string, EntryState> entries;      // by entry id
    std::map<std::u16string, OrderState> orders;    // by order key
    std::map<std::u16string, OptionState> options;  // by value name
};

// Takes a record in; true when it is newer than what the state held.
bool FoldRecord(MergeState& state, const JournalRecord& record);

// The key the glossary sorts a short form by: each unit in lower case.
std::u16string OrderKeyOf(const std::u16string& shortForm);

struct MergedEntry {
    std::string entry;
    std::u16string shortForm;
    std::u16string expansion;
    bool operator==(const MergedEntry&) const = default;
};

// Every live entry in the glossary's order: by order key, then merged order.
std::vector<MergedEntry> MergedGlossary(const MergeState& state);

// The clock's next stamp after `last` at wall-clock time `nowMilliseconds`:
// later than `last` and every stamp seen, whatever the wall clock says.
SyncStamp NextStamp(SyncStamp last, std::uint64_t nowMilliseconds);
