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
    return GlossaryFormat::Glo;
}

GlossaryImport Refused(ImportStatus status, const std::string& why, GlossaryFormat format = GlossaryFormat::ByName,
                       TextEncoding encoding = TextEncoding::ByContent) {
    GlossaryImport result;
    result.status = status;
    result.format = format;
    result.encoding = encoding;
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
                                  TextEncoding encoding, char csvSeparator) {
    TextReader reader;
    switch (OpenTextFile(path, reader, encoding)) {
        case TextFileStatus::CannotOpen: return Refused(ImportStatus::CannotOpen, "cannot be opened");
        case TextFileStatus::NotText: return Refused(ImportStatus::NotText, reader.notText);
        case TextFileStatus::Opened: break;
    }
    if (format == GlossaryFormat::ByName) format = FormatOfName(path);
    ImportStatus refusal = ImportStatus::Imported;
    std::string why;
    if (format == GlossaryFormat::Espanso && encoding == TextEncoding::CodePage) {
        refusal = ImportStatus::Unreadable;
        why = "is an espanso match file, which is always UTF-8, never in the code page";
    } else if (reader.encoding == TextEncoding::CodePage && !AnsiCodePageAvailable()) {
        refusal = ImportStatus::Unreadable;
        why = Utf16ToUtf8(CodePageProblem());
    }
    if (refusal != ImportStatus::Imported) {
        const TextEncoding decoded = reader.encoding;
        CloseTextFile(reader);
        return Refused(refusal, why, format, decoded);
    }
    // The whole file is read, and its entries sorted, before the store changes.
    ImportTally tally;
    tally.listener = listener;
    switch (format) {
        case GlossaryFormat::Glo: ImportGlossaryLines(reader, tally); break;
        case GlossaryFormat::Csv: ImportCsvRecords(reader, csvSeparator, tally); break;
        case GlossaryFormat::Espanso: ImportEspansoFile(reader, path, tally); break;
        case GlossaryFormat::ByName: break;
    }
    const TextEncoding decoded = reader.encoding;
    CloseTextFile(reader);
    if (!tally.refusal.empty()) return Refused(ImportStatus::Unreadable, tally.refusal, format, decoded);
    if (!tally.runFault.empty()) return Refused(ImportStatus::TemporaryFileFailed, tally.runFault, format, decoded);
    if (replace && (tally.heldText || tally.skipped > 0) && !HasPendingEntries(tally)) {
        return Refused(ImportStatus::NoEntries,
                       "gives no entry" + (tally.skipped > 0 ? " (" + std::to_string(tally.skipped) + " skipped)"
                                                             : std::string()),
                       format, decoded);
    }
    bool stored = BeginBulkChanges();
    if (stored) {
        const bool emptied = !replace || DeleteAllEntries();
        if (emptied) StorePendingEntries(tally);
        stored = EndBulkChanges() && emptied && !tally.storeFailed;
    }
    if (!stored)
        return Refused(ImportStatus::NotWritten, "the glossary cannot be written; it is as it was", format, decoded);
    GlossaryImport result;
    result.status = ImportStatus::Imported;
    result.format = format;
    result.encoding = decoded;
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
    return Summary(ImportGlossaryFile(path, GlossaryFormat::ByName, false));
}

ImportResult ReplaceGlossary(const WCHAR* path, GlossaryFormat format, TextEncoding encoding) {
    return Summary(ImportGlossaryFile(path, format, true, {}, encoding));
}
