// The glossary exchange file: the input is opened as a .glo file (replacing the
// glossary), the glossary saved and opened again. What the first open stored
// must keep the entry form, hold no entry twice, the saved file one line per
// entry, and the second open give back every entry whose texts the file holds
// as they are. An open that finds no entry changes nothing.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/glossary_checks.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

namespace {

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
    const std::vector<Entry> before = AllEntries();
    // A file that is plainly no text is refused before anything changes.
    const GlossaryImport read = ImportGlossaryFile(Utf8ToUtf16(input).c_str(), GlossaryFormat::Glo, true);
    if (read.status == ImportStatus::NotText) return 0;
    if (read.status == ImportStatus::NoEntries) {
        Require(AllEntries() == before, "an open that finds no entry changes the glossary");
        return 0;
    }
    Require(read.status == ImportStatus::Imported, "the input file cannot be opened");
    const std::vector<Entry> first = AllEntries();
    for (const Entry& e : first) {
        RequireEntryForm(e);
        // A glossary file's pilcrows are line breaks.
        Require(e.expansion.find(u'\u00B6') == std::u16string::npos, "an expansion holds a pilcrow");
    }
    RequireNoEntryTwice(first);
    Require(read.imported == static_cast<int>(first.size()), "the count of entries imported is not what was stored");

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

    // A short form with a unit the code page cannot hold comes back with the
    // code page's default character, "?", which no short form holds: such an
    // entry may be lost, and the open finds no entry when all are. Entries
    // whose expansions the code page makes the same come back as one.
    const size_t keptShortForms = std::count_if(first.begin(), first.end(), [](const Entry& e) {
        return std::all_of(e.shortForm.begin(), e.shortForm.end(), CodePageKeeps);
    });
    const ImportResult reopened = ReplaceGlossary(Utf8ToUtf16(saved).c_str());
    Require(reopened == ImportResult::Imported || (reopened == ImportResult::NoEntries && keptShortForms == 0),
            "the saved file cannot be opened");
    std::vector<Entry> second = AllEntries();
    for (const Entry& e : second) RequireEntryForm(e);
    Require(second.size() <= first.size(), "opening the saved file gives more entries");
    std::sort(second.begin(), second.end());
    for (const Entry& e : first) {
        if (!WrittenAsIs(e)) continue;
        auto found = std::lower_bound(second.begin(), second.end(), e);
        Require(found != second.end() && *found == e, "an entry does not come back from the saved file");
        second.erase(found);
    }
    return 0;
}
