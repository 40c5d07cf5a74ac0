#include "glossary/exchange_text.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>

#include "platform/device_paths.h"
#include "glossary/expansion_macros.h"
#include "platform/text.h"

namespace {

// What a reader reads at a time, and looks at first to tell what a file is.
constexpr std::size_t BlockBytes = 65536;

// Checks bytes for UTF-8 as they come, in any pieces.
struct Utf8Check {
    int pending = 0;                            // continuation bytes still to come
    unsigned char lowest = 0x80, highest = 0xBF;  // range of the next continuation byte
    bool valid = true;
    bool multiByte = false;
};

void CheckUtf8(Utf8Check& check, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count && check.valid; ++i) {
        const unsigned char byte = bytes[i];
        if (check.pending > 0) {
            if (byte < check.lowest || byte > check.highest) {
                check.valid = false;
                break;
            }
            check.lowest = 0x80;
            check.highest = 0xBF;
            --check.pending;
            continue;
        }
        if (byte < 0x80) continue;
        check.multiByte = true;
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
        if (byte >= 0xC2 && byte <= 0xDF) {
            check.pending = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            check.pending = 2;
            if (byte == 0xE0) check.lowest = 0xA0;
            if (byte == 0xED) check.highest = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            check.pending = 3;
            if (byte == 0xF0) check.lowest = 0x90;
            if (byte == 0xF4) check.highest = 0x8F;
        } else {
            check.valid = false;
        }
    }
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

// What the first block says the file is not: empty when it may be text.
std::string NotTextReason(const std::string& block) {
    if (StartsWith(block, "\xFF\xFE\x00\x00", 4) || StartsWith(block, "\x00\x00\xFE\xFF", 4))
        return "is UTF-32 text; save it as UTF-8";
    if (StartsWith(block, "\xFF\xFE", 2) || StartsWith(block, "\xFE\xFF", 2)) return "is UTF-16 text; save it as UTF-8";
    if (block.find('\0') != std::string::npos) return "holds NUL bytes: it is no text file";
    return std::string();
}

// Decides the encoding, looking past the first block when the file can be
// read again from there.
void DecideEncoding(TextReader& reader) {
    const bool marked = StartsWith(reader.buffer, "\xEF\xBB\xBF", 3);
    if (marked) reader.taken = 3;
    Utf8Check check;
    CheckUtf8(check, reinterpret_cast<const unsigned char*>(reader.buffer.data()) + reader.taken,
              reader.buffer.size() - reader.taken);
    const long resumeAt = reader.ended ? -1 : std::ftell(reader.file);
    if (check.valid && resumeAt >= 0) {
        char block[BlockBytes];
        for (std::size_t got; check.valid && (got = std::fread(block, 1, sizeof block, reader.file)) > 0;)
            CheckUtf8(check, reinterpret_cast<const unsigned char*>(block), got);
        if (std::fseek(reader.file, resumeAt, SEEK_SET) != 0) reader.ended = true;
    }
    // A sequence cut off by the end of the file is no UTF-8 either.
    reader.validUtf8 = check.valid && (check.pending == 0 || (resumeAt < 0 && !reader.ended));
    reader.encoding = marked || (reader.validUtf8 && check.multiByte) ? TextEncoding::Utf8 : TextEncoding::CodePage;
}

}  // namespace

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
        const WCHAR unit = (*p == u'\r' || *p == u'\n') ? PilcrowSign : *p;
        if (unit < 256) {
            escaped += unit;
            continue;
        }
        for (char r : "&#" + std::to_string(static_cast<int>(unit)) + ";") escaped += static_cast<WCHAR>(r);
    }
    return KeptApartFromUtf8(WideToAnsiWithReferences(escaped));
}

TextFileStatus OpenTextFile(const WCHAR* path, TextReader& reader) {
    reader = TextReader();
    std::string linuxPath;
    if (!path || !ResolveDevicePath(path, linuxPath)) return TextFileStatus::CannotOpen;
    reader.file = std::fopen(linuxPath.c_str(), "r");
    // Linux opens a folder for reading; it is no file to import.
    struct stat status;
    if (reader.file && (fstat(fileno(reader.file), &status) != 0 || S_ISDIR(status.st_mode))) CloseTextFile(reader);
    if (!reader.file) return TextFileStatus::CannotOpen;
    FillBuffer(reader, BlockBytes);
    if (std::ferror(reader.file)) {
        CloseTextFile(reader);
        return TextFileStatus::CannotOpen;
    }
    reader.notText = NotTextReason(reader.buffer);
    if (!reader.notText.empty()) {
        const std::string reason = reader.notText;
        CloseTextFile(reader);
        reader.notText = reason;
        return TextFileStatus::NotText;
    }
    DecideEncoding(reader);
    return TextFileStatus::Opened;
}

void CloseTextFile(TextReader& reader) {
    if (reader.file) std::fclose(reader.file);
    reader = TextReader();
}

std::string FirstTextBlock(const TextReader& reader) { return reader.buffer.substr(reader.taken); }

std::u16string DecodeText(const TextReader& reader, const std::string& bytes) {
    return reader.encoding == TextEncoding::Utf8 ? Utf8ToUtf16(bytes) : AnsiToWide(bytes);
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
    ResolveCharacterReferences(line.data());
    line.resize(std::char_traits<char16_t>::length(line.c_str()));
    const std::size_t separator = line.find_first_of(u" \t");
    if (separator == std::u16string::npos) return false;
    field = line.substr(0, separator);
    text = line.substr(separator + 1);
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
