/*
 * Keeps the sync's state in six object store tables of text rows, so that it outlives the process.
 * LoadSyncState opens the tables and fills a SyncState, noting the record ids of rows that may be
 * rewritten or deleted later. SaveSyncState writes back what is marked as changed, through the
 * handles the load left open, so a load must come first. Journal lines wait in the outbox table
 * from QueueJournalLines until FinishJournalWrite deletes them. SaveSyncState begins no write
 * transaction of its own; FinishJournalWrite and ThisDeviceId put one around it.
 */
#include "sync/sync_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "platform/object_store.h"
#include "platform/text.h"

namespace {

constexpr DWORD SyncDatabaseType = 23;

// A table of sync's: a database whose records hold `columns` string
// properties numbered from 1, sorted by the first.
struct Table {
    const char16_t* name;
    WORD columns;
    // INVALID_HANDLE_VALUE means not open; OpenTable and CloseSyncState both go by it.
    HANDLE handle = INVALID_HANDLE_VALUE;
};

// Process-wide like the glossary's handle; the sync's thread only.
Table DeviceTable{u"Tapora sync device", 2};
// The column counts must match the rows SaveSyncState writes and the indexes LoadSyncState reads:
// here the id, d or p, stamp, device, short form, expansion, then the local entry id and the two
// texts held with it.
Table EntryTable{u"Tapora sync entries", 9};
Table OrderTable{u"Tapora sync orders", 4};
Table JournalTable{u"Tapora sync journals", 8};
Table OptionTable{u"Tapora sync options", 5};
Table OutboxTable{u"Tapora sync outbox", 2};
Table* const Tables[] = {&DeviceTable, &EntryTable, &OrderTable, &JournalTable, &OptionTable, &OutboxTable};

using Row = std::vector<std::u16string>;

// Numbers are stored as text too, so a key made of a number sorts rightly only at a fixed width,
// as HexText gives.
CEPROPID Column(int number) { return PropertyId(static_cast<WORD>(number), CEVT_LPWSTR); }

bool OpenTable(Table& table) {
    if (table.handle != INVALID_HANDLE_VALUE) return true;
    CEOID oid = 0;
    table.handle = CeOpenDatabase(&oid, table.name, Column(1), 0, nullptr);
    // A table is created only when the store says it does not exist; after another error, creating
    // it would not help. The second open shows whether the creation worked, so its own result is
    // not looked at.
    if (table.handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        SORTORDERSPEC order{Column(1), 0};
        CeCreateDatabase(table.name, SyncDatabaseType, 1, &order);
        // A zero id makes CeOpenDatabase look the table up by name, so whatever the first call
        // left there is cleared.
        oid = 0;
        table.handle = CeOpenDatabase(&oid, table.name, Column(1), 0, nullptr);
    }
    return table.handle != INVALID_HANDLE_VALUE;
}

// Every row in key order, with its record id.
bool ReadRows(Table& table, std::vector<std::pair<CEOID, Row>>& rows) {
    // Rows are added to what `rows` holds already, so a caller that reuses the vector clears it
    // first.
    std::vector<CEPROPID> ids;
    for (int i = 1; i <= table.columns; ++i) ids.push_back(Column(i));
    BYTE* block = nullptr;
    DWORD size = 0;
    // One statement walks the table.
    if (!CeBeginReads()) return false;
    bool read = true;
    CEOID record = CeSeekDatabase(table.handle, CEDB_SEEK_BEGINNING, 0, nullptr);
    for (; record != 0 && read; record = CeSeekDatabase(table.handle, CEDB_SEEK_CURRENT, 1, nullptr)) {
        WORD count = table.columns;
        // CEDB_ALLOWREALLOC lets the call grow `block` as a record needs, and the same block
        // serves the next record. The strings point into it, so they are copied into the row
        // before the next read; it is freed once, after the walk.
        read = CeReadRecordProps(table.handle, CEDB_ALLOWREALLOC, &count, ids.data(), &block, &size) != 0;
        if (!read) break;
        const auto* values = reinterpret_cast<const CEPROPVAL*>(block);
        Row row;
        for (int i = 0; i < table.columns; ++i) {
            row.push_back((values[i].wFlags & CEDB_PROPNOTFOUND) || !values[i].val.lpwstr ? u"" : values[i].val.lpwstr);
        }
        rows.emplace_back(record, std::move(row));
    }
    // A seek that gives 0 may be the end of the table or a failure, and only the error code tells
    // them apart. It is taken before CeEndReads, which could change it. An empty table ends the
    // same way and counts as read.
    const bool ended = read && GetLastError() == ERROR_FILE_NOT_FOUND;
    CeEndReads();
    LocalFree(block);
    return ended;
}

CEOID WriteRow(Table& table, CEOID record, const Row& row) {
    std::vector<CEPROPVAL> values;
    // The values point at the row's own strings, which therefore have to live until the write
    // returns. A record id of 0 makes a new record; the id written comes back, or 0 on failure.
    for (size_t i = 0; i < row.size(); ++i) values.push_back({Column(static_cast<int>(i + 1)), 0, 0, {row[i].c_str()}});
    return CeWriteRecordProps(table.handle, record, static_cast<WORD>(values.size()), values.data());
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Narrow(const std::u16string& text) {
    std::string ascii;
    // One character comes out for each unit, and a unit outside ASCII becomes '?'. Texts that may
    // hold more, such as file names and messages, go through Utf16ToUtf8 instead.
    for (char16_t u : text) ascii += u < 0x80 ? static_cast<char>(u) : '?';
    return ascii;
}

// The base has to be that of the writer: 16 for HexText, 10 for DecimalText. "10" is 16 in the one
// and 10 in the other. An empty column reads as 0.
std::uint64_t Number(const std::u16string& text, int base) {
    return text.empty() ? 0 : std::strtoull(Narrow(text).c_str(), nullptr, base);
}

std::u16string HexText(std::uint64_t value) { return Wide(StampText(value)); }
std::u16string DecimalText(std::uint64_t value) { return Wide(std::to_string(value)); }

std::string NewDeviceId() {
    std::uint64_t value = 0;
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    // A short read counts as a failure, since part of the value would still be zero. The fallback
    // mixes two 32-bit draws, one in each half, with the steady clock.
    if (fd < 0 || read(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
        value = std::random_device{}() ^ (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    if (fd >= 0) close(fd);
    return StampText(value);
}

std::string StoreProblem(const char* what) {
    const std::string problem = ObjectStoreProblem();
    return problem.empty() ? std::string(what) : std::string(what) + ": " + problem;
}

}  // namespace

bool LoadSyncState(SyncState& state, std::string& problem) {
    state = SyncState{};
    for (Table* table : Tables) {
        if (!OpenTable(*table)) {
            problem = StoreProblem("cannot open the sync state");
            return false;
        }
    }
    std::vector<std::pair<CEOID, Row>> rows;
    // After a failed read the later tables are skipped and their loops find no rows. The state is
    // then incomplete and the result false.
    bool read = ReadRows(DeviceTable, rows);
    for (const auto& [record, row] : rows) {
        if (row[0] == u"device") state.device = Narrow(row[1]);
        else if (row[0] == u"clock") state.clock = Number(row[1], 16);
        else if (row[0] == u"glossary") state.glossary = static_cast<CEOID>(Number(row[1], 10));
        else if (row[0] == u"journal size") state.journalSize = Number(row[1], 10);
    }
    // With no usable id stored, as on a first run, one is made here. The mark has the next save
    // store it; without that, each load would make another.
    if (!IsDeviceId(state.device)) {
        state.device = NewDeviceId();
        state.headerChanged = true;
    }
    rows.clear();
    read = read && ReadRows(EntryTable, rows);
    for (auto& [record, row] : rows) {
        const std::string id = Narrow(row[0]);
        EntryState& e = state.merged.entries[id];
        e.deleted = row[1] == u"d";
        e.stamp = Number(row[2], 16);
        e.device = Narrow(row[3]);
        e.shortForm = row[4];
        e.expansion = row[5];
        const EntryId local = static_cast<EntryId>(Number(row[6], 10));
        // A local id of 0, written as an empty column, means the entry has no place in `stored`.
        if (local != 0) state.stored[id] = {local, row[7], row[8]};
        state.entryRows[id] = record;
    }
    rows.clear();
    read = read && ReadRows(OrderTable, rows);
    for (auto& [record, row] : rows) {
        OrderState& o = state.merged.orders[row[0]];
        o.stamp = Number(row[1], 16);
        o.device = Narrow(row[2]);
        const std::string ids = Narrow(row[3]);
        // "A,B" gives A from 0 to 1, then B from 2 to the end. An empty text gives no ids, and a
        // comma at the end adds no empty one.
        for (size_t start = 0; start < ids.size();) {
            size_t comma = ids.find(',', start);
            if (comma == std::string::npos) comma = ids.size();
            o.order.push_back(ids.substr(start, comma - start));
            start = comma + 1;
        }
        state.orderRows[row[0]] = record;
    }
    rows.clear();
    read = read && ReadRows(JournalTable, rows);
    for (auto& [record, row] : rows) {
        KnownJournal& j = state.journals[Utf16ToUtf8(row[0])];
        j.row = record;
        j.device = Narrow(row[1]);
        j.generation = Narrow(row[2]);
        j.offset = Number(row[3], 10);
        j.lastStamp = Number(row[4], 16);
        j.lastRead = Number(row[5], 10);
        j.records = Number(row[6], 10);
        j.problem = Utf16ToUtf8(row[7]);
    }
    rows.clear();
    read = read && ReadRows(OptionTable, rows);
    for (auto& [record, row] : rows) {
        OptionState& o = state.merged.options[row[0]];
        o.stamp = Number(row[1], 16);
        o.device = Narrow(row[2]);
        o.value = static_cast<std::uint32_t>(Number(row[3], 10));
        // An empty column means no stored value, which differs from a stored 0.
        if (!row[4].empty()) state.storedOptions[row[0]] = static_cast<std::uint32_t>(Number(row[4], 10));
        state.optionRows[row[0]] = record;
    }
    rows.clear();
    read = read && ReadRows(OutboxTable, rows);
    for (auto& [record, row] : rows) {
        // The rows come in the order of their key, the clock in 16 digits, so the blocks of lines
        // stand as they were queued. The two vectors run in step, one record id to one block.
        state.outbox.push_back(Utf16ToUtf8(row[1]));
        state.outboxRows.push_back(record);
    }
    if (!read) problem = StoreProblem("cannot read the sync state");
    return read;
}

bool SaveSyncState(SyncState& state) {
    bool written = true;
    if (state.headerChanged) {
        // The state holds no record ids for these rows, so the table is read again to find them by
        // name. A name not found keeps record 0 and gets a new row.
        std::vector<std::pair<CEOID, Row>> rows;
        written = ReadRows(DeviceTable, rows);
        const Row wanted[] = {{u"device", Wide(state.device)}, {u"clock", HexText(state.clock)},
                              {u"glossary", DecimalText(state.glossary)},
                              {u"journal size", DecimalText(state.journalSize)}};
        for (const Row& row : wanted) {
            CEOID record = 0;
            for (const auto& [id, held] : rows) {
                if (held[0] == row[0]) record = id;
            }
            written = written && WriteRow(DeviceTable, record, row) != 0;
        }
        state.headerChanged = false;
    }
    for (const std::string& id : state.changedEntries) {
        if (!written) break;
        const auto merged = state.merged.entries.find(id);
        // An id marked as changed but gone from the merged entries has its row deleted and its
        // record id dropped.
        if (merged == state.merged.entries.end()) {  // forgotten
            const auto row = state.entryRows.find(id);
            if (row != state.entryRows.end()) written = CeDeleteRecord(EntryTable.handle, row->second) != FALSE;
            state.entryRows.erase(id);
            continue;
        }
        const EntryState& e = merged->second;
        const auto place = state.stored.find(id);
        const StoredEntry none;
        const StoredEntry& at = place == state.stored.end() ? none : place->second;
        const Row row = {Wide(id), e.deleted ? u"d" : u"p", HexText(e.stamp), Wide(e.device), e.shortForm,
                         e.expansion, at.local ? DecimalText(at.local) : u"", at.shortForm, at.expansion};
        // A new entry starts with record 0 here, so WriteRow makes a row. Keeping the id it
        // returns makes the next save update that row instead of adding a second.
        CEOID& record = state.entryRows[id];
        record = WriteRow(EntryTable, record, row);
        written = record != 0;
    }
    state.changedEntries.clear();
    for (const std::u16string& key : state.changedOrders) {
        if (!written) break;
        // at() throws for a key that is not held, so only keys present in the merged orders may be
        // marked. Changed options follow the same rule.
        const OrderState& o = state.merged.orders.at(key);
        std::string ids;
        // The comma is free as a separator because entry ids hold only hexadecimal digits and '-'.
        // LoadSyncState splits the text again.
        for (size_t i = 0; i < o.order.size(); ++i) ids += (i ? "," : "") + o.order[i];
        CEOID& record = state.orderRows[key];
        record = WriteRow(OrderTable, record, {key, HexText(o.stamp), Wide(o.device), Wide(ids)});
        written = record != 0;
    }
    state.changedOrders.clear();
    for (auto& [file, j] : state.journals) {
        // Journals carry their own mark instead of standing in a list, so the whole map is walked
        // and unchanged ones are passed over.
        if (!j.changed || !written) continue;
        j.row = WriteRow(JournalTable, j.row,
                         {Utf8ToUtf16(file), Wide(j.device), Wide(j.generation), DecimalText(j.offset),
                          HexText(j.lastStamp), DecimalText(j.lastRead), DecimalText(j.records),
                          Utf8ToUtf16(j.problem)});
        written = j.row != 0;
        j.changed = false;
    }
    for (const std::u16string& name : state.changedOptions) {
        if (!written) break;
        const OptionState& o = state.merged.options.at(name);
        const auto stored = state.storedOptions.find(name);
        CEOID& record = state.optionRows[name];
        record = WriteRow(OptionTable, record, {name, HexText(o.stamp), Wide(o.device), DecimalText(o.value),
                                                stored == state.storedOptions.end() ? u"" : DecimalText(stored->second)});
        written = record != 0;
    }
    state.changedOptions.clear();
    return written;
}

void QueueJournalLines(SyncState& state, const std::vector<std::string>& lines) {
    // Nothing to queue leaves no empty row. Otherwise the lines of one call become one row and one
    // outbox block, so they need their own LF already.
    if (lines.empty()) return;
    std::string joined;
    for (const std::string& line : lines) joined += line;
    // Keyed by the clock, which only grows, so that the rows read back in order.
    const CEOID record = WriteRow(OutboxTable, 0, {HexText(state.clock), Utf8ToUtf16(joined)});
    state.outbox.push_back(joined);
    state.outboxRows.push_back(record);
}

bool FinishJournalWrite(SyncState& state) {
    if (!CeBeginWrites()) return false;
    for (CEOID row : state.outboxRows) CeDeleteRecord(OutboxTable.handle, row);
    // Marking the header puts the clock and journal size into the same transaction as the deleted
    // outbox rows, so that the stored size and outbox change together.
    state.headerChanged = true;
    SaveSyncState(state);
    const bool stored = CeCommitWrites() != FALSE;
    // The blocks in memory go only once the commit has succeeded; until then they and their record
    // ids stay held.
    if (stored) {
        state.outbox.clear();
        state.outboxRows.clear();
    }
    return stored;
}

void CloseSyncState() {
    for (Table* table : Tables) {
        if (table->handle != INVALID_HANDLE_VALUE) CloseHandle(table->handle);
        // The reset lets a later LoadSyncState open the table again and makes a second close
        // harmless.
        table->handle = INVALID_HANDLE_VALUE;
    }
}

std::string ThisDeviceId() {
    SyncState state;
    std::string problem;
    if (!CeBeginWrites()) return {};
    const bool loaded = LoadSyncState(state, problem);
    // The save runs only after a whole load: a failed read may have put a newly made id in the
    // state, which would replace the stored one.
    const bool saved = loaded && SaveSyncState(state);
    const bool stored = CeCommitWrites() != FALSE;
    // The handles are shared by the process, so after this call a SyncState held elsewhere needs a
    // new load before it can be saved.
    CloseSyncState();
    return loaded && saved && stored ? state.device : std::string();
}
