// The glossary: shortcuts (a short form and its expansion) in the object-store
// database "Glossary", sorted by short form ignoring case. Every process opens
// its own handle with its own position; nothing is cached, so each read sees
// what other processes have written. All operations act on this process's one
// handle; with no open handle every seek finds nothing.
#pragma once
#include <cstddef>

#include "platform/object_store.h"
#include "platform/win_types.h"

using EntryId = CEOID;  // 0: no entry

constexpr DWORD GlossaryType = 22;
constexpr CEPROPID ShortFormProperty = PropertyId(1, CEVT_LPWSTR);
constexpr CEPROPID ExpansionProperty = PropertyId(2, CEVT_LPWSTR);

// Longest short form and expansion, and the buffers ReadEntry fills (terminator
// and some room included).
constexpr int ShortFormUnits = 16;
constexpr int ExpansionUnits = 512;
constexpr int ShortFormBufferUnits = 20;
constexpr int ExpansionBufferUnits = 514;

// False for the units a short form never holds: space, carriage return and
// . , : ; ! ? ( ) { } [ ], and the line feed that would split its line in a
// glossary file (a reference on import can give one).
bool ShortFormAllows(WCHAR unit);

enum GlossaryOpenResult {
    GlossaryOpened,
    GlossaryOutOfMemory,  // the store could not be opened for lack of memory
    GlossaryOpenFailed,   // any other reason: the glossary stays unavailable, silently
};

// Opens the glossary, creating it empty when it does not exist (the cycle ends
// when creating fails). For callers that report failures their own way.
GlossaryOpenResult OpenGlossaryHandle();

// The keyboard's open: on lack of memory shows "Cannot create glossary. Not
// enough memory" and returns false; the keyboard then works without a glossary.
bool OpenGlossary();

bool CreateGlossary();
bool CloseGlossary();

// Seeks: the identifier of the entry landed on, or 0 (no current entry then).
EntryId FirstEntry();
EntryId NextEntry();
// The first entry whose short form sorts at or after `text`, ignoring case.
EntryId FindAtOrAfter(const WCHAR* text);
// The entry at `position` in store order, counted from the first (0 is the
// first) or, with `fromEnd`, back from the last (0 is the last).
EntryId EntryAtPosition(int position, bool fromEnd);
// The entry `offset` entries after the current one, or before it when negative.
EntryId MoveByEntries(int offset);
// Makes the entry `id` current without learning its position; 0 when it is not stored.
EntryId GoToEntry(EntryId id);
// The number of entries from `from` (counted) up to `to` (not counted) in
// store order, 0 when `to` does not come after `from`; -1 when either is not
// stored or the store cannot be read.
int EntriesBetween(EntryId from, EntryId to);

// The entry's 0-based position in store order, or -1 when it does not exist.
int PositionOfEntry(EntryId id);

// Copies the short form and the expansion of the current entry into buffers of
// ShortFormBufferUnits and ExpansionBufferUnits units; both are emptied when
// there is no current entry.
void ReadEntry(WCHAR* shortForm, WCHAR* expansion);
// ReadEntry, and whether the store could read the entry.
bool ReadCurrentEntry(WCHAR* shortForm, WCHAR* expansion);

// After a seek that found nothing: true when it met the end of the glossary,
// false when the store could not be read.
bool LastSeekReachedEnd();

// Adds an entry; returns its identifier, or 0 when it cannot be written or a
// text is longer than its limit.
EntryId AddEntry(const WCHAR* shortForm, const WCHAR* expansion);

// The editor's edit: adds the new entry and deletes `old`, as one change.
// The new entry's identifier, or 0 when the store is as it was.
EntryId ReplaceEntry(EntryId old, const WCHAR* shortForm, const WCHAR* expansion);

// Deletes an entry; true when it is not in the store afterwards (deleted now
// or gone already), false when the store could not be written.
bool DeleteEntry(EntryId id);
// Deletes every entry, all or none; false when the store could not be written.
bool DeleteAllEntries();

// Changes made between these calls reach the store together at the outermost
// EndBulkChanges, or not at all: a failure or a kill midway leaves the
// glossary as it was, and other processes read the old entries meanwhile.
// Pairs nest. Begin gives false when the store cannot be written now (nothing
// is begun then: do not call End, change nothing); End gives false when the
// changes are not stored (nested: when one of them has failed already).
bool BeginBulkChanges();
bool EndBulkChanges();
// Inside bulk changes, about to add `entries` entries in short-form order and
// then only end them: when they outnumber what the store holds, its order is
// built once, at the end (CeDeferRecordOrder). False when the store fails.
bool DeferEntryOrder(std::size_t entries);

// Seeks and reads between these calls see one state of the glossary at the
// cost of one read of the store: the keyboard's look-up after a character.
// Pairs nest. Begin gives false when the store cannot be read (do not call
// End then); the caller ends the pair before returning to its message loop.
bool BeginGlossaryReads();
void EndGlossaryReads();

// The number of entries, or -1 when it cannot be learnt.
int CountEntries();

// The open glossary database's identifier (0 when none is open): a new one
// after the glossary was deleted and made again.
CEOID GlossaryDatabaseId();

// Exchanges the expansions of two entries, both or neither; short forms and
// identifiers stay. False when nothing was exchanged.
bool SwapExpansions(EntryId a, EntryId b);

// Deletes the whole database last opened by this process.
bool DeleteGlossary();

// Opens the glossary only when it exists, creating nothing; false when there
// is none. Uninstalling asks about the glossary only then.
bool OpenExistingGlossary();
