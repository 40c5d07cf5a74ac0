#include "glossary-editor/entry_rows.h"

#include <cstdlib>
#include <vector>

#include "platform/text.h"

namespace {

struct RowBlock {
    int first = -1;  // the row of rows[0]; -1: unused
    unsigned lastUse = 0;
    std::vector<ListedEntry> rows;
};

// The list's state, process-wide like the editor's; its user-interface
// thread only. The blocks hold at most ListedBlocksKept * ListedBlockRows
// entries whatever the glossary's size.
int Count = 0;
RowBlock Blocks[ListedBlocksKept];
unsigned Uses = 0;
const ListedEntry NoEntry;

// The anchors laid so far, by row; their entries' ids and short forms.
struct Anchor {
    int row;
    EntryId id;
    std::u16string shortForm;
};
std::vector<Anchor> Anchors;
bool AnchorsLaid = false;  // every one there is

// Rows between anchors.
int AnchorSpacing() {
    const int spacing = Count / ListedAnchorCount + 1;
    return spacing < ListedBlockRows ? ListedBlockRows : spacing;
}

// Whether the entry (shortForm, id) comes at or after the anchor in store
// order: by short form ignoring case, unit by unit, then by id.
bool AtOrAfter(const std::u16string& shortForm, EntryId id, const Anchor& anchor) {
    const std::size_t common = shortForm.size() < anchor.shortForm.size() ? shortForm.size() : anchor.shortForm.size();
    for (std::size_t i = 0; i < common; ++i) {
        const WCHAR a = ToLowerUnit(shortForm[i]), b = ToLowerUnit(anchor.shortForm[i]);
        if (a != b) return a > b;
    }
    if (shortForm.size() != anchor.shortForm.size()) return shortForm.size() > anchor.shortForm.size();
    return id >= anchor.id;
}

// The row of the entry (shortForm, id), counted from the nearest anchor at or
// before it; -1 when it cannot be learnt.
int RowOfEntry(const std::u16string& shortForm, EntryId id) {
    const Anchor* before = nullptr;
    for (const Anchor& anchor : Anchors) {
        if (!AtOrAfter(shortForm, id, anchor)) break;
        before = &anchor;
    }
    if (!before) return PositionOfEntry(id);
    const int between = EntriesBetween(before->id, id);
    return between < 0 ? PositionOfEntry(id) : before->row + between;
}

void ForgetAnchors() {
    Anchors.clear();
    AnchorsLaid = false;
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (ToLowerUnit(text[i]) != ToLowerUnit(prefix[i])) return false;
    }
    return true;
}

// Lands on the entry at `row` from where it is nearest: the first entry, the
// last, an anchor, or a row of a block at hand (whose entry may have gone since).
EntryId SeekRow(int row) {
    int fromStart = row;
    int fromEnd = Count - 1 - row;
    int nearestRow = -1;
    EntryId nearestId = 0;
    int nearestDistance = fromStart < fromEnd ? fromStart : fromEnd;
    const auto consider = [&](int known, EntryId id) {
        if (id != 0 && std::abs(row - known) < nearestDistance) {
            nearestRow = known;
            nearestId = id;
            nearestDistance = std::abs(row - known);
        }
    };
    for (const RowBlock& block : Blocks) {
        if (block.first >= 0 && !block.rows.empty()) consider(block.first, block.rows[0].id);
    }
    for (const Anchor& anchor : Anchors) consider(anchor.row, anchor.id);
    if (nearestId != 0 && GoToEntry(nearestId) != 0) {
        return row == nearestRow ? nearestId : MoveByEntries(row - nearestRow);
    }
    return fromStart <= fromEnd ? EntryAtPosition(fromStart, false) : EntryAtPosition(fromEnd, true);
}

// Reads the block that holds `row` into the block used least lately.
RowBlock& ReadBlock(int row) {
    RowBlock* oldest = &Blocks[0];
    for (RowBlock& block : Blocks) {
        if (block.lastUse < oldest->lastUse) oldest = &block;
    }
    const int first = row - row % ListedBlockRows;
    const int rows = Count - first < ListedBlockRows ? Count - first : ListedBlockRows;
    std::vector<ListedEntry> read(static_cast<std::size_t>(rows));
    // One snapshot of the store for the seek and the whole block.
    if (BeginGlossaryReads()) {
        WCHAR shortForm[ShortFormBufferUnits];
        WCHAR expansion[ExpansionBufferUnits];
        EntryId id = SeekRow(first);
        for (int i = 0; i < rows && id != 0; ++i) {
            if (!ReadCurrentEntry(shortForm, expansion)) break;
            read[i] = {id, shortForm, expansion};
            if (i + 1 < rows) id = NextEntry();
        }
        EndGlossaryReads();
    }
    oldest->first = first;
    oldest->rows = std::move(read);
    return *oldest;
}

}  // namespace

int ListStoreEntries() {
    ForgetListedRows();
    ForgetAnchors();
    Count = CountEntries();
    if (Count < 0) Count = 0;
    return Count;
}

int ListedEntryCount() { return Count; }

const ListedEntry& ListedEntryAt(int row) {
    if (row < 0 || row >= Count) return NoEntry;
    RowBlock* found = nullptr;
    for (RowBlock& block : Blocks) {
        if (block.first >= 0 && row >= block.first && row < block.first + static_cast<int>(block.rows.size()))
            found = &block;
    }
    if (!found) found = &ReadBlock(row);
    found->lastUse = ++Uses;
    const std::size_t at = static_cast<std::size_t>(row - found->first);
    return at < found->rows.size() ? found->rows[at] : NoEntry;
}

void InsertListedRow(int row) {
    ++Count;
    ForgetListedRows();
    for (Anchor& anchor : Anchors) {
        if (anchor.row >= row) ++anchor.row;
    }
}

void RemoveListedRow(int row) {
    if (Count > 0) --Count;
    ForgetListedRows();
    std::erase_if(Anchors, [row](const Anchor& anchor) { return anchor.row == row; });
    for (Anchor& anchor : Anchors) {
        if (anchor.row > row) --anchor.row;
    }
}

void ForgetListedRows() {
    for (RowBlock& block : Blocks) block = RowBlock{};
}

void ClearListedRows() {
    Count = 0;
    ForgetListedRows();
    ForgetAnchors();
}

bool LayListedAnchor() {
    if (AnchorsLaid) return false;
    const int row = Anchors.empty() ? 0 : Anchors.back().row + AnchorSpacing();
    if (row >= Count || !BeginGlossaryReads()) {
        AnchorsLaid = true;
        return false;
    }
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    EntryId id = 0;
    if (Anchors.empty()) {
        id = FirstEntry();
    } else if (GoToEntry(Anchors.back().id) != 0) {
        id = MoveByEntries(row - Anchors.back().row);
    }
    const bool read = id != 0 && ReadCurrentEntry(shortForm, expansion);
    EndGlossaryReads();
    // A list the store no longer matches (another process changed it) keeps the anchors it has.
    if (!read) {
        AnchorsLaid = true;
        return false;
    }
    Anchors.push_back({row, id, shortForm});
    return true;
}

int ListedPositionOfEntry(const std::u16string& shortForm, EntryId id) {
    if (id == 0 || !BeginGlossaryReads()) return -1;
    const int position = RowOfEntry(shortForm, id);
    EndGlossaryReads();
    return position;
}

int ListedRowStartingWith(const std::u16string& text, int from) {
    if (text.empty() || Count == 0) return -1;
    int position = -1;
    if (BeginGlossaryReads()) {
        WCHAR shortForm[ShortFormBufferUnits];
        WCHAR expansion[ExpansionBufferUnits];
        const EntryId id = FindAtOrAfter(text.c_str());
        if (id != 0 && ReadCurrentEntry(shortForm, expansion) && StartsWith(shortForm, text)) {
            position = RowOfEntry(shortForm, id);
        }
        EndGlossaryReads();
    }
    if (position < 0) return -1;
    // The rows that begin with it follow one another from `position` on.
    if (from > position && from < Count && StartsWith(ListedEntryAt(from).shortForm, text)) return from;
    return position;
}
