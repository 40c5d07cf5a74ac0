#include "glossary/glossary_import.h"

#include <cstring>
#include <vector>

#include "glossary/csv_glossary.h"
#include "glossary/espanso_glossary.h"
#include "glossary/exchange_text.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

namespace {

struct FormatRecord {
    const char* name;
    GlossaryFormat format;
    const char16_t* extensions[2];  // lower case, with the dot; null when fewer
};

const FormatRecord Formats[] = {
    {"glo", GlossaryFormat::Glo, {u".glo", nullptr}},
    {"csv", GlossaryFormat::Csv, {u".csv", nullptr}},
    {"espanso", GlossaryFormat::Espanso, {u".yml", u".yaml"}},
};

GlossaryFormat FormatOfName(const WCHAR* path) {
    std::u16string name = path;
    const std::size_t folder = name.find_last_of(u"/\\");
    if (folder != std::u16string::npos) name.erase(0, folder + 1);
    for (WCHAR& unit : name) unit = ToLowerUnit(unit);
    for (const FormatRecord& record : Formats) {
        for (const char16_t* extension : record.extensions) {
            const std::size_t length = extension ? std::char_traits<char16_t>::length(extension) : 0;
            if (length && name.size() > length && name.compare(name.size() - length, length, extension) == 0)
                return record.format;
        }
    }
    return GlossaryFormat::Detect;
}

// The first lines tell a file of unknown name: the exchange file's header or
// a tab, an espanso "matches:" key, or a comma between two columns.
GlossaryFormat FormatOfContent(const std::string& block) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < block.size();) {
        std::size_t end = block.find('\n', at);
        if (end == std::string::npos) end = block.size();
        lines.push_back(block.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& line : lines) {
        if (line.rfind("matches:", 0) == 0) return GlossaryFormat::Espanso;
    }
    for (const std::string& line : lines) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (line.rfind("[Glossary", 0) == 0 || line.find('\t') != std::string::npos) return GlossaryFormat::Glo;
        if (line.find(',') != std::string::npos) return GlossaryFormat::Csv;
        return GlossaryFormat::Detect;
    }
    return GlossaryFormat::Detect;
}

GlossaryImport Refused(ImportStatus status, const std::string& why, GlossaryFormat format = GlossaryFormat::Detect) {
    GlossaryImport result;
    result.status = status;
    result.format = format;
    result.why = why;
    return result;
}

}  // namespace

bool GlossaryFormatNamed(const char* name, GlossaryFormat& format) {
    for (const FormatRecord& record : Formats) {
        if (std::strcmp(name, record.name) == 0) {
            format = record.format;
            return true;
        }
    }
    return false;
}

GlossaryImport ImportGlossaryFile(const WCHAR* path, GlossaryFormat format, bool replace, const SkipListener& listener,
                                  char csvSeparator) {
    TextReader reader;
    switch (OpenTextFile(path, reader)) {
        case TextFileStatus::CannotOpen: return Refused(ImportStatus::CannotOpen, "cannot be opened");
        case TextFileStatus::NotText: return Refused(ImportStatus::NotText, reader.notText);
        case TextFileStatus::Opened: break;
    }
    if (format == GlossaryFormat::Detect) format = FormatOfName(path);
    if (format == GlossaryFormat::Detect) format = FormatOfContent(FirstTextBlock(reader));
    ImportStatus refusal = ImportStatus::Imported;
    std::string why;
    if (format == GlossaryFormat::Detect) {
        refusal = ImportStatus::UnknownFormat;
        why = "is no glossary, CSV or espanso file by its name or its first lines (name its format)";
    } else if (reader.encoding == TextEncoding::CodePage && !AnsiCodePageAvailable()) {
        refusal = ImportStatus::Unreadable;
        why = Utf16ToUtf8(CodePageProblem());
    }
    if (refusal != ImportStatus::Imported) {
        CloseTextFile(reader);
        return Refused(refusal, why, format);
    }
    // The whole file is read, and its entries sorted, before the store changes.
    ImportTally tally;
    tally.listener = listener;
    switch (format) {
        case GlossaryFormat::Glo: ImportGlossaryLines(reader, tally); break;
        case GlossaryFormat::Csv: ImportCsvRecords(reader, csvSeparator, tally); break;
        case GlossaryFormat::Espanso: ImportEspansoFile(reader, path, tally); break;
        case GlossaryFormat::Detect: break;
    }
    CloseTextFile(reader);
    if (!tally.refusal.empty()) return Refused(ImportStatus::Unreadable, tally.refusal, format);
    if (!tally.runFault.empty()) return Refused(ImportStatus::TemporaryFileFailed, tally.runFault, format);
    if (replace && (tally.heldText || tally.skipped > 0) && !HasPendingEntries(tally)) {
        return Refused(ImportStatus::NoEntries,
                       "gives no entry" + (tally.skipped > 0 ? " (" + std::to_string(tally.skipped) + " skipped)"
                                                             : std::string()),
                       format);
    }
    bool stored = BeginBulkChanges();
    if (stored) {
        const bool emptied = !replace || DeleteAllEntries();
        if (emptied) StorePendingEntries(tally);
        stored = EndBulkChanges() && emptied && !tally.storeFailed;
    }
    if (!stored) return Refused(ImportStatus::NotWritten, "the glossary cannot be written; it is as it was", format);
    GlossaryImport result;
    result.status = ImportStatus::Imported;
    result.format = format;
    result.imported = tally.imported;
    result.alreadyThere = tally.alreadyThere;
    result.skipped = tally.skipped;
    return result;
}

namespace {

ImportResult Summary(const GlossaryImport& done) {
    switch (done.status) {
        case ImportStatus::Imported: return ImportResult::Imported;
        case ImportStatus::NoEntries: return ImportResult::NoEntries;
        case ImportStatus::TemporaryFileFailed:
        case ImportStatus::NotWritten: return ImportResult::GlossaryNotWritten;
        default: return ImportResult::FileNotOpened;
    }
}

}  // namespace

ImportResult ImportGlossary(const WCHAR* path) {
    return Summary(ImportGlossaryFile(path, GlossaryFormat::Detect, false));
}

ImportResult ReplaceGlossary(const WCHAR* path) {
    return Summary(ImportGlossaryFile(path, GlossaryFormat::Detect, true));
}
