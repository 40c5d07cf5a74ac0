#include "glossary/exchange_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/device_paths.h"
#include "glossary/expansion_macros.h"
#include "platform/text.h"

namespace {

// What a reader reads at a time, and looks at first to tell what a file is.
constexpr std::size_t BlockBytes = 65536;

// Weighs bytes, in any pieces, for and against their being UTF-8 (the rule
// is at DecideEncoding), and checks them for NUL bytes on the way.
struct EncodingEvidence {
    unsigned char pilcrow = 0;  // the code page's byte for the pilcrow sign; 0: none from 0x80 up
    // The sequence being read: its continuation bytes still to come, the
    // range of the next one, its length, its value so far and whether it
    // holds the pilcrow byte.
    int pending = 0;
    unsigned char lowest = 0x80, highest = 0xBF;
    int length = 0;
    char32_t value = 0;
    bool holdsPilcrow = false;
    bool broken = false;  // some bytes break UTF-8
    bool nul = false;
    unsigned long long forUtf8 = 0, againstUtf8 = 0;
};

// What a whole sequence says; the weights are those DecideEncoding gives.
void WeighSequence(EncodingEvidence& evidence) {
    if (evidence.value >= 0x80 && evidence.value <= 0x9F) {
        ++evidence.againstUtf8;
    } else if (evidence.length == 2 && evidence.value <= 0xFF) {
        evidence.forUtf8 += 4;
    } else if (evidence.holdsPilcrow) {
        ++evidence.againstUtf8;
    } else {
        evidence.forUtf8 += evidence.length == 2 ? 1 : 4;
    }
}

void BreakSequence(EncodingEvidence& evidence) {
    evidence.pending = 0;
    evidence.lowest = 0x80;
    evidence.highest = 0xBF;
    evidence.broken = true;
    ++evidence.againstUtf8;
}

void Weigh(EncodingEvidence& evidence, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char byte = bytes[i];
        if (byte == 0) evidence.nul = true;
        if (evidence.pending > 0) {
            if (byte >= evidence.lowest && byte <= evidence.highest) {
                evidence.lowest = 0x80;
                evidence.highest = 0xBF;
                evidence.value = (evidence.value << 6) | (byte & 0x3F);
                evidence.holdsPilcrow = evidence.holdsPilcrow || byte == evidence.pilcrow;
                if (--evidence.pending == 0) WeighSequence(evidence);
                continue;
            }
            BreakSequence(evidence);  // and the byte starts afresh
        }
        if (byte < 0x80) continue;
        evidence.holdsPilcrow = false;
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
        if (byte >= 0xC2 && byte <= 0xDF) {
            evidence.pending = 1;
            evidence.value = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            evidence.pending = 2;
            evidence.value = byte & 0x0F;
            if (byte == 0xE0) evidence.lowest = 0xA0;
            if (byte == 0xED) evidence.highest = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            evidence.pending = 3;
            evidence.value = byte & 0x07;
            if (byte == 0xF0) evidence.lowest = 0x90;
            if (byte == 0xF4) evidence.highest = 0x8F;
        } else {
            BreakSequence(evidence);
            continue;
        }
        evidence.length = evidence.pending + 1;
    }
}

// A sequence cut off by the end is no UTF-8 either.
void EndWeighing(EncodingEvidence& evidence) {
    if (evidence.pending > 0) BreakSequence(evidence);
}

bool IsUtf8(const std::string& bytes) {
    EncodingEvidence evidence;
    Weigh(evidence, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EndWeighing(evidence);
    return !evidence.broken;
}

// The byte the code page writes for the pilcrow, which stands for a line
// break in its files; 0 when that is no single byte from 0x80 up.
unsigned char CodePagePilcrowByte() {
    const std::string pilcrow = WideToAnsi(std::u16string(1, PilcrowSign));
    const auto byte = pilcrow.size() == 1 ? static_cast<unsigned char>(pilcrow[0]) : 0;
    return byte >= 0x80 ? byte : 0;
}

// Reads up to `count` more bytes onto the buffer; false when none came.
bool FillBuffer(TextReader& reader, std::size_t count) {
    if (reader.ended) return false;
    if (reader.taken > 0 && reader.taken * 2 >= reader.buffer.size()) {
        reader.buffer.erase(0, reader.taken);
        reader.taken = 0;
    }
    const std::size_t had = reader.buffer.size();
    reader.buffer.resize(had + count);
    const std::size_t got = std::fread(reader.buffer.data() + had, 1, count, reader.file);
    reader.buffer.resize(had + got);
    if (got < count) reader.ended = true;
    return got > 0;
}

bool StartsWith(const std::string& bytes, const char* prefix, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

// What the first bytes say the file is instead of text: empty when it may be text.
std::string WideTextReason(const std::string& block) {
    if (StartsWith(block, "\xFF\xFE\x00\x00", 4) || StartsWith(block, "\x00\x00\xFE\xFF", 4))
        return "is UTF-32 text; save it as UTF-8";
    if (StartsWith(block, "\xFF\xFE", 2) || StartsWith(block, "\xFE\xFF", 2)) return "is UTF-16 text; save it as UTF-8";
    return std::string();
}

const char* const NulReason = "holds NUL bytes: it is no text file";

// What a path that is no regular file names, for the user.
std::string NotAFileReason(mode_t mode) {
    if (S_ISFIFO(mode)) return "is a named pipe, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    return "is no regular file";
}

// The encoding of a file, unless the user names one. The file formats are
// in the code page; their writers put every unit from U+0100 up as a
// reference and each line break as the code page's pilcrow byte (0xB6 in
// windows-1252). Files made by hand or by other programs are often UTF-8.
// Validity decides nothing alone: a code-page file can be valid UTF-8 by
// chance (JOSÉ before a line break is C9 B6, which UTF-8 reads as one
// letter, U+0276), and a UTF-8 file can hold a stray byte. So every byte
// from 0x80 up is weighed, grouped as UTF-8 groups bytes:
// - against UTF-8, one each: a byte that breaks UTF-8, which a UTF-8 writer
//   never makes and nearly every accented letter of a code-page file does;
//   a sequence that holds the pilcrow byte after a lead other than C2 or C3,
//   which the code page reads as a letter and the line break where the
//   format writes one, and UTF-8 as a character that the format would have
//   written as a reference (É¶ C9 B6, ß¶ DF B6, é¶¶ E9 B6 B6); a sequence
//   for U+0080 to U+009F, control characters that no text holds.
// - for UTF-8, four each: a sequence for U+00A0 to U+00FF (C2 or C3 and one
//   more: é C3 A9, ö C3 B6, the pilcrow itself C2 B6), a character that the
//   code page holds in one byte and so never writes as two, while the code
//   page reads the pair as Â or Ã before a sign, the look of misread UTF-8;
//   a sequence of three or four bytes (€ E2 82 AC), in the code page a small
//   letter before two or three signs.
// - for UTF-8, one each: any other sequence of two bytes (U+0100 to U+07FF:
//   Polish, Greek, Cyrillic, Hebrew), which the code page reads as a capital
//   or ß before a sign, as it may be written (CAFÉ»).
// The file is UTF-8 when it begins with a UTF-8 byte-order mark, or when
// what speaks for UTF-8 outweighs what speaks against it; else it is in the
// code page, a file valid both ways through letters before line breaks
// included. So a UTF-8 file with a few stray bytes reads as UTF-8 with their
// lines skipped and named, never in the code page, and a code-page file reads
// as written unless it holds nothing but what misread UTF-8 looks like (Ã©;
// Â or Ã before a line break, UTF-8's own pilcrow and ö). The whole file is
// read for it, and for NUL bytes, before anything is taken from it; false
// when it cannot be read.
bool DecideEncoding(TextReader& reader, TextEncoding named) {
    const bool marked = StartsWith(reader.buffer, "\xEF\xBB\xBF", 3);
    if (marked && named != TextEncoding::CodePage) reader.taken = 3;
    EncodingEvidence evidence;
    evidence.pilcrow = CodePagePilcrowByte();
    Weigh(evidence, reinterpret_cast<const unsigned char*>(reader.buffer.data()) + reader.taken,
          reader.buffer.size() - reader.taken);
    if (!reader.ended) {
        const long resumeAt = std::ftell(reader.file);
        if (resumeAt < 0) return false;
        char block[BlockBytes];
        for (std::size_t got; (got = std::fread(block, 1, sizeof block, reader.file)) > 0;)
            Weigh(evidence, reinterpret_cast<const unsigned char*>(block), got);
        if (std::ferror(reader.file) || std::fseek(reader.file, resumeAt, SEEK_SET) != 0) return false;
    }
    EndWeighing(evidence);
    if (evidence.nul) reader.notText = NulReason;
    reader.validUtf8 = !evidence.broken;
    if (named != TextEncoding::ByContent) {
        reader.encoding = named;
    } else {
        reader.encoding = marked || evidence.forUtf8 > evidence.againstUtf8 ? TextEncoding::Utf8 : TextEncoding::CodePage;
    }
    return true;
}

}  // namespace

const TextEncodingRecord TextEncodings[TextEncodingCount] = {
    {TextEncoding::ByContent, nullptr, u"Automatic"},
    {TextEncoding::Utf8, "utf-8", u"UTF-8"},
    {TextEncoding::CodePage, "codepage", u"Code page"},
};

bool TextEncodingNamed(const char* name, TextEncoding& encoding) {
    for (const TextEncodingRecord& record : TextEncodings) {
        if (record.option && std::strcmp(name, record.option) == 0) {
            encoding = record.encoding;
            return true;
        }
    }
    return false;
}

namespace {

// A file in the code page must never read as UTF-8, as a lead byte (0xC0 and
// up) followed by a continuation byte (0x80 to 0xBF) would make it look: such
// a continuation is written as a reference instead, where it stands for one
// unit of its own (a single-byte code page).
std::string KeptApartFromUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0 && value >= 0x80 && value <= 0xBF) {
            const std::u16string unit = AnsiToWide(std::string(1, byte));
            if (unit.size() == 1 && WideToAnsi(unit) == std::string(1, byte)) {
                out += "&#" + std::to_string(static_cast<int>(unit[0])) + ";";
                continue;
            }
        }
        out += byte;
    }
    return out;
}

}  // namespace

std::string EncodeExchangeText(const WCHAR* text) {
    std::u16string escaped;
    for (const WCHAR* p = text; *p; ++p) {
        if (p[0] == u'\r' && p[1] == u'\n') ++p;  // one line break, as the store keeps it
        const WCHAR unit = (*p == u'\r' || *p == u'\n') ? PilcrowSign : *p;
        if (unit < 256) {
            escaped += unit;
            continue;
        }
        for (char r : "&#" + std::to_string(static_cast<int>(unit)) + ";") escaped += static_cast<WCHAR>(r);
    }
    return KeptApartFromUtf8(WideToAnsiWithReferences(escaped));
}

TextFileStatus OpenTextFile(const WCHAR* path, TextReader& reader, TextEncoding encoding) {
    reader = TextReader();
    std::string linuxPath;
    if (!path || !ResolveDevicePath(path, linuxPath)) return TextFileStatus::CannotOpen;
    // Not blocking: a named pipe without a writer would hold the open for
    // ever. What the open file is decides, so nothing can change in between.
    const int descriptor = open(linuxPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status;
    if (descriptor < 0) {
        // A socket cannot be opened at all; it is told as what it is.
        if (errno == ENXIO && stat(linuxPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            reader.notText = NotAFileReason(status.st_mode);
            return TextFileStatus::NotText;
        }
        return TextFileStatus::CannotOpen;
    }
    // Linux opens a folder for reading; it is no file to import.
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(descriptor);
        return TextFileStatus::CannotOpen;
    }
    if (!S_ISREG(status.st_mode)) {
        close(descriptor);
        reader.notText = NotAFileReason(status.st_mode);
        return TextFileStatus::NotText;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(reader.file = fdopen(descriptor, "r"))) {
        close(descriptor);
        return TextFileStatus::CannotOpen;
    }
    FillBuffer(reader, BlockBytes);
    reader.notText = WideTextReason(reader.buffer);
    const bool read = !std::ferror(reader.file) && (!reader.notText.empty() || DecideEncoding(reader, encoding));
    const std::string notText = reader.notText;
    if (!read || !notText.empty()) {
        CloseTextFile(reader);
        reader.notText = notText;
        return read ? TextFileStatus::NotText : TextFileStatus::CannotOpen;
    }
    return TextFileStatus::Opened;
}

void CloseTextFile(TextReader& reader) {
    if (reader.file) std::fclose(reader.file);
    reader = TextReader();
}

std::u16string DecodeText(const TextReader& reader, const std::string& bytes) {
    std::u16string text;
    DecodeTextInto(reader, bytes, text);
    return text;
}

void DecodeTextInto(const TextReader& reader, const std::string& bytes, std::u16string& text) {
    if (reader.encoding != TextEncoding::Utf8) return AnsiToWideInto(bytes, text);
    // Plain ASCII, most of any file, is its own UTF-16.
    if (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
        text.assign(bytes.begin(), bytes.end());
    } else {
        text = Utf8ToUtf16(bytes);
    }
}

std::string DecodingProblem(const TextReader& reader, const std::string& bytes) {
    if (std::memchr(bytes.data(), 0, bytes.size())) return "holds a NUL byte";
    if (reader.encoding == TextEncoding::Utf8 && !IsUtf8(bytes)) return "is not valid UTF-8";
    return std::string();
}

LineRead ReadTextLine(TextReader& reader, std::string& line) {
    line.clear();
    bool tooLong = false;
    for (;;) {
        const char* start = reader.buffer.data() + reader.taken;
        const std::size_t available = reader.buffer.size() - reader.taken;
        const void* feed = std::memchr(start, '\n', available);
        const std::size_t length = feed ? static_cast<const char*>(feed) - start : available;
        if (feed || reader.ended) {
            if (!feed && length == 0 && !tooLong) return LineRead::End;
            tooLong = tooLong || length > LongestLineBytes;
            if (!tooLong) line.assign(start, length);
            reader.taken += length + (feed ? 1 : 0);
            ++reader.lineNumber;
            if (tooLong) return LineRead::TooLong;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return LineRead::Line;
        }
        // No line feed yet: a line already too long is dropped as it goes.
        if (length > LongestLineBytes) {
            tooLong = true;
            reader.taken = reader.buffer.size();
        }
        FillBuffer(reader, BlockBytes);
    }
}

bool ReadWholeText(TextReader& reader, std::size_t limit, std::string& bytes) {
    while (reader.buffer.size() - reader.taken <= limit && FillBuffer(reader, BlockBytes)) {
    }
    if (reader.buffer.size() - reader.taken > limit) {
        bytes.clear();
        return false;
    }
    bytes = reader.buffer.substr(reader.taken);
    reader.taken = reader.buffer.size();
    return true;
}

int ReadTextByte(TextReader& reader) {
    if (reader.taken == reader.buffer.size() && !FillBuffer(reader, BlockBytes)) return -1;
    return static_cast<unsigned char>(reader.buffer[reader.taken++]);
}

void UnreadTextByte(TextReader& reader) {
    if (reader.taken > 0) --reader.taken;
}

bool SplitExchangeLine(std::u16string line, std::u16string& field, std::u16string& text) {
    return SplitExchangeLineInPlace(line, field, text);
}

bool SplitExchangeLineInPlace(std::u16string& line, std::u16string& field, std::u16string& text) {
    ResolveCharacterReferences(line.data());
    line.resize(std::char_traits<char16_t>::length(line.c_str()));
    const std::size_t separator = line.find_first_of(u" \t");
    if (separator == std::u16string::npos) return false;
    field.assign(line, 0, separator);
    text.assign(line, separator + 1);
    return true;
}

void StoreLineBreaks(WCHAR* text) {
    WCHAR* to = text;
    WCHAR previous = 0;  // as it was before this loop changed it
    for (const WCHAR* from = text; *from; ++from) {
        const WCHAR unit = *from;
        if (unit != u'\n' || previous != u'\r') *to++ = unit == u'\n' ? u'\r' : unit;
        previous = unit;
    }
    *to = 0;
}

void DecodeLineBreaks(std::u16string& text) {
    for (WCHAR& unit : text) {
        if (unit == PilcrowSign) unit = u'\r';
    }
    StoreLineBreaks(text.data());
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
}

void ResolveStoredTextReferences(WCHAR* text) {
    ResolveCharacterReferences(text);
    StoreLineBreaks(text);
}
