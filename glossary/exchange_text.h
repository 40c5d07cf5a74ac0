// What the glossary file and the keyboard file share: 8-bit lines in the ANSI
// code page, line breaks written as the pilcrow sign, and units from U+0100 up
// written as decimal references; and a reader that takes any file a user may
// hand it without being led to hold more than a line at a time.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/win_types.h"

constexpr WCHAR PilcrowSign = 0x00B6;

// Text as a file holds it: each line break (a carriage return, a line feed
// that should never have been stored, or the two together) as one pilcrow,
// each unit of 256 or more as "&#" its decimal value ";", then converted to
// the code page, where a unit the code page lacks becomes a reference as well.
std::string EncodeExchangeText(const WCHAR* text);

// The longest line (or CSV record) a reader takes, in bytes. The longest line
// either writer makes is a glossary entry with every unit a reference, 4225
// bytes; this leaves room for files written by hand or other programs while
// a longer line, which no valid entry needs, is passed over, never held whole.
constexpr std::size_t LongestLineBytes = 65536;

// How a file's bytes become text: decided by its bytes (see OpenTextFile), or
// named by the user (`--encoding`, the Open dialogs).
enum class TextEncoding { ByContent, CodePage, Utf8 };

struct TextEncodingRecord {
    TextEncoding encoding;
    const char* option;  // what --encoding names it by; null for ByContent
    const WCHAR* label;  // as the Open dialogs offer it
};
constexpr int TextEncodingCount = 3;
extern const TextEncodingRecord TextEncodings[TextEncodingCount];  // ByContent first

// "utf-8" or "codepage"; false for any other name.
bool TextEncodingNamed(const char* name, TextEncoding& encoding);

enum class TextFileStatus {
    Opened,
    CannotOpen,  // missing, a folder, unreadable, or a path that does not resolve
    NotText,     // NUL bytes anywhere, UTF-16 or UTF-32, or a pipe, socket or device
};

// A file being read as text. One reader per open file; the fields other than
// `file` are the reader's own.
struct TextReader {
    std::FILE* file = nullptr;
    TextEncoding encoding = TextEncoding::CodePage;  // CodePage or Utf8, as decided or named
    bool validUtf8 = true;    // no byte sequence of the file breaks UTF-8 (plain ASCII included)
    std::string notText;      // NotText: what the file is instead, for the user
    std::string buffer;       // bytes read from the file...
    std::size_t taken = 0;    // ...of which this many are consumed
    bool ended = false;       // nothing is left in the file beyond `buffer`
    int lineNumber = 0;       // 1-based number of the line ReadTextLine gave last
};

// Opens a regular file named by a device or Linux path and reads it through
// once before anything is taken from it: a named pipe, socket or device is
// refused without waiting on it, and so is a file with a NUL byte anywhere.
// `encoding` ByContent decides it by the file's bytes (the rule is at
// DecideEncoding in exchange_text.cpp): UTF-8 with a byte-order mark, or
// where what its bytes hold speaks for UTF-8 more than against it; else the
// code page, which the file formats name, a file valid both ways included.
// A UTF-8 byte-order mark is passed over unless the code page is named.
// Anything but Opened leaves the reader closed.
TextFileStatus OpenTextFile(const WCHAR* path, TextReader& reader,
                            TextEncoding encoding = TextEncoding::ByContent);
void CloseTextFile(TextReader& reader);

// Bytes of the reader's file as UTF-16, by its encoding.
std::u16string DecodeText(const TextReader& reader, const std::string& bytes);
// DecodeText into `text`, reusing its room: a file's lines one after another.
void DecodeTextInto(const TextReader& reader, const std::string& bytes, std::u16string& text);

// Why bytes of the reader's file (a line, a field) cannot be taken as text:
// "is not valid UTF-8" in a UTF-8 file, "holds a NUL byte" (a file changed
// since it was opened); empty when they can.
std::string DecodingProblem(const TextReader& reader, const std::string& bytes);

enum class LineRead { Line, TooLong, End };
// The next line without its line feed (and a carriage return just before it),
// the last one also without a line feed. A line longer than LongestLineBytes
// is read past and given as TooLong, `line` empty. Counts lineNumber.
LineRead ReadTextLine(TextReader& reader, std::string& line);

// The rest of the file, for a format read whole; false, with `bytes` empty,
// when it holds more than `limit` bytes.
bool ReadWholeText(TextReader& reader, std::size_t limit, std::string& bytes);

// The next byte, or -1 at the end, for readers whose records span lines; the
// byte just read can be given back once.
int ReadTextByte(TextReader& reader);
void UnreadTextByte(TextReader& reader);

// Resolves the references of a line widened from a file, then splits it at
// the first space or tab into the field before and the text after. False when
// it holds neither.
bool SplitExchangeLine(std::u16string line, std::u16string& field, std::u16string& text);
// SplitExchangeLine on `line` itself, which is left resolved.
bool SplitExchangeLineInPlace(std::u16string& line, std::u16string& field, std::u16string& text);

// Makes each line break of a text the stored one, in place: a line feed
// becomes a carriage return, and one right after a carriage return goes.
void StoreLineBreaks(WCHAR* text);

// Turns a text read from a file back into stored form: pilcrows, and line
// feeds that references gave, become the stored line break, a carriage return
// (a carriage return and line feed together make one).
void DecodeLineBreaks(std::u16string& text);

// A text bound for a store (a glossary expansion, a custom slide text) whose
// line feeds the caller has already dropped: resolves its references, then
// makes every line break they gave the stored carriage return, in place.
void ResolveStoredTextReferences(WCHAR* text);
