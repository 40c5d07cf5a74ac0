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
void ImportLines(std::FILE* file) {
    bool began = BeginBulkChanges();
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
        AddEntry(shortForm.c_str(), expansion.c_str());
    }
    if (began) EndBulkChanges();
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

bool ImportGlossary(const WCHAR* path) {
    std::FILE* file = OpenExchangeFile(path, "r");
    if (!file) return false;
    ImportLines(file);
    std::fclose(file);
    return true;
}

bool ReplaceGlossary(const WCHAR* path) {
    std::FILE* file = OpenExchangeFile(path, "r");
    if (!file) return false;
    bool began = BeginBulkChanges();
    DeleteAllEntries();
    ImportLines(file);
    if (began) EndBulkChanges();
    std::fclose(file);
    return true;
}
