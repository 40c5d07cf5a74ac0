#include "glossary/entry_import.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "glossary/exchange_text.h"
#include "glossary/glossary_store.h"
#include "platform/device_paths.h"
#include "platform/text.h"
#include "platform/unit_bytes.h"

namespace {

const char16_t TriggerMarkers[] = u":;/\\!";

// The most entries, and units of text, an import keeps in memory before it
// writes them out as a sorted run: little beside the store's cache.
constexpr std::size_t RunEntries = 65536;
constexpr std::size_t RunUnits = 1 << 21;

// A short form as a file's entry may give it: what the editor accepts, and
// nothing below a space, which would split the line of an exported file.
bool IsValidShortForm(const std::u16string& shortForm) {
    if (shortForm.empty() || shortForm.size() > static_cast<std::size_t>(ShortFormUnits)) return false;
    for (WCHAR unit : shortForm) {
        if (unit < 0x20 || !ShortFormAllows(unit)) return false;
    }
    return true;
}

std::u16string LowerCase(std::u16string text) {
    for (WCHAR& unit : text) unit = ToLowerUnit(unit);
    return text;
}

// The first four units of a terminated text as a number whose order is theirs.
std::uint64_t PrefixOf(const WCHAR* text) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        prefix = prefix << 16 | *text;
        if (*text) ++text;
    }
    return prefix;
}

// -1, 0 or 1 as one terminated short form sorts before, with or after
// another, given their prefixes (PrefixOf), which decide most comparisons.
int CompareShortForms(std::uint64_t prefixA, const WCHAR* a, std::uint64_t prefixB, const WCHAR* b) {
    if (prefixA != prefixB) return prefixA < prefixB ? -1 : 1;
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b ? 0 : *a < *b ? -1 : 1;  // a short form sorts before those it begins
}

// In short-form order; entries of one short form in the file's order, which
// is the order of their texts.
void SortPending(ImportTally& tally) {
    const WCHAR* const text = tally.pendingText.data();
    std::sort(tally.pending.begin(), tally.pending.end(), [text](const PendingEntry& a, const PendingEntry& b) {
        const int compared = CompareShortForms(a.prefix, text + a.shortForm, b.prefix, text + b.shortForm);
        return compared != 0 ? compared < 0 : a.shortForm < b.shortForm;
    });
}

bool StoreEntry(ImportTally& tally, const WCHAR* shortForm, const WCHAR* expansion) {
    if (AddEntry(shortForm, expansion) == 0) {
        tally.storeFailed = true;
        return false;
    }
    ++tally.imported;
    return true;
}

// Where the sorted runs go: the user's temporary folder, else beside the store.
std::string RunFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : DeviceRoot();
}

// What to tell of a run that could not be written to `folder` with `error`.
std::string RunFault(const std::string& folder, int error) {
    const std::string where = "cannot write the entries being sorted to a temporary file in \"" + folder + "\": ";
    switch (error) {
        case ENOSPC: return where + "the disk that holds it is full";
        case EDQUOT: return where + "the disk quota there is used up";
        default: return where + std::strerror(error);
    }
}

// A new temporary file for a run, gone from its folder as soon as it is
// made, so that nothing is left behind however the import ends.
RunFile OpenRunFile(const std::string& folder) {
    std::string name = folder + "/tapora-import-XXXXXX";
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) return nullptr;
    unlink(name.c_str());
    RunFile file(fdopen(descriptor, "w+b"));
    if (!file) {
        const int error = errno;
        close(descriptor);
        errno = error;
    }
    return file;
}

// A run's file holds its entries in order, each as its short form and its
// expansion, their units written as WriteUnit writes them (a byte for most,
// half what they take in memory), each text ended by a 0 byte.
//
// Sorts the pending entries and writes them out as a run, in one write. A run
// that cannot be written, on a full disk say, fails the import: an import is
// never stored in part.
void WriteRun(ImportTally& tally) {
    SortPending(tally);
    std::string run(3 * tally.pendingText.size(), '\0');  // the most the units take
    char* out = run.data();
    const WCHAR* const text = tally.pendingText.data();
    for (const PendingEntry& entry : tally.pending) {
        for (const WCHAR* unit = text + entry.shortForm; *unit; ++unit) out = WriteUnit(out, *unit);
        *out++ = 0;
        for (const WCHAR* unit = text + entry.expansion; *unit; ++unit) out = WriteUnit(out, *unit);
        *out++ = 0;
    }
    run.resize(static_cast<std::size_t>(out - run.data()));
    tally.runEntries += tally.pending.size();
    tally.pending.clear();
    tally.pendingText.clear();
    const std::string folder = RunFolder();
    errno = 0;
    RunFile file = OpenRunFile(folder);
    const bool written = file && std::fwrite(run.data(), 1, run.size(), file.get()) == run.size() &&
                         std::fflush(file.get()) == 0 && std::fseek(file.get(), 0, SEEK_SET) == 0;
    if (written) {
        tally.runs.push_back(std::move(file));
    } else {
        tally.runFault = RunFault(folder, errno ? errno : EIO);
        tally.runs.clear();
    }
}

// Where a merge stands in one run: its next entry, if any, at `at` in its
// buffer (a file's) or in pendingText (the run in memory).
struct RunHead {
    std::FILE* file = nullptr;  // null: the run in memory
    std::string buffer;         // a file's bytes read and not taken yet, from `at`
    std::size_t at = 0;
    std::u16string shortFormText, expansionText;  // a file's entry at the head, read back
    std::size_t next = 0;       // in memory: the place of the entry after this one
    const WCHAR* shortForm = nullptr;  // null at the run's end
    const WCHAR* expansion = nullptr;
    std::uint64_t prefix = 0;  // of the short form, as PendingEntry's
};

constexpr std::size_t RunReadBytes = 1 << 16;

// The length of the entry at `from` in `bytes` (two terminated texts), or 0
// when `bytes` ends before it does.
std::size_t EntryLength(const std::string& bytes, std::size_t from) {
    const std::size_t first = bytes.find('\0', from);
    const std::size_t second = first == std::string::npos ? first : bytes.find('\0', first + 1);
    return second == std::string::npos ? 0 : second + 1 - from;
}

// The units of the terminated bytes at `at` into `text`; false for bytes
// WriteUnit cannot have written.
bool ReadRunText(const char* at, std::u16string& text) {
    const auto* from = reinterpret_cast<const unsigned char*>(at);
    const unsigned char* const end = from + std::strlen(at);
    text.resize(static_cast<std::size_t>(end - from));  // a unit takes a byte at least
    WCHAR* out = text.data();
    while (from != end) {
        if (!ReadUnit(from, end, *out++)) return false;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

// Moves a run on to its next entry; a file that ends inside one, or cannot
// be read, sets `unreadable`.
void Advance(RunHead& head, const ImportTally& tally, bool& unreadable) {
    head.shortForm = head.expansion = nullptr;
    if (!head.file) {
        if (head.next == tally.pending.size()) return;
        const PendingEntry& entry = tally.pending[head.next++];
        head.shortForm = tally.pendingText.data() + entry.shortForm;
        head.expansion = tally.pendingText.data() + entry.expansion;
        head.prefix = entry.prefix;
        return;
    }
    std::size_t length = EntryLength(head.buffer, head.at);
    while (length == 0) {
        head.buffer.erase(0, head.at);
        head.at = 0;
        const std::size_t kept = head.buffer.size();
        head.buffer.resize(kept + RunReadBytes);
        const std::size_t got = std::fread(head.buffer.data() + kept, 1, RunReadBytes, head.file);
        head.buffer.resize(kept + got);
        if (got == 0) {
            unreadable = unreadable || kept > 0 || std::ferror(head.file);
            return;
        }
        length = EntryLength(head.buffer, 0);
    }
    const char* const entry = head.buffer.data() + head.at;
    head.at += length;
    if (!ReadRunText(entry, head.shortFormText) || !ReadRunText(entry + std::strlen(entry) + 1, head.expansionText)) {
        unreadable = true;
        return;
    }
    head.shortForm = head.shortFormText.c_str();
    head.expansion = head.expansionText.c_str();
    head.prefix = PrefixOf(head.shortForm);
}

// The entries of one short form that the glossary holds, or that this import
// stored, while the merge is at that short form. The glossary's entries are
// looked up only where it may hold some: its next short form after the last
// look-up is kept, and every short form the merge meets before that one is
// new to it (the merge stores in the store's order).
struct KnownEntries {
    bool storeMayHold = false;     // the glossary held entries as the merge began
    bool storeEnded = false;       // no stored short form comes after the last look-up
    std::u16string nextStored;     // the first stored short form after the last look-up
    std::u16string shortForm;      // the short form the merge is at
    // Its expansions known: most short forms have one, kept apart, so that
    // the set is filled only for those that have more.
    std::u16string onlyExpansion;
    bool hasOnly = false;
    std::unordered_set<std::u16string> expansions;
};

// Adds an expansion of the short form the merge is at; false when it is known already.
bool AddKnownExpansion(KnownEntries& known, const WCHAR* expansion) {
    if (!known.hasOnly && known.expansions.empty()) {
        known.onlyExpansion = expansion;
        known.hasOnly = true;
        return true;
    }
    if (known.hasOnly) {
        if (known.onlyExpansion == expansion) return false;
        known.expansions.insert(known.onlyExpansion);
        known.hasOnly = false;
    }
    return known.expansions.insert(expansion).second;
}

// Moves on to `shortForm` (sorting after the one before): fills in what the
// glossary holds of it. False when the glossary cannot be read.
bool MoveToShortForm(KnownEntries& known, const WCHAR* shortForm) {
    known.shortForm = shortForm;
    known.hasOnly = false;
    // Dropped rather than cleared: clearing walks every bucket a large set once had.
    if (!known.expansions.empty()) std::unordered_set<std::u16string>().swap(known.expansions);
    if (!known.storeMayHold || known.storeEnded ||
        CompareShortForms(PrefixOf(shortForm), shortForm, PrefixOf(known.nextStored.c_str()),
                          known.nextStored.c_str()) < 0) {
        return true;
    }
    WCHAR stored[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    for (EntryId id = FindAtOrAfter(shortForm); id != 0; id = NextEntry()) {
        if (!ReadCurrentEntry(stored, expansion)) return false;
        const std::u16string lower = LowerCase(stored);
        if (lower != known.shortForm) {
            known.nextStored = lower;
            return true;
        }
        AddKnownExpansion(known, expansion);
    }
    known.storeEnded = true;
    return LastSeekReachedEnd();
}

// Stores the runs written out, if any, and the sorted run in memory as one
// order: the smallest short form first, of equal ones the earliest run's, so
// that entries of one short form keep the file's order. Entries known already
// are counted and passed over.
void MergeRuns(ImportTally& tally) {
    KnownEntries known;
    WCHAR first[ShortFormBufferUnits];
    WCHAR firstExpansion[ExpansionBufferUnits];
    if (FirstEntry() != 0) {
        if (!ReadCurrentEntry(first, firstExpansion)) {
            tally.storeFailed = true;
            return;
        }
        known.storeMayHold = true;
        known.nextStored = LowerCase(first);
    } else if (!LastSeekReachedEnd() || !DeferEntryOrder(tally.runEntries + tally.pending.size())) {
        // An empty glossary needs no look-ups while the entries go in, so its order can wait.
        tally.storeFailed = true;
        return;
    }
    std::vector<RunHead> heads(tally.runs.size() + 1);
    bool unreadable = false;
    // Heads by run number, the least entry on top; ties go to the earlier run.
    const auto later = [&heads](std::size_t a, std::size_t b) {
        const int compared =
            CompareShortForms(heads[a].prefix, heads[a].shortForm, heads[b].prefix, heads[b].shortForm);
        return compared != 0 ? compared > 0 : a > b;
    };
    std::vector<std::size_t> heap;
    for (std::size_t i = 0; i < heads.size(); ++i) {
        heads[i].file = i < tally.runs.size() ? tally.runs[i].get() : nullptr;
        Advance(heads[i], tally, unreadable);
        if (heads[i].shortForm) heap.push_back(i);
    }
    std::make_heap(heap.begin(), heap.end(), later);
    bool started = false;
    while (!heap.empty() && !unreadable) {
        std::pop_heap(heap.begin(), heap.end(), later);
        RunHead& head = heads[heap.back()];
        if ((!started || known.shortForm != head.shortForm) && !MoveToShortForm(known, head.shortForm)) {
            tally.storeFailed = true;
            return;
        }
        started = true;
        if (!AddKnownExpansion(known, head.expansion)) {
            ++tally.alreadyThere;
        } else if (!StoreEntry(tally, head.shortForm, head.expansion)) {
            return;
        }
        Advance(head, tally, unreadable);
        if (head.shortForm) {
            std::push_heap(heap.begin(), heap.end(), later);
        } else {
            heap.pop_back();
        }
    }
    if (unreadable) tally.storeFailed = true;
}

}  // namespace

void SkipEntry(ImportTally& tally, int line, int entry, const std::string& reason, const std::string& file) {
    ++tally.skipped;
    if (tally.listener) tally.listener({line, entry, reason, false, file});
}

void NoteEntry(ImportTally& tally, int line, int entry, const std::string& reason, const std::string& file) {
    if (tally.listener) tally.listener({line, entry, reason, true, file});
}

bool HasPendingEntries(const ImportTally& tally) { return !tally.pending.empty() || !tally.runs.empty(); }

void StoreImportedEntry(ImportTally& tally, int, int, const std::u16string& shortForm,
                        const std::u16string& expansion) {
    if (tally.storeFailed || !tally.runFault.empty()) return;  // the whole import is refused already
    std::u16string& text = tally.pendingText;
    const auto shortFormAt = static_cast<std::uint32_t>(text.size());
    text.append(shortForm).push_back(0);
    const auto expansionAt = static_cast<std::uint32_t>(text.size());
    text.append(expansion).push_back(0);
    tally.pending.push_back({PrefixOf(shortForm.c_str()), shortFormAt, expansionAt});
    if (tally.pending.size() >= RunEntries || text.size() >= RunUnits) WriteRun(tally);
}

void StorePendingEntries(ImportTally& tally) {
    SortPending(tally);
    MergeRuns(tally);
    // Freed rather than cleared: the store's order may yet be built, in memory of its own.
    std::vector<PendingEntry>().swap(tally.pending);
    std::u16string().swap(tally.pendingText);
    tally.runs.clear();
    tally.runEntries = 0;
}

bool ShortFormOfTrigger(const std::u16string& trigger, std::u16string& shortForm, std::string& reason) {
    const bool marked = !trigger.empty() && std::u16string_view(TriggerMarkers).find(trigger[0]) != std::u16string_view::npos;
    if (marked && IsValidShortForm(trigger.substr(1))) {
        shortForm = LowerCase(trigger.substr(1));
        return true;
    }
    if (IsValidShortForm(trigger)) {
        shortForm = LowerCase(trigger);
        return true;
    }
    if (trigger.empty()) {
        reason = "the trigger is empty";
    } else if (trigger.size() - (marked ? 1 : 0) > static_cast<std::size_t>(ShortFormUnits)) {
        reason = "the trigger \"" + Utf16ToUtf8(trigger) + "\" is longer than a short form's 16 units";
    } else {
        reason = "the trigger \"" + Utf16ToUtf8(trigger) +
                 "\" is no valid short form (no spaces, control characters or .,:;!?(){}[] in it)";
    }
    return false;
}

bool ImportForeignEntry(ImportTally& tally, int line, int entry, const std::u16string& trigger,
                        const std::u16string& text, const std::string& file) {
    std::u16string shortForm;
    std::string reason;
    if (!ShortFormOfTrigger(trigger, shortForm, reason)) {
        SkipEntry(tally, line, entry, reason, file);
        return false;
    }
    std::u16string expansion = text;
    StoreLineBreaks(expansion.data());
    expansion.resize(std::char_traits<char16_t>::length(expansion.c_str()));
    if (expansion.empty()) {
        SkipEntry(tally, line, entry, "the expansion of \"" + Utf16ToUtf8(trigger) + "\" is empty", file);
        return false;
    }
    if (expansion.size() > static_cast<std::size_t>(ExpansionUnits)) {
        SkipEntry(tally, line, entry,
                  "the expansion of \"" + Utf16ToUtf8(trigger) + "\" is longer than 512 units (" +
                      std::to_string(expansion.size()) + ")",
                  file);
        return false;
    }
    StoreImportedEntry(tally, line, entry, shortForm, expansion);
    return true;
}
