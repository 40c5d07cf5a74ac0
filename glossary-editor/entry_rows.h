// The rows of the editor's list, read from the glossary store as they are
// shown: the count from the store, and a few blocks of rows around those last
// asked for, so that the list opens, scrolls and searches as fast over ten
// million entries as over a thousand, in as little memory. Row i is the entry
// at position i of the store as it was listed; the editor tells of its own
// changes (a row inserted or removed), and ListStoreEntries starts afresh.
// One list per process, on its user-interface thread.
#pragma once
#include <string>

#include "glossary/glossary_store.h"

struct ListedEntry {
    EntryId id = 0;  // 0: the store holds no entry there now, or could not be read
    std::u16string shortForm;
    std::u16string expansion;  // as stored
};

// Rows in one block, read with one walk of the store, and blocks kept.
constexpr int ListedBlockRows = 64;
constexpr int ListedBlocksKept = 8;

// Lists the store's entries as they are now: their count (0 when it cannot
// be learnt), no row read yet.
int ListStoreEntries();
int ListedEntryCount();

// The entry shown at `row`, read with its block when that is not at hand.
// Valid until the next call here.
const ListedEntry& ListedEntryAt(int row);

// The editor's own changes: an entry's row inserted at `row` or removed from
// it, or rows whose texts changed; the rows read are read again.
void InsertListedRow(int row);
void RemoveListedRow(int row);
void ForgetListedRows();
// No rows at all (the glossary emptied).
void ClearListedRows();

// Rows whose entries are known, spread evenly over the list and laid a few
// at a time while the editor is idle, so that type-ahead finds an entry's row
// by counting the entries from the nearest one before it rather than from the
// first (a store's order keeps no positions). At most this many; the
// editor's own changes move them with the rows.
constexpr int ListedAnchorCount = 4096;
// Lays the next anchor, with one short read of the store; false, reading
// nothing, once all are laid.
bool LayListedAnchor();

// The position in the store of the entry `id` of short form `shortForm`,
// counted from the nearest anchor before it (PositionOfEntry counts from the
// first entry); -1 when it is not stored.
int ListedPositionOfEntry(const std::u16string& shortForm, EntryId id);

// Type-ahead: the first row at or after `from` whose short form begins with
// `text`, case ignored, else the first such row of all; -1 when there is none.
int ListedRowStartingWith(const std::u16string& text, int from);
