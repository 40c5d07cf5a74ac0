/*
 * Turns sync records into checked text lines and back, and reads, appends to and replaces the
 * journal files that hold them. RecordLine escapes the texts, joins the fields with tabs and ends
 * the line with a CRC, which ParseRecord verifies before it looks at any field. A read takes whole
 * lines only and reports the offset where it stopped, so a later read with the same generation
 * goes on from there. An append first cuts the file back to its last LF; a rewrite goes through a
 * hidden temporary file and a rename. No state is kept between calls: position, generation and
 * device id come from the caller or the header.
 */
#include "sync/sync_journal.h"

#include "glossary/glossary_store.h"

#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

const char* const JournalSuffix = ".tapora-journal";

namespace {

const char* const HeaderWord = "tapora-journal";

// CRC-32 (the reflected polynomial 0xEDB88320 of zip and PNG), bit by bit:
// journals are small and read once.
std::uint32_t Crc32(const char* bytes, size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        // `0u - (crc & 1u)` is all ones when the low bit is set and 0 otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Fills from the right, so the width is fixed and digits above it are dropped: Hex(0x1F, 4) gives
// "001F". With equal widths, text order is also number order.
std::string Hex(std::uint64_t value, int digits) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = Digits[value & 15];
    return text;
}

// Takes exactly `digits` characters, in either case; more than 16 would overflow the value. On
// false `value` may already hold part of the number, so callers must not use it then.
bool ParseHex(const std::string& text, size_t digits, std::uint64_t& value) {
    if (text.size() != digits) return false;
    value = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        value = value << 4 | static_cast<std::uint64_t>(d);
    }
    return true;
}

// Encodes one code point in one to four bytes, for instance U+00E9 as C3 A9. It doesn't look for
// surrogate halves; EscapedText keeps them away from it.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text as a field: UTF-8, with the escapes that keep it on one line and
// in its own field, and lone surrogate halves (which UTF-8 cannot hold) as \u.
std::string EscapedText(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u == u'\\') out += "\\\\";
        else if (u == u'\t') out += "\\t";
        else if (u == u'\n') out += "\\n";
        else if (u == u'\r') out += "\\r";
        else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // The low half is used up here; taken again, it would be written a second time as a
            // lone one.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += "\\u" + Hex(u, 4);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// The inverse of EscapedText; false for bytes that are no well-formed UTF-8
// or an escape it does not write.
bool UnescapedText(const std::string& field, std::u16string& text) {
    text.clear();
    for (size_t i = 0; i < field.size();) {
        const unsigned char b = static_cast<unsigned char>(field[i]);
        if (b == '\\') {
            if (i + 1 >= field.size()) return false;
            const char e = field[i + 1];
            if (e == '\\') text += u'\\';
            else if (e == 't') text += u'\t';
            else if (e == 'n') text += u'\n';
            else if (e == 'r') text += u'\r';
            else if (e == 'u') {
                std::uint64_t unit = 0;
                if (!ParseHex(field.substr(i + 2, 4), 4, unit) || unit < 0xD800 || unit > 0xDFFF) return false;
                text += static_cast<char16_t>(unit);
                // Six characters are done: the backslash, the u and four digits. The other escapes
                // take two, hence the separate step.
                i += 6;
                continue;
            } else {
                return false;
            }
            i += 2;
            continue;
        }
        // The lead byte tells the length. 0 stands for a byte that can't begin a character, such
        // as a continuation byte 80 to BF.
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // Must come before the loop below, which reads the continuation bytes without a bound of
        // its own.
        if (length == 0 || i + static_cast<size_t>(length) > field.size()) return false;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(field[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. It refuses overlong
        // forms: C1 81 would decode to 0x41, which is below 0x80 and belongs in one byte.
        static const char32_t Smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < Smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0) return false;
        if (c >= 0x10000) {
            // Splits what UTF-16 can't hold in one unit: 0x1F600 less 0x10000 is 0xF600, whose
            // upper bits give D83D and lower ten bits DE00.
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        i += static_cast<size_t>(length);
    }
    return true;
}

// Keeps empty fields, so n separators give n + 1 fields: "a,,b" gives three. An empty line gives
// one empty field, which is why callers may read the first field unasked.
std::vector<std::string> SplitFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(separator, start);
        fields.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return fields;
        start = at + 1;
    }
}

// One record line without its LF; false, with why, when it cannot be taken.
bool ParseRecord(const std::string& line, JournalRecord& record, std::string& why) {
    // The check is what follows the last tab. Tabs inside texts are escaped, so this one can only
    // be a separator.
    const size_t last = line.rfind('\t');
    std::uint64_t check = 0;
    if (last == std::string::npos || !ParseHex(line.substr(last + 1), 8, check)) {
        why = "no check at its end";
        return false;
    }
    // Covers the bytes before that last tab, the same ones RecordLine summed. It comes before the
    // fields are split, so damage is reported as damage and not as an odd field.
    if (Crc32(line.data(), last) != check) {
        why = "its check does not match: the line is damaged";
        return false;
    }
    const std::vector<std::string> f = SplitFields(line.substr(0, last), '\t');
    const std::string& kind = f[0];
    // The number of fields with the kind word and without the check, which is already cut off: a
    // put has kind, stamp, entry id, short form and expansion. 0 marks an unknown kind.
    const size_t expected = kind == "put" ? 5 : kind == "del" ? 3 : kind == "order" ? 4 : kind == "option" ? 4 : 0;
    if (expected == 0) {
        why = "unknown record \"" + kind.substr(0, 20) + "\"";
        return false;
    }
    if (f.size() != expected || !ParseHex(f[1], 16, record.stamp)) {
        why = "malformed " + kind + " record";
        return false;
    }
    // Past the year 6000: a clock that far ahead would leave no stamp after it.
    if (record.stamp >= MaximumStamp) {
        why = "a stamp past the clock's range";
        return false;
    }
    if (kind == "option") {
        record.kind = RecordKind::Option;
        // Ten digits are enough for the largest 32-bit value, 4294967295, and few enough that
        // std::stoull can't overflow and throw. 9999999999 passes here and is refused by the bound
        // below, which is tried only when `digits` holds.
        const bool digits = !f[3].empty() && f[3].size() <= 10 && f[3].find_first_not_of("0123456789") == std::string::npos;
        if (!UnescapedText(f[2], record.optionName) || record.optionName.empty() || !digits ||
            std::stoull(f[3]) > 0xFFFFFFFFull) {
            why = "malformed option record";
            return false;
        }
        record.optionValue = static_cast<std::uint32_t>(std::stoull(f[3]));
        return true;
    }
    if (kind == "order") {
        record.kind = RecordKind::Order;
        if (!UnescapedText(f[2], record.orderKey) || record.orderKey.empty()) {
            why = "malformed order key";
            return false;
        }
        // An empty list needs its own case: SplitFields would return one empty id for it, and
        // IsEntryId would refuse the record.
        record.order = f[3].empty() ? std::vector<std::string>{} : SplitFields(f[3], ',');
        for (const std::string& id : record.order) {
            if (!IsEntryId(id)) {
                why = "malformed entry id in an order record";
                return false;
            }
        }
        return true;
    }
    record.kind = kind == "put" ? RecordKind::Put : RecordKind::Delete;
    record.entry = f[2];
    if (!IsEntryId(record.entry)) {
        why = "malformed entry id";
        return false;
    }
    if (record.kind == RecordKind::Put &&
        (!UnescapedText(f[3], record.shortForm) || !UnescapedText(f[4], record.expansion))) {
        why = "a text is no well-formed UTF-8";
        return false;
    }
    // Counted in UTF-16 units after unescaping, not in bytes of the line.
    if (record.shortForm.size() > static_cast<size_t>(ShortFormUnits) ||
        record.expansion.size() > static_cast<size_t>(ExpansionUnits)) {
        why = "a text is longer than the glossary holds";
        return false;
    }
    return true;
}

// Fills in the device and generation only when the whole header is good; otherwise `problem` says
// why.
bool ParseHeader(const std::string& line, JournalReading& reading) {
    const std::vector<std::string> f = SplitFields(line, '\t');
    if (f.size() < 2 || f[0] != HeaderWord) {
        reading.problem = "not a journal (no tapora-journal header)";
        return false;
    }
    std::uint64_t version = 0;
    // At most nine digits, so std::stoull can't throw on a huge number.
    bool digits = !f[1].empty() && f[1].size() <= 9 && f[1].find_first_not_of("0123456789") == std::string::npos;
    if (digits) version = std::stoull(f[1]);
    if (!digits || version == 0) {
        reading.problem = "malformed journal header";
        return false;
    }
    // Judged before the number of fields, so a newer format whose header has other fields still
    // gets the message to update rather than "malformed".
    if (version > static_cast<std::uint64_t>(JournalVersion)) {
        reading.problem = "journal format " + f[1] + " is newer than this release reads (" +
                          std::to_string(JournalVersion) + "): update Tapora on this device";
        return false;
    }
    if (f.size() != 4 || !IsDeviceId(f[2]) || f[3].empty() || f[3].size() > 32) {
        reading.problem = "malformed journal header";
        return false;
    }
    reading.device = f[2];
    reading.generation = f[3];
    return true;
}

// Appends up to `limit` bytes from offset `from`, fewer when the file ends first, which is no
// failure. pread is given its position, so the descriptor's own offset doesn't matter.
bool ReadBytes(int fd, std::uint64_t from, std::uint64_t limit, std::string& bytes) {
    char buffer[65536];
    for (off_t at = static_cast<off_t>(from); bytes.size() < limit;) {
        const ssize_t n = pread(fd, buffer, std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return true;
}

}  // namespace

namespace {
// Declared ahead because the two public readers below call it before its definition.
JournalReading ReadJournalFrom(const std::string& path, std::uint64_t offset, const std::string& generation,
                               std::uint64_t limit, bool headerOnly);
}  // namespace

bool IsDeviceId(const std::string& text) {
    if (text.size() != 16) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Sixteen hex digits of stamp, a dash and the sixteen of a device id: 33 characters, the form
// EntryIdOf builds.
bool IsEntryId(const std::string& text) {
    std::uint64_t stamp = 0;
    return text.size() == 33 && text[16] == '-' && ParseHex(text.substr(0, 16), 16, stamp) && IsDeviceId(text.substr(17));
}

std::string EntryIdOf(SyncStamp created, const std::string& device) { return Hex(created, 16) + "-" + device; }

std::string StampText(SyncStamp stamp) { return Hex(stamp, 16); }

std::string JournalHeader(const std::string& device, const std::string& generation) {
    return std::string(HeaderWord) + "\t" + std::to_string(JournalVersion) + "\t" + device + "\t" + generation + "\n";
}

// The one place that writes the line format. A change to the fields or their order must be made in
// ParseRecord too, and other devices read the result.
std::string RecordLine(const JournalRecord& record) {
    std::string line;
    switch (record.kind) {
        case RecordKind::Put:
            line = "put\t" + Hex(record.stamp, 16) + "\t" + record.entry + "\t" + EscapedText(record.shortForm) + "\t" +
                   EscapedText(record.expansion);
            break;
        case RecordKind::Delete:
            line = "del\t" + Hex(record.stamp, 16) + "\t" + record.entry;
            break;
        case RecordKind::Order: {
            line = "order\t" + Hex(record.stamp, 16) + "\t" + EscapedText(record.orderKey) + "\t";
            // Ids hold only hex digits and a dash, so commas can part them unescaped. An empty
            // order leaves an empty field, which ParseRecord reads back as an empty list.
            for (size_t i = 0; i < record.order.size(); ++i) line += (i ? "," : "") + record.order[i];
            break;
        }
        case RecordKind::Option:
            line = "option\t" + Hex(record.stamp, 16) + "\t" + EscapedText(record.optionName) + "\t" +
                   std::to_string(record.optionValue);
            break;
    }
    // The check is summed before its own tab and the LF are added, so neither is part of it.
    return line + "\t" + Hex(Crc32(line.data(), line.size()), 8) + "\n";
}

JournalReading ReadJournal(const std::string& path, std::uint64_t offset, const std::string& generation,
                           std::uint64_t limit) {
    return ReadJournalFrom(path, offset, generation, limit, false);
}

JournalReading ReadJournalHeader(const std::string& path) { return ReadJournalFrom(path, 0, "", 0, true); }

namespace {

JournalReading ReadJournalFrom(const std::string& path, std::uint64_t offset, const std::string& generation,
                               std::uint64_t limit, bool headerOnly) {
    JournalReading reading;
    // O_NOFOLLOW refuses a symbolic link in place of the journal. O_NONBLOCK keeps the open from
    // waiting for a writer when the name is a FIFO, which the regular-file test below then turns
    // away.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reading.problem = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) close(fd);
        return reading;
    }
    reading.size = static_cast<std::uint64_t>(info.st_size);
    // The header first: a file cut before its end is read again when it grows.
    std::string head;
    // Ample for a header: the longest ParseHeader accepts is 75 bytes with its LF. A full buffer
    // without an LF is therefore no journal.
    char buffer[256];
    const ssize_t n = pread(fd, buffer, sizeof buffer, 0);
    if (n > 0) head.assign(buffer, static_cast<size_t>(n));
    const size_t headerEnd = head.find('\n');
    if (headerEnd == std::string::npos) {
        // A short file without an LF counts as readable with no device named. AppendToJournal
        // relies on this to take over its own journal whose header was cut short.
        if (n < 0 || head.size() == sizeof buffer) reading.problem = "not a journal (no tapora-journal header)";
        else reading.readable = true;  // nothing whole yet
        close(fd);
        return reading;
    }
    if (!ParseHeader(head.substr(0, headerEnd), reading)) {
        close(fd);
        return reading;
    }
    std::uint64_t from = headerEnd + 1;
    if (headerOnly) {
        close(fd);
        reading.readable = true;
        reading.end = from;
        return reading;
    }
    // An offset means something only within the generation it was taken from. With another
    // generation, or a file now shorter than the offset, reading starts again after the header:
    // offset 5000 in a file of 4000 bytes is ignored.
    if (generation == reading.generation && offset > from && offset <= reading.size) from = offset;
    std::string bytes;
    const bool read = ReadBytes(fd, from, limit, bytes);
    close(fd);
    if (!read) {
        reading.problem = std::strerror(errno);
        return reading;
    }
    reading.readable = true;
    size_t start = 0;
    // Only lines ended by an LF are taken. What follows the last LF may still be on its way and is
    // left for a later read.
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = bytes.substr(start, end - start);
        if (line.empty()) continue;
        JournalRecord record;
        std::string why;
        if (ParseRecord(line, record, why)) {
            // The line itself doesn't name its device; the header speaks for all the records in
            // the file.
            record.device = reading.device;
            reading.records.push_back(std::move(record));
        } else {
            // A bad line doesn't stop the reading, and `end` moves past it, so a caller that goes
            // on from `end` doesn't meet it again.
            reading.skipped.push_back("byte " + std::to_string(from + start) + ": " + why);
        }
    }
    if (start == 0 && bytes.size() == limit) {
        // No record is that long: the bytes are passed over, so that reading goes on.
        reading.skipped.push_back("byte " + std::to_string(from) + ": a line longer than " + std::to_string(limit) +
                                  " bytes");
        start = bytes.size();
    }
    // With `from` 60, one line of 101 bytes with its LF and 30 bytes of the next, `start` is 101
    // and `end` 161: the next read begins at the unfinished line.
    reading.end = from + start;
    return reading;
}

}  // namespace

// Leading dots are refused, which also keeps out the temporary files that TemporaryOf names.
bool IsJournalName(const std::string& name) {
    const size_t suffix = std::strlen(JournalSuffix);
    return name.size() > suffix && name[0] != '.' && name[0] != '~' &&
           name.compare(name.size() - suffix, suffix, JournalSuffix) == 0;
}

namespace {

bool WriteAll(int fd, const std::string& bytes, off_t at) {
    for (size_t done = 0; done < bytes.size();) {
        // pwrite may take only part of the bytes, so each turn goes on after what is done. A
        // result of 0 counts as failure, or the loop might never end.
        const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The offset after the file's last LF, 0 when it has none.
bool EndOfLastLine(int fd, std::uint64_t size, std::uint64_t& end) {
    char buffer[4096];
    for (std::uint64_t stop = size; stop > 0;) {
        const std::uint64_t start = stop > sizeof buffer ? stop - sizeof buffer : 0;
        const ssize_t n = pread(fd, buffer, static_cast<size_t>(stop - start), static_cast<off_t>(start));
        if (n != static_cast<ssize_t>(stop - start)) return false;
        for (ssize_t i = n - 1; i >= 0; --i) {
            if (buffer[i] == '\n') {
                end = start + static_cast<std::uint64_t>(i) + 1;
                return true;
            }
        }
        stop = start;
    }
    end = 0;
    return true;
}

std::string Failure(const std::string& path, const char* what) { return path + ": " + what + ": " + std::strerror(errno); }

// Where a rewrite of the journal at `path` is made: hidden, which no reader takes.
std::string TemporaryOf(const std::string& path) {
    // dirname and basename may change the text they are given, so each gets a fresh copy. The
    // temporary file stays in the journal's folder so that the rename stays within one file
    // system.
    std::string copy = path;
    const std::string folder = dirname(copy.data());
    copy = path;
    return folder + "/." + basename(copy.data()) + ".tmp";
}

// Syncing a file doesn't make its name durable; the folder needs its own fsync after a file is
// created or renamed.
bool SyncFolderOf(const std::string& path) {
    std::string copy = path;
    const int fd = open(dirname(copy.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    return synced;
}

}  // namespace

// `lines` must be whole lines, each with its LF, as RecordLine makes them. `generation` is used
// only when a header has to be written; an existing journal keeps its own.
bool AppendToJournal(const std::string& path, const std::string& device, const std::string& generation,
                     const std::string& lines, std::string& problem) {
    unlink(TemporaryOf(path).c_str());  // left by a rewrite a kill stopped: the sync tool would carry it
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = fd < 0 ? Failure(path, "cannot be opened") : path + ": not a regular file";
        if (fd >= 0) close(fd);
        return false;
    }
    std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (size > 0) {
        const JournalReading head = ReadJournalHeader(path);
        // Refuses to write into a journal whose header names another device, or into a file that
        // is no readable journal, before anything in it is cut.
        if (!head.readable || (!head.device.empty() && head.device != device)) {
            problem = path + ": " + (head.readable ? "the journal of another device" : head.problem) + "; nothing written";
            close(fd);
            return false;
        }
        std::uint64_t end = 0;
        // Cuts off a tail left by an interrupted append; new records would otherwise join it and
        // make one damaged line. With 1000 bytes and the last LF at offset 899, `end` is 900. With
        // no LF at all the file becomes empty and gets a new header below.
        if (!EndOfLastLine(fd, size, end) || (end != size && ftruncate(fd, static_cast<off_t>(end)) != 0)) {
            problem = Failure(path, "cannot be read or cut to its last whole line");
            close(fd);
            return false;
        }
        size = end;
    }
    const std::string bytes = size == 0 ? JournalHeader(device, generation) + lines : lines;
    const bool written = WriteAll(fd, bytes, static_cast<off_t>(size)) && fsync(fd) == 0;
    if (!written) {
        // Built before the ftruncate, which could replace the errno that tells why the write
        // failed.
        problem = Failure(path, "cannot be written");
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {}  // the cut line is dropped next time anyway
    }
    close(fd);
    return written && (size != 0 || SyncFolderOf(path));
}

// Replaces the whole journal, so `lines` must hold every record that is to remain. Readers meet
// the old file or the new one, since rename swaps them in one step.
bool RewriteJournal(const std::string& path, const std::string& device, const std::string& generation,
                    const std::string& lines, std::string& problem) {
    std::string copy = path;
    const std::string folder = dirname(copy.data());
    const std::string temporary = TemporaryOf(path);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        problem = Failure(temporary, "cannot be made");
        return false;
    }
    // The fsync comes before the rename; otherwise a crash could leave the journal's name on a
    // file whose bytes never reached the disk.
    const bool written = WriteAll(fd, JournalHeader(device, generation) + lines, 0) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        problem = Failure(path, written ? "cannot be replaced" : "cannot be written");
        unlink(temporary.c_str());
        return false;
    }
    // The rename has already happened here, so false at this point means the new journal is in
    // place but its name may not survive a crash.
    if (!SyncFolderOf(path)) {
        problem = Failure(folder, "cannot be synced");
        return false;
    }
    return true;
}
