#include "glossary/glossary_file.h"

#include <string>

#include "glossary/exchange_text.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

namespace {

const char* const HeaderLine = "[Glossary TaporaGlossary]";
const char* const PhrasesLine = "[Phrases]";
const char* const EndLine = "[end]";

// No line is recognised by its content: header, section and end lines fail
// the entry form (a bracket before the first space, or no separator at all).
// False when an entry could not be added.
bool ImportLines(std::FILE* file) {
    bool added = true;
    std::string line;
    std::u16string shortForm, expansion;
    while (ReadExchangeLine(file, line)) {
        if (!SplitExchangeLine(line, shortForm, expansion)) continue;
        if (shortForm.size() > ShortFormUnits) continue;
        bool allowed = true;
        for (WCHAR& unit : shortForm) {
            allowed = allowed && ShortFormAllows(unit);
            unit = ToLowerUnit(unit);
        }
        if (!allowed) continue;
        DecodeLineBreaks(expansion);
        if (expansion.size() > ExpansionUnits) continue;
        added = AddEntry(shortForm.c_str(), expansion.c_str()) != 0 && added;
    }
    return added;
}

// Runs an import inside one store transaction, so that a failure or a kill
// midway leaves the glossary as it was. The file is opened first: one that
// cannot be read changes nothing.
ImportResult ImportInOneChange(const WCHAR* path, bool replacing) {
    std::FILE* file = OpenExchangeFile(path, "r");
    if (!file) return ImportResult::FileNotOpened;
    bool stored = BeginBulkChanges();
    if (stored) {
        const bool written = (!replacing || DeleteAllEntries()) && ImportLines(file);
        stored = EndBulkChanges() && written;
    }
    std::fclose(file);
    return stored ? ImportResult::Imported : ImportResult::GlossaryNotWritten;
}

}  // namespace

bool ExportGlossary(const WCHAR* path) {
    std::FILE* file = OpenExchangeFile(path, "w");
    if (!file) return false;
    std::fprintf(file, "%s\n\n%s\n\n", HeaderLine, PhrasesLine);
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    for (EntryId id = FirstEntry(); id != 0; id = NextEntry()) {
        ReadEntry(shortForm, expansion);
        std::fprintf(file, "%s\t%s\n", WideToAnsi(shortForm).c_str(), EncodeExchangeText(expansion).c_str());
    }
    std::fprintf(file, "\n%s\n", EndLine);
    std::fclose(file);
    return true;
}

ImportResult ImportGlossary(const WCHAR* path) { return ImportInOneChange(path, false); }

ImportResult ReplaceGlossary(const WCHAR* path) { return ImportInOneChange(path, true); }
