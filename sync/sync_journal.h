// The journals of a sync folder: one file a device, `<device id>.tapora-journal`,
// to which only that device appends. A journal is UTF-8 text, one line a record:
//
//   tapora-journal TAB 1 TAB <device id> TAB <generation> LF     the header (version 1)
//   put TAB <stamp> TAB <entry id> TAB <short form> TAB <expansion> TAB <check> LF
//   del TAB <stamp> TAB <entry id> TAB <check> LF
//   order TAB <stamp> TAB <order key> TAB <entry id>,<entry id>... TAB <check> LF
//   option TAB <stamp> TAB <value name> TAB <decimal value> TAB <check> LF
//
// A stamp is the writer's clock (see SyncStamp) in 16 hexadecimal digits; an
// entry id is the stamp of the entry's first record, '-' and the device id that
// made it; the order key is the short form as the glossary sorts it (each unit
// in lower case). Texts escape \ TAB LF CR as \\ \t \n \r and a lone surrogate
// half as \uXXXX. The check is the CRC-32 of the line's bytes before its last
// TAB, in 8 hexadecimal digits. The generation changes whenever the device
// rewrites its journal (compaction), so that readers start it again.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int JournalVersion = 1;
extern const char* const JournalSuffix;  // ".tapora-journal"

// The writer's hybrid logical clock: milliseconds since 1970 << 16 | a counter
// that orders changes within one millisecond, never going back.
using SyncStamp = std::uint64_t;
// Records stamped at or after this are refused: the clock always has room to go on.
constexpr SyncStamp MaximumStamp = SyncStamp{1} << 63;

enum class RecordKind { Put, Delete, Order, Option };

struct JournalRecord {
    RecordKind kind = RecordKind::Put;
    SyncStamp stamp = 0;
    std::string device;              // the writer, from the journal's header
    std::string entry;               // Put, Delete: the entry id; Order: empty
    std::u16string shortForm;        // Put
    std::u16string expansion;        // Put
    std::u16string orderKey;         // Order
    std::vector<std::string> order;  // Order: entry ids in glossary order
    std::u16string optionName;       // Option: the value's name under the options key
    std::uint32_t optionValue = 0;   // Option
};

// A device id: 16 upper-case hexadecimal digits.
bool IsDeviceId(const std::string& text);
// An entry id: 16 hexadecimal digits, '-', a device id.
bool IsEntryId(const std::string& text);
std::string EntryIdOf(SyncStamp created, const std::string& device);

std::string StampText(SyncStamp stamp);

// The header line and a record's line, each with its LF.
std::string JournalHeader(const std::string& device, const std::string& generation);
std::string RecordLine(const JournalRecord& record);

// What reading a journal from a byte offset gave.
struct JournalReading {
    bool readable = false;           // a header of a version read here, and the bytes could be read
    std::string problem;             // why not, for a message: not a journal, a newer version, unreadable
    std::string device;              // the header's
    std::string generation;          // the header's
    std::uint64_t end = 0;           // the offset after the last whole line read
    std::uint64_t size = 0;          // the file's size when read
    std::vector<JournalRecord> records;
    std::vector<std::string> skipped;  // one message per record that could not be read
};

// At most this much of a journal is read at once.
constexpr std::uint64_t JournalReadLimit = 16 * 1024 * 1024;

// Reads the whole lines of the journal at `path` from `offset` (0: from the
// start; the header is read either way), at most `limit` bytes of them; a
// line cut short at the end (the file still arriving) is left for the next
// read, and `end` below `size` tells that more is there. A record that cannot
// be read is skipped and named, and so are `limit` bytes without a line
// break. `generation`: when the header's differs, the file was rewritten and
// is read from the start.
JournalReading ReadJournal(const std::string& path, std::uint64_t offset, const std::string& generation,
                           std::uint64_t limit = JournalReadLimit);
// The header alone (`end` is where the records start).
JournalReading ReadJournalHeader(const std::string& path);

// Appends whole lines to this device's journal at `path`, making it with its
// header (generation `generation`) when it is missing or empty; a line left
// cut short by a kill is dropped first, and so is a rewrite's file a kill left. Synced to the disk before it returns.
// False, with why, when the file cannot be written or is not this device's
// journal of this version (then nothing is written).
bool AppendToJournal(const std::string& path, const std::string& device, const std::string& generation,
                     const std::string& lines, std::string& problem);

// Rewrites the journal at `path` as the header and `lines`: a new file beside
// it, synced, renamed over it and the folder synced, so that a reader or a
// crash sees the old journal or the new one, whole.
bool RewriteJournal(const std::string& path, const std::string& device, const std::string& generation,
                    const std::string& lines, std::string& problem);

// Whether a file name in the folder is a journal to read: a name ending in
// the suffix (conflict copies a sync tool made of one included), never a
// sync tool's temporary file or a hidden one.
bool IsJournalName(const std::string& name);
