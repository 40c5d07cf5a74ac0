// The line layer that the glossary and keyboard files share. The input is read
// as a file of lines, each line widened and split into its field and text, and
// each text written as a file holds it and read back.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "glossary/exchange_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {

// The lines of `bytes`: cut at each line feed, one carriage return at the end
// of each (the last line's too) dropped.
std::vector<std::string> LinesModel(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < bytes.size()) {
        size_t end = bytes.find('\n', from);
        if (end == std::string::npos) {
            std::string last = bytes.substr(from);
            if (!last.empty() && last.back() == '\r') last.pop_back();
            lines.push_back(last);
            break;
        }
        std::string line = bytes.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

bool WrittenAsIs(const std::u16string& text) {
    if (text.find(u"&#") != std::u16string::npos) return false;
    for (WCHAR unit : text) {
        if (unit < 256 && !CodePageKeeps(unit)) return false;
    }
    return true;
}

// The text as a file holds it, then read back as the text of a line.
std::u16string ThroughFile(const std::u16string& stored) {
    const std::string written = EncodeExchangeText(stored.c_str());
    Require(written.find('\n') == std::string::npos && written.find('\r') == std::string::npos,
            "a written text breaks its line");
    std::u16string field, text;
    TextReader codePage;
    codePage.encoding = TextEncoding::CodePage;
    Require(SplitExchangeLine(DecodeText(codePage, "k\t" + written), field, text), "a written line has no separator");
    Require(field == u"k", "a written line splits before its tab");
    DecodeLineBreaks(text);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = FuzzFolder() + "/documents/lines.txt";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteFuzzFile(input, bytes);
    TextReader reader;
    const TextFileStatus status = OpenTextFile(Utf8ToUtf16(input).c_str(), reader);
    Require(status != TextFileStatus::CannotOpen, "a file just written cannot be opened");
    std::vector<std::string> lines;
    std::vector<std::u16string> decoded;
    if (status == TextFileStatus::Opened) {
        std::string line;
        for (LineRead read; (read = ReadTextLine(reader, line)) != LineRead::End;) {
            Require(read == LineRead::Line || size > LongestLineBytes, "a short line is read as too long");
            lines.push_back(line);
            decoded.push_back(DecodeText(reader, line));
        }
        CloseTextFile(reader);
        const bool marked = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
        if (size <= LongestLineBytes)
            Require(lines == LinesModel(marked ? bytes.substr(3) : bytes), "the lines read are not the lines of the file");
    }

    for (const std::u16string& line : decoded) {
        std::u16string field, text;
        if (!SplitExchangeLine(line, field, text)) continue;
        Require(field.find_first_of(u" \t") == std::u16string::npos, "a field holds its separator");

        DecodeLineBreaks(text);
        Require(text.find(u'\n') == std::u16string::npos && text.find(u'\u00B6') == std::u16string::npos,
                "a decoded text keeps a line feed or a pilcrow");
        const std::u16string back = ThroughFile(text);
        if (WrittenAsIs(text)) Require(back == text, "a text does not come back through the file");
    }

    // Any stored text without line feeds, as the editor or the customizer may store it.
    std::u16string units = FuzzUnits(data, size);
    units.resize(std::char_traits<char16_t>::length(units.c_str()));
    std::u16string stored;
    for (WCHAR unit : units) {
        if (unit != u'\n') stored += unit == PilcrowSign ? u'\r' : unit;
    }
    const std::u16string back = ThroughFile(stored);
    if (WrittenAsIs(stored)) Require(back == stored, "a stored text does not come back through the file");
    return 0;
}
