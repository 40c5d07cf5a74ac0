// The glossary exchange file: the input is opened as a .glo file (replacing the
// glossary), the glossary saved and opened again. What the first open stored
// must keep the entry form, the saved file one line per entry, and the second
// open give back every entry whose texts the file holds as they are.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

namespace {

struct Entry {
    std::u16string shortForm;
    std::u16string expansion;
    auto operator<=>(const Entry&) const = default;
};

std::vector<Entry> AllEntries() {
    std::vector<Entry> entries;
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    for (EntryId id = FirstEntry(); id != 0; id = NextEntry()) {
        ReadEntry(shortForm, expansion);
        entries.push_back({shortForm, expansion});
    }
    return entries;
}

void RequireEntryForm(const Entry& e) {
    Require(e.shortForm.size() <= ShortFormUnits, "a short form is longer than 16 units");
    Require(e.expansion.size() <= ExpansionUnits, "an expansion is longer than 512 units");
    for (WCHAR unit : e.shortForm) {
        Require(ShortFormAllows(unit), "a short form holds a unit that short forms never hold");
        Require(ToLowerUnit(unit) == unit, "a short form is not in lower case");
        Require(unit != u'\t' && unit != u'\n', "a short form holds a tab or a line feed");
    }
    Require(e.expansion.find(u'\n') == std::u16string::npos, "an expansion holds a line feed");
    Require(e.expansion.find(u'\u00B6') == std::u16string::npos, "an expansion holds a pilcrow");
}

// An entry the file holds as it is: no text that reads as a reference, and no
// unit that the code page changes (short forms get no references at all).
bool WrittenAsIs(const Entry& e) {
    if (e.expansion.find(u"&#") != std::u16string::npos) return false;
    for (WCHAR unit : e.shortForm) {
        if (!CodePageKeeps(unit)) return false;
    }
    for (WCHAR unit : e.expansion) {
        if (unit < 256 && !CodePageKeeps(unit)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = FuzzFolder() + "/documents/input.glo";
    static const std::string saved = FuzzFolder() + "/documents/saved.glo";
    static const bool opened = OpenGlossaryHandle() == GlossaryOpened;
    Require(opened, "the glossary cannot be opened");

    WriteFuzzFile(input, std::string(reinterpret_cast<const char*>(data), size));
    // A file that is plainly no text is refused before anything changes.
    const GlossaryImport read = ImportGlossaryFile(Utf8ToUtf16(input).c_str(), GlossaryFormat::Glo, true);
    if (read.status == ImportStatus::NotText) return 0;
    Require(read.status == ImportStatus::Imported, "the input file cannot be opened");
    const std::vector<Entry> first = AllEntries();
    for (const Entry& e : first) RequireEntryForm(e);

    RemoveFuzzFile(saved);
    Require(ExportGlossary(Utf8ToUtf16(saved).c_str()), "the glossary cannot be saved");
    const std::string file = ReadFuzzFile(saved);
    const std::string header = "[Glossary TaporaGlossary]\n\n[Phrases]\n\n";
    const std::string end = "\n[end]\n";
    Require(file.compare(0, header.size(), header) == 0, "the saved file does not start with the header");
    Require(file.size() >= header.size() + end.size() &&
                file.compare(file.size() - end.size(), end.size(), end) == 0,
            "the saved file does not end with the end mark");
    Require(static_cast<size_t>(std::count(file.begin(), file.end(), '\n')) == first.size() + 6,
            "the saved file does not hold one line per entry");

    Require(ReplaceGlossary(Utf8ToUtf16(saved).c_str()) == ImportResult::Imported, "the saved file cannot be opened");
    std::vector<Entry> second = AllEntries();
    for (const Entry& e : second) RequireEntryForm(e);
    // A short form with a unit the code page cannot hold comes back with the
    // code page's default character, "?", which no short form holds: such an
    // entry may be lost. Every other entry comes back.
    const size_t keptShortForms = std::count_if(first.begin(), first.end(), [](const Entry& e) {
        return std::all_of(e.shortForm.begin(), e.shortForm.end(), CodePageKeeps);
    });
    Require(second.size() <= first.size() && second.size() >= keptShortForms,
            "opening the saved file gives another number of entries");
    std::sort(second.begin(), second.end());
    for (const Entry& e : first) {
        if (!WrittenAsIs(e)) continue;
        auto found = std::lower_bound(second.begin(), second.end(), e);
        Require(found != second.end() && *found == e, "an entry does not come back from the saved file");
        second.erase(found);
    }
    return 0;
}
