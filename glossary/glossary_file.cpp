#include "glossary/glossary_file.h"

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"
#include "glossary/exchange_text.h"

namespace {

const char* const HeaderLine = "[Glossary TaporaGlossary]";
const char* const PhrasesLine = "[Phrases]";
const char* const EndLine = "[end]";

// The header, section and end lines, and empty ones: they frame the entries
// and are passed over without a word.
bool IsFrameLine(const std::u16string& line) {
    return line.empty() || (line.front() == u'[' && line.back() == u']');
}

std::string Quoted(const std::u16string& text) { return "\"" + Utf16ToUtf8(text) + "\""; }

}  // namespace

bool ExportGlossary(const WCHAR* path) {
    // Every line would be empty: no file at all is better than that one.
    if (!AnsiCodePageAvailable()) {
        errno = EINVAL;
        return false;
    }
    ReplacementFile file;
    if (!BeginReplacingFile(path, file)) return false;
    std::fprintf(file.stream, "%s\n\n%s\n\n", HeaderLine, PhrasesLine);
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    // One walk through the store, which reads one state of it; a store that
    // fails to read midway gives no file rather than one cut short.
    const bool grouped = BeginGlossaryReads();
    bool read = true;
    for (EntryId id = FirstEntry(); id != 0 && read; id = NextEntry()) {
        read = ReadCurrentEntry(shortForm, expansion);
        if (read) {
            std::fprintf(file.stream, "%s\t%s\n", EncodeExchangeText(shortForm).c_str(),
                         EncodeExchangeText(expansion).c_str());
        }
    }
    read = read && LastSeekReachedEnd();
    if (grouped) EndGlossaryReads();
    if (!read) {
        AbandonReplacingFile(file);
        errno = EIO;
        return false;
    }
    std::fprintf(file.stream, "\n%s\n", EndLine);
    return FinishReplacingFile(file);
}

// No line is recognised by its content: header, section and end lines fail
// the entry form (a bracket before the first space, or no separator at all).
void ImportGlossaryLines(TextReader& reader, ImportTally& tally) {
    std::string bytes;
    std::u16string text, shortForm, expansion;  // kept from line to line, so that a line allocates nothing
    for (LineRead read; (read = ReadTextLine(reader, bytes)) != LineRead::End;) {
        const int line = reader.lineNumber;
        if (read == LineRead::TooLong) {
            SkipEntry(tally, line, 0, "the line is longer than " + std::to_string(LongestLineBytes) + " bytes");
            continue;
        }
        if (const std::string problem = DecodingProblem(reader, bytes); !problem.empty()) {
            SkipEntry(tally, line, 0, "the line " + problem);
            continue;
        }
        DecodeTextInto(reader, bytes, text);
        tally.heldText = tally.heldText || text.find_first_not_of(u" \t\r") != std::u16string::npos;
        const bool frame = IsFrameLine(text);
        if (!SplitExchangeLineInPlace(text, shortForm, expansion)) {
            if (!frame) SkipEntry(tally, line, 0, "no tab or space follows the short form");
            continue;
        }
        if (shortForm.size() > ShortFormUnits) {
            SkipEntry(tally, line, 0, "the short form " + Quoted(shortForm) + " is longer than 16 units");
            continue;
        }
        bool allowed = true;
        for (WCHAR unit : shortForm) allowed = allowed && ShortFormAllows(unit);
        if (!allowed) {
            if (!frame) {
                SkipEntry(tally, line, 0,
                          "the short form " + Quoted(shortForm) + " holds a line break or one of .,:;!?(){}[]");
            }
            continue;
        }
        for (WCHAR& unit : shortForm) unit = ToLowerUnit(unit);
        DecodeLineBreaks(expansion);
        if (expansion.size() > ExpansionUnits) {
            SkipEntry(tally, line, 0,
                      "the expansion of " + Quoted(shortForm) + " is longer than 512 units (" +
                          std::to_string(expansion.size()) + ")");
            continue;
        }
        StoreImportedEntry(tally, line, 0, shortForm, expansion);
    }
}
