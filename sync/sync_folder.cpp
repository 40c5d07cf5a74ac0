#include "sync/sync_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>

#include "glossary/glossary_store.h"
#include "platform/device_paths.h"
#include "platform/object_store.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/parameters.h"
#include "settings/sync_setting.h"
#include "sync/sync_merge.h"
#include "sync/sync_state.h"

namespace {

std::uint64_t WallMilliseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A record of this device's glossary, in store order, and the entry it holds.
struct StoreRecord {
    EntryId id;
    std::u16string shortForm;
    std::u16string expansion;
    std::string entry;
};

// One sync's working state.
struct Pass {
    SyncState state;
    std::uint64_t now;
    SyncReport& report;
    std::vector<std::string> lines;  // this device's new records, for the outbox
};

bool ReadGlossary(std::vector<StoreRecord>& records) {
    if (!BeginGlossaryReads()) return false;
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    bool read = true;
    for (EntryId id = FirstEntry(); id != 0 && read; id = NextEntry()) {
        read = ReadCurrentEntry(shortForm, expansion);
        records.push_back({id, shortForm, expansion, {}});
    }
    read = read && LastSeekReachedEnd();
    EndGlossaryReads();
    return read;
}

void MarkChanged(SyncState& state, const JournalRecord& record) {
    switch (record.kind) {
        case RecordKind::Put:
        case RecordKind::Delete: state.changedEntries.insert(record.entry); break;
        case RecordKind::Order: state.changedOrders.insert(record.orderKey); break;
        case RecordKind::Option: state.changedOptions.insert(record.optionName); break;
    }
}

SyncStamp Tick(Pass& p) {
    p.state.clock = NextStamp(p.state.clock, p.now);
    p.state.headerChanged = true;
    return p.state.clock;
}

// A change of this device's, stamped `stamp` (0: the clock's next).
void Record(Pass& p, JournalRecord record, SyncStamp stamp = 0) {
    record.stamp = stamp ? stamp : Tick(p);
    record.device = p.state.device;
    FoldRecord(p.state.merged, record);
    MarkChanged(p.state, record);
    p.lines.push_back(RecordLine(record));
    ++p.report.recorded;
}

// Another device's record (or this one's, from a conflict copy).
void Take(Pass& p, const JournalRecord& record) {
    if (record.stamp > p.state.clock) {
        p.state.clock = record.stamp;
        p.state.headerChanged = true;
    }
    if (!FoldRecord(p.state.merged, record)) return;
    MarkChanged(p.state, record);
    ++p.report.merged;
}

JournalRecord PutRecord(const std::string& entry, const StoreRecord& r) {
    JournalRecord record;
    record.kind = RecordKind::Put;
    record.entry = entry;
    record.shortForm = r.shortForm;
    record.expansion = r.expansion;
    return record;
}

// Records a put unless the merged state holds the entry with these texts already.
void RecordTexts(Pass& p, const StoreRecord& r) {
    const auto held = p.state.merged.entries.find(r.entry);
    if (held != p.state.merged.entries.end() && !held->second.deleted && held->second.shortForm == r.shortForm &&
        held->second.expansion == r.expansion) {
        return;
    }
    Record(p, PutRecord(r.entry, r));
}

// Where each entry stood in the glossary after the last sync: its record and order key.
struct StoredPlaces {
    std::map<std::string, std::pair<EntryId, std::u16string>> byEntry;
};

// This device's changes: the glossary compared with what the last sync left in
// it. Records that changed in place and now hold what others held (the
// editor's Move up and Move down exchange two expansions) are those entries,
// moved. A record sync does not know is the new half of an edit (the editor
// adds the edited entry and deletes the old one) when a record that went away
// had its short form, or else its expansion; else an entry the merged state
// holds but this glossary lacks, with the same texts (a device joining with
// the same entries, or a write whose bookkeeping was lost); else a new entry.
void RecordGlossaryChanges(Pass& p, std::vector<StoreRecord>& records) {
    SyncState& s = p.state;
    std::map<EntryId, std::string> byLocal;
    for (const auto& [id, place] : s.stored) byLocal[place.local] = id;
    std::vector<StoreRecord*> added;
    std::vector<StoreRecord*> changed;
    std::set<std::string> present;
    for (StoreRecord& r : records) {
        const auto known = byLocal.find(r.id);
        if (known == byLocal.end()) {
            added.push_back(&r);
            continue;
        }
        r.entry = known->second;
        present.insert(r.entry);
        const StoredEntry& place = s.stored[r.entry];
        if (place.shortForm != r.shortForm || place.expansion != r.expansion) changed.push_back(&r);
    }
    std::multimap<std::pair<std::u16string, std::u16string>, std::string> heldBefore;
    std::vector<std::string> changedIds;
    for (StoreRecord* r : changed) {
        heldBefore.emplace(std::make_pair(s.stored[r->entry].shortForm, s.stored[r->entry].expansion), r->entry);
        changedIds.push_back(r->entry);
    }
    std::set<std::string> moved;
    std::vector<StoreRecord*> edited;
    for (StoreRecord* r : changed) {
        const auto held = heldBefore.find({r->shortForm, r->expansion});
        if (held == heldBefore.end()) {
            edited.push_back(r);
            continue;
        }
        r->entry = held->second;
        moved.insert(r->entry);
        heldBefore.erase(held);
    }
    size_t next = 0;
    for (StoreRecord* r : edited) {
        while (moved.count(changedIds[next])) ++next;
        r->entry = changedIds[next++];
    }
    for (StoreRecord* r : changed) {
        s.stored[r->entry] = {r->id, r->shortForm, r->expansion};
        s.changedEntries.insert(r->entry);
        if (!moved.count(r->entry)) RecordTexts(p, *r);
    }
    std::vector<std::string> removed;  // in the order of their records
    for (const auto& [local, id] : byLocal) {
        if (!present.count(id)) removed.push_back(id);
    }
    std::vector<bool> paired(removed.size(), false);
    std::multimap<std::pair<std::u16string, std::u16string>, std::string> unstored;
    for (const auto& [id, e] : s.merged.entries) {
        if (!e.deleted && !s.stored.count(id)) unstored.emplace(std::make_pair(e.shortForm, e.expansion), id);
    }
    for (StoreRecord* r : added) {
        std::string id;
        bool same = false;  // the texts its entry had here before
        for (int pass = 0; pass < 2 && id.empty(); ++pass) {
            for (size_t i = 0; i < removed.size() && id.empty(); ++i) {
                const StoredEntry& gone = s.stored[removed[i]];
                if (!paired[i] && (pass == 0 ? gone.shortForm == r->shortForm : gone.expansion == r->expansion)) {
                    id = removed[i];
                    paired[i] = true;
                    same = gone.shortForm == r->shortForm && gone.expansion == r->expansion;
                }
            }
        }
        if (id.empty()) {
            const auto twin = unstored.find({r->shortForm, r->expansion});
            if (twin != unstored.end()) {
                id = twin->second;
                unstored.erase(twin);
                same = true;
            }
        }
        SyncStamp stamp = 0;
        if (id.empty()) {
            stamp = Tick(p);
            id = EntryIdOf(stamp, s.device);
        }
        r->entry = id;
        s.stored[id] = {r->id, r->shortForm, r->expansion};
        s.changedEntries.insert(id);
        if (stamp) Record(p, PutRecord(id, *r), stamp);
        else if (!same) RecordTexts(p, *r);
    }
    for (size_t i = 0; i < removed.size(); ++i) {
        if (paired[i]) continue;
        s.stored.erase(removed[i]);
        s.changedEntries.insert(removed[i]);
        const auto held = s.merged.entries.find(removed[i]);
        if (held == s.merged.entries.end() || held->second.deleted) continue;
        JournalRecord record;
        record.kind = RecordKind::Delete;
        record.entry = removed[i];
        Record(p, record);
    }
}

StoredPlaces PlacesOf(const SyncState& state) {
    StoredPlaces places;
    for (const auto& [id, place] : state.stored) places.byEntry[id] = {place.local, OrderKeyOf(place.shortForm)};
    return places;
}

// The entries of one short form in another order than the last sync left
// them (moved up or down, or an edited one gone to the end): an order record
// of the order the glossary shows.
void RecordOrderChanges(Pass& p, const std::vector<StoreRecord>& records, const StoredPlaces& before) {
    for (size_t i = 0; i < records.size();) {
        const std::u16string key = OrderKeyOf(records[i].shortForm);
        std::vector<std::string> ids;
        size_t j = i;
        for (; j < records.size() && OrderKeyOf(records[j].shortForm) == key; ++j) ids.push_back(records[j].entry);
        i = j;
        if (ids.size() < 2) continue;
        // Those that were here before, in the order they stood then.
        std::vector<std::pair<EntryId, std::string>> then;
        std::vector<std::string> now;
        for (const std::string& id : ids) {
            const auto place = before.byEntry.find(id);
            if (place == before.byEntry.end() || place->second.second != key) continue;
            then.push_back({place->second.first, id});
            now.push_back(id);
        }
        std::sort(then.begin(), then.end());
        bool same = true;
        for (size_t k = 0; k < then.size(); ++k) same = same && then[k].second == now[k];
        if (same) continue;
        JournalRecord record;
        record.kind = RecordKind::Order;
        record.orderKey = key;
        record.order = ids;
        Record(p, record);
    }
}

// Entries with the same texts made on two devices (each held them before it
// first synced: the desktop's starter entries, one file imported on both)
// are one entry: the smallest id stays, and those of other devices than its
// own are deleted. Every device that has seen them decides alike.
void RecordTwinDeletes(Pass& p) {
    std::map<std::pair<std::u16string, std::u16string>, std::vector<std::string>> byTexts;
    for (const auto& [id, e] : p.state.merged.entries) {
        if (!e.deleted) byTexts[{e.shortForm, e.expansion}].push_back(id);  // in id order
    }
    for (const auto& [texts, ids] : byTexts) {
        for (size_t i = 1; i < ids.size(); ++i) {
            if (ids[i].substr(17) == ids[0].substr(17)) continue;  // made on one device: meant twice
            JournalRecord record;
            record.kind = RecordKind::Delete;
            record.entry = ids[i];
            Record(p, record);
        }
    }
}

// The options that travel with `tapora sync settings on`: the master table's,
// but the panel size, which suits one screen, and the slide actions.
std::vector<const char16_t*> SyncedOptionNames() {
    std::vector<const char16_t*> names;
    for (int i = 0; i < OptionCount; ++i) {
        if (i != PanelSizeOption) names.push_back(OptionRows[i].valueName);
    }
    for (const SlideDirection& d : SlideDirections) names.push_back(d.valueName);
    return names;
}

bool ReadOptionValue(HKEY key, const char16_t* name, std::uint32_t& value) {
    DWORD type = 0, data = 0, size = sizeof data;
    if (RegQueryValueExW(key, name, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS || type != REG_DWORD) {
        return false;
    }
    value = data;
    return true;
}

void RecordOptionChanges(Pass& p) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, OptionsKeyPath, &key) != ERROR_SUCCESS) return;
    for (const char16_t* name : SyncedOptionNames()) {
        std::uint32_t value = 0;
        if (!ReadOptionValue(key, name, value)) continue;
        const auto stored = p.state.storedOptions.find(name);
        if (stored != p.state.storedOptions.end() && stored->second == value) continue;
        p.state.storedOptions[name] = value;
        p.state.changedOptions.insert(name);
        const auto held = p.state.merged.options.find(name);
        if (held != p.state.merged.options.end() && held->second.value == value) continue;
        JournalRecord record;
        record.kind = RecordKind::Option;
        record.optionName = name;
        record.optionValue = value;
        Record(p, record);
    }
    RegCloseKey(key);
}

void ApplyOptions(Pass& p) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, OptionsKeyPath, &key) != ERROR_SUCCESS) return;
    for (const char16_t* name : SyncedOptionNames()) {
        const auto merged = p.state.merged.options.find(name);
        if (merged == p.state.merged.options.end()) continue;
        std::uint32_t value = 0;
        if (ReadOptionValue(key, name, value) && value == merged->second.value) continue;
        const DWORD data = merged->second.value;
        if (RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) != ERROR_SUCCESS) {
            continue;  // left for the next sync
        }
        p.state.storedOptions[name] = data;
        p.state.changedOptions.insert(name);
        p.report.optionsChanged = true;
    }
    RegCloseKey(key);
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ReadOtherJournals(Pass& p, const std::string& folder, std::uint64_t limit) {
    const std::string own = p.state.device + JournalSuffix;
    for (const std::string& name : FolderNames(folder)) {
        if (!IsJournalName(name) || name == own) continue;
        KnownJournal& j = p.state.journals[name];
        for (;;) {
            const JournalReading r = ReadJournal(folder + "/" + name, j.offset, j.generation, limit);
            if (!r.readable) {
                if (r.problem != j.problem) {
                    p.report.messages.push_back(name + ": " + r.problem + "; not read");
                    j.problem = r.problem;
                    j.changed = true;
                }
                break;
            }
            if (!j.problem.empty()) {
                j.problem.clear();
                j.changed = true;
            }
            for (const std::string& skipped : r.skipped) p.report.messages.push_back(name + ": " + skipped + "; skipped");
            for (const JournalRecord& record : r.records) {
                Take(p, record);
                j.lastStamp = std::max(j.lastStamp, record.stamp);
            }
            if (r.device.empty()) break;  // not even the header is whole yet
            const bool moved = r.end != j.offset || r.generation != j.generation;
            if (moved || !r.records.empty() || r.device != j.device) {
                j.records += r.records.size();
                j.device = r.device;
                j.generation = r.generation;
                j.offset = r.end;
                j.lastRead = p.now;
                j.changed = true;
            }
            if (!moved || r.end >= r.size) break;
        }
    }
}

// Deleted entries whose delete is older than the keep time are forgotten,
// here and (see Snapshot) in this device's journal.
bool Expired(const EntryState& e, const Pass& p, const SyncLimits& limits) {
    return e.deleted && (e.stamp >> 16) + limits.tombstoneMilliseconds < p.now;
}

void ForgetExpired(Pass& p, const SyncLimits& limits) {
    for (auto at = p.state.merged.entries.begin(); at != p.state.merged.entries.end();) {
        if (Expired(at->second, p, limits) && !p.state.stored.count(at->first)) {
            p.state.changedEntries.insert(at->first);
            at = p.state.merged.entries.erase(at);
        } else {
            ++at;
        }
    }
}

// Brings the glossary to the merged state: for each short form, the records
// from the first that differs from the merged order on are deleted and the
// merged entries added in order (equal short forms keep creation order).
bool ApplyMergedGlossary(Pass& p, const std::vector<StoreRecord>& records) {
    std::map<std::u16string, std::vector<const StoreRecord*>> current;
    for (const StoreRecord& r : records) current[OrderKeyOf(r.shortForm)].push_back(&r);
    const std::vector<MergedEntry> merged = MergedGlossary(p.state.merged);
    std::map<std::u16string, std::vector<const MergedEntry*>> wanted;
    for (const MergedEntry& e : merged) wanted[OrderKeyOf(e.shortForm)].push_back(&e);
    std::set<std::u16string> keys;
    for (const auto& [key, list] : current) keys.insert(key);
    for (const auto& [key, list] : wanted) keys.insert(key);
    for (const std::u16string& key : keys) {
        const std::vector<const StoreRecord*>& have = current[key];
        const std::vector<const MergedEntry*>& want = wanted[key];
        size_t same = 0;
        while (same < have.size() && same < want.size() && have[same]->entry == want[same]->entry &&
               have[same]->shortForm == want[same]->shortForm && have[same]->expansion == want[same]->expansion) {
            ++same;
        }
        if (same == have.size() && same == want.size()) continue;
        for (size_t k = same; k < have.size(); ++k) {
            if (!DeleteEntry(have[k]->id)) return false;
            const auto place = p.state.stored.find(have[k]->entry);
            if (place != p.state.stored.end() && place->second.local == have[k]->id) p.state.stored.erase(place);
            p.state.changedEntries.insert(have[k]->entry);
        }
        for (size_t k = same; k < want.size(); ++k) {
            const EntryId id = AddEntry(want[k]->shortForm.c_str(), want[k]->expansion.c_str());
            if (id == 0) return false;
            p.state.stored[want[k]->entry] = {id, want[k]->shortForm, want[k]->expansion};
            p.state.changedEntries.insert(want[k]->entry);
        }
        p.report.glossaryChanged = true;
    }
    return true;
}

// What this device's journal must keep: its records that still decide the
// merge (the newest of each entry, its order records where they name a live
// entry, its option values), deletes only for the keep time.
std::string Snapshot(const Pass& p, const SyncLimits& limits) {
    const SyncState& s = p.state;
    std::string lines;
    for (const auto& [id, e] : s.merged.entries) {
        if (e.device != s.device || Expired(e, p, limits)) continue;
        JournalRecord record;
        record.kind = e.deleted ? RecordKind::Delete : RecordKind::Put;
        record.stamp = e.stamp;
        record.entry = id;
        record.shortForm = e.shortForm;
        record.expansion = e.expansion;
        lines += RecordLine(record);
    }
    for (const auto& [key, o] : s.merged.orders) {
        if (o.device != s.device) continue;
        const bool live = std::any_of(o.order.begin(), o.order.end(), [&](const std::string& id) {
            const auto e = s.merged.entries.find(id);
            return e != s.merged.entries.end() && !e->second.deleted;
        });
        if (!live) continue;
        JournalRecord record;
        record.kind = RecordKind::Order;
        record.stamp = o.stamp;
        record.orderKey = key;
        record.order = o.order;
        lines += RecordLine(record);
    }
    for (const auto& [name, o] : s.merged.options) {
        if (o.device != s.device) continue;
        JournalRecord record;
        record.kind = RecordKind::Option;
        record.stamp = o.stamp;
        record.optionName = name;
        record.optionValue = o.value;
        lines += RecordLine(record);
    }
    return lines;
}

void CompactIfLarge(Pass& p, const std::string& path, const SyncLimits& limits) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) <= limits.journalBound) return;
    const std::string lines = Snapshot(p, limits);
    if (static_cast<std::uint64_t>(info.st_size) <= 2 * lines.size()) return;
    std::string problem;
    if (!RewriteJournal(path, p.state.device, StampText(p.state.clock), lines, problem)) {
        p.report.messages.push_back(problem + "; the journal stays as it was");
    }
}

// A glossary made anew (deleted by an uninstall, say) holds none of the
// entries sync knew, which is no delete of them: they are to be written again.
void TakeGlossaryDatabase(SyncState& state) {
    if (state.glossary == GlossaryDatabaseId()) return;
    for (const auto& [id, place] : state.stored) state.changedEntries.insert(id);
    state.stored.clear();
    state.glossary = GlossaryDatabaseId();
    state.headerChanged = true;
}

SyncReport Fail(SyncReport report, SyncOutcome outcome, const std::string& problem) {
    report.outcome = outcome;
    report.problem = problem;
    return report;
}

std::string StoreFailure(const char* what) {
    const std::string problem = ObjectStoreProblem();
    return problem.empty() ? std::string(what) : std::string(what) + ": " + problem;
}

// The folder the registry names: false with the outcome when sync cannot start.
bool FolderToSync(std::string& folder, SyncReport& report) {
    std::u16string named;
    if (!ReadSyncFolder(named)) {
        report = Fail(report, SyncOutcome::Failed, "the registry cannot be read: " + RegistryProblem());
        return false;
    }
    if (named.empty()) {
        report = Fail(report, SyncOutcome::Off, "no sync folder is set (tapora sync folder PATH sets one)");
        return false;
    }
    folder = Utf16ToUtf8(named);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        report = Fail(report, SyncOutcome::FolderMissing,
                      "the sync folder " + folder + " is not there (a disk not mounted?): nothing is synced until it is back");
        return false;
    }
    return true;
}

// One sync at a time on a device root, from its start to its journal's last
// write: two processes appending to one journal would mix their lines. The
// lock goes with the process, however it ends.
struct SyncLock {
    int fd = -1;
    SyncLock() {
        fd = open((DeviceRoot() + "/sync.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (fd >= 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~SyncLock() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::string OwnJournalPath(const std::string& folder, const std::string& device) {
    return folder + "/" + device + JournalSuffix;
}

SyncReport SyncNow(const SyncLimits& limits) {
    SyncReport report;
    std::string folder;
    if (!FolderToSync(folder, report)) return report;
    const SyncLock lock;
    if (OpenGlossaryHandle() != GlossaryOpened) return Fail(report, SyncOutcome::Failed, StoreFailure("cannot open the glossary"));
    if (!BeginBulkChanges()) {
        CloseGlossary();
        return Fail(report, SyncOutcome::Failed, StoreFailure("cannot write the glossary"));
    }
    Pass p{{}, limits.now ? limits.now : WallMilliseconds(), report, {}};
    std::string problem;
    bool done = LoadSyncState(p.state, problem);
    if (done) TakeGlossaryDatabase(p.state);
    std::vector<StoreRecord> records;
    if (done && !ReadGlossary(records)) {
        done = false;
        problem = StoreFailure("cannot read the glossary");
    }
    const bool options = ReadSyncSettings();
    if (done) {
        // The others' records first, so that a new record here with their
        // texts is taken for their entry, and this device's stamps pass theirs.
        ReadOtherJournals(p, folder, limits.readLimit);
        const StoredPlaces before = PlacesOf(p.state);
        RecordGlossaryChanges(p, records);
        RecordOrderChanges(p, records, before);
        RecordTwinDeletes(p);
        if (options) RecordOptionChanges(p);
        ForgetExpired(p, limits);
        if (options) ApplyOptions(p);
        QueueJournalLines(p.state, p.lines);
        done = ApplyMergedGlossary(p, records) && SaveSyncState(p.state);
        if (!done) problem = StoreFailure("cannot write the glossary");
    }
    const bool stored = EndBulkChanges();
    if (done && !stored) problem = StoreFailure("cannot write the glossary");
    if (done && stored) {
        const std::string path = OwnJournalPath(folder, p.state.device);
        std::string outboxText;
        for (const std::string& lines : p.state.outbox) outboxText += lines;
        struct stat info;
        const bool there = stat(path.c_str(), &info) == 0;
        const std::uint64_t size = there ? static_cast<std::uint64_t>(info.st_size) : 0;
        bool written = true;
        if (size < p.state.journalSize) {
            // Shorter than this device left it (deleted, or an old copy
            // restored): written again whole, so that no record of it is missing.
            written = RewriteJournal(path, p.state.device, StampText(p.state.clock), Snapshot(p, limits), problem);
        } else if (!outboxText.empty()) {
            written = AppendToJournal(path, p.state.device, StampText(p.state.clock), outboxText, problem);
        }
        if (!written) {
            report = Fail(report, SyncOutcome::Failed, problem + " (this device's changes are kept to be written next time)");
        } else {
            if (report.outcome == SyncOutcome::Done) CompactIfLarge(p, path, limits);
            p.state.journalSize = stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
            if ((!p.state.outboxRows.empty() || p.state.journalSize != size) && !FinishJournalWrite(p.state)) {
                report.messages.push_back(StoreFailure("the sync outbox cannot be emptied") + "; it is written again next time");
            }
        }
    } else {
        report = Fail(report, SyncOutcome::Failed, problem);
        report.glossaryChanged = report.optionsChanged = false;
    }
    CloseSyncState();
    CloseGlossary();
    return report;
}

bool ReadSyncStatus(SyncStatus& status, std::string& problem) {
    status = SyncStatus{};
    if (!ReadSyncFolder(status.folder)) {
        problem = "the registry cannot be read: " + RegistryProblem();
        return false;
    }
    const std::string folder = Utf16ToUtf8(status.folder);
    struct stat info;
    status.folderPresent = !folder.empty() && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (OpenGlossaryHandle() != GlossaryOpened || !BeginBulkChanges()) {
        problem = StoreFailure("cannot open the glossary");
        CloseGlossary();
        return false;
    }
    SyncReport report;
    Pass p{{}, WallMilliseconds(), report, {}};
    // A new device's id is kept; nothing else is written.
    bool read = LoadSyncState(p.state, problem) && SaveSyncState(p.state);
    std::vector<StoreRecord> records;
    if (read) TakeGlossaryDatabase(p.state);
    if (read && ReadGlossary(records)) {
        // What a sync would record now, counted and thrown away.
        const StoredPlaces before = PlacesOf(p.state);
        RecordGlossaryChanges(p, records);
        RecordOrderChanges(p, records, before);
        status.unrecorded = static_cast<int>(p.lines.size());
    }
    if (!EndBulkChanges()) read = false;
    CloseSyncState();
    CloseGlossary();
    if (!read) return false;
    status.device = p.state.device;
    status.outbox = static_cast<int>(p.state.outbox.size());
    std::set<std::string> listed;
    for (const auto& [file, j] : p.state.journals) {
        PeerStatus peer{file, j.device, j.lastStamp, 0, j.problem};
        if (status.folderPresent && stat((folder + "/" + file).c_str(), &info) == 0 &&
            static_cast<std::uint64_t>(info.st_size) > j.offset) {
            peer.waiting = static_cast<std::uint64_t>(info.st_size) - j.offset;
        }
        status.peers.push_back(peer);
        listed.insert(file);
    }
    if (status.folderPresent) {
        const std::string own = p.state.device + JournalSuffix;
        for (const std::string& name : FolderNames(folder)) {
            if (!IsJournalName(name) || name == own || listed.count(name)) continue;
            PeerStatus peer{name, "", 0, 0, ""};
            if (stat((folder + "/" + name).c_str(), &info) == 0) peer.waiting = static_cast<std::uint64_t>(info.st_size);
            status.peers.push_back(peer);
        }
    }
    return true;
}
