#include "glossary/glossary_store.h"

#include <algorithm>

#include "platform/message_box.h"

namespace {

const WCHAR GlossaryName[] = u"Glossary";

// This process's handle on the glossary and the database's identifier, which
// CountEntries and DeleteGlossary need. Process-wide because the keyboard and
// the editor each hold exactly one; used only by their interface thread.
HANDLE Glossary = INVALID_HANDLE_VALUE;
CEOID GlossaryOid = 0;

// The block every read of an entry fills, grown as needed and kept while the
// glossary is open (the keyboard reads two entries a keystroke); freed as it
// closes, before the keyboard's library may be unloaded.
BYTE* EntryBlock = nullptr;
DWORD EntryBlockSize = 0;

int Length(const WCHAR* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

// Copies at most `units` - 1 units and the terminator: the store may hold what
// another writer put there, and the caller's buffer is fixed.
void CopyText(WCHAR* to, const WCHAR* from, int units) {
    int n = 0;
    for (; from && from[n] && n < units - 1; ++n) to[n] = from[n];
    to[n] = 0;
}

// Reads the given properties of the current entry; the block is freed by the caller.
bool ReadProperties(WORD& count, const CEPROPID* ids, BYTE*& block) {
    DWORD size = 0;
    block = nullptr;
    if (CeReadRecordProps(Glossary, CEDB_ALLOWREALLOC, &count, ids, &block, &size) != 0) return true;
    LocalFree(block);
    block = nullptr;
    return false;
}

}  // namespace

bool ShortFormAllows(WCHAR unit) {
    switch (unit) {
        case u' ': case u'\n': case u'\r': case u'.': case u',': case u':': case u';': case u'!': case u'?':
        case u'(': case u')': case u'{': case u'}': case u'[': case u']':
            return false;
        default:
            return true;
    }
}

bool CreateGlossary() {
    SORTORDERSPEC order{ShortFormProperty, CEDB_SORT_CASEINSENSITIVE};
    return CeCreateDatabase(GlossaryName, GlossaryType, 1, &order) != 0;
}

GlossaryOpenResult OpenGlossaryHandle() {
    CloseGlossary();
    GlossaryOid = 0;
    Glossary = CeOpenDatabase(&GlossaryOid, GlossaryName, ShortFormProperty, 0, nullptr);
    while (Glossary == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // Open again even when creating failed: another process may just have
        // created it. A failed creation ends the cycle, and its reason is the
        // open's when the database is still missing.
        bool created = CreateGlossary();
        DWORD creationError = GetLastError();
        GlossaryOid = 0;
        Glossary = CeOpenDatabase(&GlossaryOid, GlossaryName, ShortFormProperty, 0, nullptr);
        if (created) continue;
        if (Glossary == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(creationError);
        break;
    }
    if (Glossary != INVALID_HANDLE_VALUE) return GlossaryOpened;
    return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? GlossaryOutOfMemory : GlossaryOpenFailed;
}

bool OpenGlossary() {
    if (OpenGlossaryHandle() != GlossaryOutOfMemory) return true;
    MessageBoxW(nullptr, u"Cannot create glossary. Not enough memory", u"Tapora", MB_SETFOREGROUND);
    return false;
}

bool CloseGlossary() {
    EntryBlock = static_cast<BYTE*>(LocalFree(EntryBlock));
    EntryBlockSize = 0;
    if (Glossary == INVALID_HANDLE_VALUE) return false;
    bool closed = CloseHandle(Glossary) != FALSE;
    Glossary = INVALID_HANDLE_VALUE;
    return closed;
}

EntryId FirstEntry() { return CeSeekDatabase(Glossary, CEDB_SEEK_BEGINNING, 0, nullptr); }

EntryId NextEntry() { return CeSeekDatabase(Glossary, CEDB_SEEK_CURRENT, 1, nullptr); }

EntryId FindAtOrAfter(const WCHAR* text) {
    CEPROPVAL value{ShortFormProperty, 0, 0, {text}};
    return CeSeekDatabase(Glossary, CEDB_SEEK_VALUEGREATER, reinterpret_cast<std::uintptr_t>(&value), nullptr);
}

EntryId EntryAtPosition(int position, bool fromEnd) {
    if (position < 0) return 0;
    return CeSeekDatabase(Glossary, fromEnd ? CEDB_SEEK_END : CEDB_SEEK_BEGINNING, static_cast<std::uintptr_t>(position),
                          nullptr);
}

EntryId MoveByEntries(int offset) {
    return CeSeekDatabase(Glossary, CEDB_SEEK_CURRENT, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(offset)),
                          nullptr);
}

EntryId GoToEntry(EntryId id) { return id == 0 ? 0 : CeSeekDatabase(Glossary, CEDB_SEEK_CEOID, id, nullptr); }

int EntriesBetween(EntryId from, EntryId to) {
    DWORD count = 0;
    return CountRecordsBetween(Glossary, from, to, &count) ? static_cast<int>(count) : -1;
}

int PositionOfEntry(EntryId id) {
    DWORD index = 0;
    if (id == 0 || CeSeekDatabase(Glossary, CEDB_SEEK_CEOID, id, &index) == 0) return -1;
    return static_cast<int>(index);
}

void ReadEntry(WCHAR* shortForm, WCHAR* expansion) { ReadCurrentEntry(shortForm, expansion); }

bool ReadCurrentEntry(WCHAR* shortForm, WCHAR* expansion) {
    shortForm[0] = 0;
    expansion[0] = 0;
    // The two properties an entry has, by name: the store then reads no further.
    const CEPROPID both[2] = {ShortFormProperty, ExpansionProperty};
    WORD count = 2;
    if (CeReadRecordProps(Glossary, CEDB_ALLOWREALLOC, &count, both, &EntryBlock, &EntryBlockSize) == 0) return false;
    const auto* values = reinterpret_cast<const CEPROPVAL*>(EntryBlock);
    CopyText(shortForm, values[0].val.lpwstr, ShortFormBufferUnits);  // null when missing
    CopyText(expansion, values[1].val.lpwstr, ExpansionBufferUnits);
    return true;
}

bool LastSeekReachedEnd() { return GetLastError() == ERROR_FILE_NOT_FOUND; }

bool BeginGlossaryReads() { return CeBeginReads() != FALSE; }

void EndGlossaryReads() { CeEndReads(); }

bool BeginBulkChanges() { return CeBeginWrites() != FALSE; }

bool EndBulkChanges() { return CeCommitWrites() != FALSE; }

bool DeferEntryOrder(std::size_t entries) {
    return CeDeferRecordOrder(static_cast<DWORD>(std::min<std::size_t>(entries, 0xFFFFFFFF))) != FALSE;
}

EntryId AddEntry(const WCHAR* shortForm, const WCHAR* expansion) {
    if (Length(shortForm) > ShortFormUnits || Length(expansion) > ExpansionUnits) return 0;
    CEPROPVAL values[2] = {{ShortFormProperty, 0, 0, {shortForm}}, {ExpansionProperty, 0, 0, {expansion}}};
    return CeWriteRecordProps(Glossary, 0, 2, values);
}

EntryId ReplaceEntry(EntryId old, const WCHAR* shortForm, const WCHAR* expansion) {
    if (!BeginBulkChanges()) return 0;
    const EntryId id = AddEntry(shortForm, expansion);
    const bool replaced = id != 0 && DeleteEntry(old);
    return EndBulkChanges() && replaced ? id : 0;
}

bool DeleteEntry(EntryId id) {
    return CeDeleteRecord(Glossary, id) != FALSE || GetLastError() == ERROR_INVALID_PARAMETER;
}

// Inside one transaction the walk sees its own deletes, and a delete fails
// only when a statement does, which dooms the transaction: so the walk ends
// on an empty store or on a failure that undoes it all.
bool DeleteAllEntries() {
    if (Glossary == INVALID_HANDLE_VALUE || !BeginBulkChanges()) return false;
    bool emptied = true;
    for (EntryId id = FirstEntry(); id != 0 && emptied; id = FirstEntry()) emptied = CeDeleteRecord(Glossary, id) != FALSE;
    return EndBulkChanges() && emptied;
}

int CountEntries() {
    CEOIDINFO info;
    if (Glossary == INVALID_HANDLE_VALUE || !CeOidGetInfo(GlossaryOid, &info)) return -1;
    return static_cast<int>(info.infDatabase.wNumRecords);
}

CEOID GlossaryDatabaseId() { return Glossary == INVALID_HANDLE_VALUE ? 0 : GlossaryOid; }

bool SwapExpansions(EntryId a, EntryId b) {
    const CEPROPID expansionOnly[1] = {ExpansionProperty};
    WORD countA = 1, countB = 1;
    BYTE* blockA = nullptr;
    BYTE* blockB = nullptr;
    // Both writes at once: no reader, and no crash, ever sees one expansion twice.
    if (!BeginBulkChanges()) return false;
    bool swapped = false;
    if (CeSeekDatabase(Glossary, CEDB_SEEK_CEOID, a, nullptr) != 0 && ReadProperties(countA, expansionOnly, blockA) &&
        CeSeekDatabase(Glossary, CEDB_SEEK_CEOID, b, nullptr) != 0 && ReadProperties(countB, expansionOnly, blockB)) {
        auto* expansionA = reinterpret_cast<CEPROPVAL*>(blockA);
        auto* expansionB = reinterpret_cast<CEPROPVAL*>(blockB);
        swapped = !(expansionA->wFlags & CEDB_PROPNOTFOUND) && !(expansionB->wFlags & CEDB_PROPNOTFOUND) &&
                  CeWriteRecordProps(Glossary, b, 1, expansionA) != 0 && CeWriteRecordProps(Glossary, a, 1, expansionB) != 0;
    }
    const bool stored = EndBulkChanges();
    LocalFree(blockA);
    LocalFree(blockB);
    return swapped && stored;
}

bool DeleteGlossary() { return GlossaryOid != 0 && CeDeleteDatabase(GlossaryOid) != FALSE; }

bool OpenExistingGlossary() {
    CloseGlossary();
    GlossaryOid = 0;
    Glossary = CeOpenDatabase(&GlossaryOid, GlossaryName, ShortFormProperty, 0, nullptr);
    return Glossary != INVALID_HANDLE_VALUE;
}
