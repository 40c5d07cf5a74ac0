// Other expanders' files: the input is imported as a CSV file (its separator
// found, then one named) and as an espanso match file, each into an empty
// glossary, imported again, and opened. A refused file stores nothing; what
// an import stores keeps the entry form, holds no entry twice and is what its
// counts say; a second import adds nothing and counts every entry as there
// already; an open stores the same entries, or, finding none, changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/glossary_checks.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

namespace {

struct Told {
    int skipped = 0;
};

GlossaryImport ImportCounting(const std::u16string& path, GlossaryFormat format, bool replace, char separator,
                              Told& told) {
    return ImportGlossaryFile(path.c_str(), format, replace, [&told](const SkippedEntry& e) {
        Require(!e.reason.empty(), "an entry is skipped without a reason");
        if (!e.noted) ++told.skipped;
    }, TextEncoding::ByContent, separator);
}

void CheckFormat(const std::u16string& path, GlossaryFormat format, char separator) {
    Require(DeleteAllEntries(), "the glossary cannot be emptied");
    Told told;
    const GlossaryImport first = ImportCounting(path, format, false, separator, told);
    if (first.status == ImportStatus::NotText) return;
    Require(first.status == ImportStatus::Imported || first.status == ImportStatus::Unreadable,
            "the file is neither imported nor refused as unreadable");
    const std::vector<Entry> stored = AllEntries();
    if (first.status == ImportStatus::Unreadable) {
        Require(!first.why.empty(), "a file is refused without a reason");
        Require(stored.empty(), "a refused file stores entries");
        return;
    }
    for (const Entry& e : stored) RequireEntryForm(e);
    RequireNoEntryTwice(stored);
    Require(first.imported == static_cast<int>(stored.size()), "the count of entries imported is not what was stored");
    Require(first.skipped == told.skipped, "the count of entries skipped is not the number told");

    Told again;
    const GlossaryImport second = ImportCounting(path, format, false, separator, again);
    Require(second.status == ImportStatus::Imported, "a file imported once is refused the second time");
    Require(second.imported == 0, "a second import of a file adds entries");
    Require(second.alreadyThere == first.imported + first.alreadyThere && second.skipped == first.skipped,
            "a second import of a file counts its entries otherwise");
    Require(AllEntries() == stored, "a second import of a file changes the glossary");

    Require(AddEntry(u"before", u"the open"), "an entry cannot be added");
    const GlossaryImport opened = ImportGlossaryFile(path.c_str(), format, true, {}, TextEncoding::ByContent, separator);
    if (stored.empty()) {
        Require(opened.status == ImportStatus::NoEntries || opened.status == ImportStatus::Imported,
                "an open of a file that gives no entry is neither refused nor done");
        if (opened.status == ImportStatus::NoEntries) {
            Require(AllEntries().size() == 1, "an open that finds no entry changes the glossary");
        } else {
            Require(AllEntries().empty(), "an open of an empty file keeps entries");
        }
        return;
    }
    Require(opened.status == ImportStatus::Imported, "a file that imports cannot be opened");
    Require(AllEntries() == stored, "an open stores other entries than an import");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string csv = FuzzFolder() + "/documents/input.csv";
    static const std::string yaml = FuzzFolder() + "/documents/input.yml";
    static const bool opened = OpenGlossaryHandle() == GlossaryOpened;
    Require(opened, "the glossary cannot be opened");

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteFuzzFile(csv, bytes);
    CheckFormat(Utf8ToUtf16(csv), GlossaryFormat::Csv, 0);
    CheckFormat(Utf8ToUtf16(csv), GlossaryFormat::Csv, size > 0 ? ",;\t"[data[0] % 3] : ',');
    // A match file may import the CSV file, or itself.
    WriteFuzzFile(yaml, bytes);
    CheckFormat(Utf8ToUtf16(yaml), GlossaryFormat::Espanso, 0);
    return 0;
}
