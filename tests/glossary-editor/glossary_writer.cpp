// Another process that changes the glossary of the device root the test
// names (TAPORA_DEVICE), while the test's editor has it open:
//   glossary_writer add SHORT EXPANSION
//   glossary_writer delete SHORT     (every entry of that short form, in that case)
// Exits 0 when the store took the change, 1 when not, 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "glossary/glossary_store.h"
#include "platform/text.h"

namespace {

bool DeleteShortForm(const std::u16string& shortForm) {
    std::vector<EntryId> found;
    WCHAR stored[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    for (EntryId id = FindAtOrAfter(shortForm.c_str()); id != 0; id = NextEntry()) {
        ReadEntry(stored, expansion);
        if (shortForm != stored) break;
        found.push_back(id);
    }
    bool deleted = !found.empty();
    for (EntryId id : found) deleted = DeleteEntry(id) && deleted;
    return deleted;
}

}  // namespace

int main(int argc, char** argv) {
    const bool add = argc == 4 && std::strcmp(argv[1], "add") == 0;
    const bool remove = argc == 3 && std::strcmp(argv[1], "delete") == 0;
    if (!add && !remove) {
        std::fprintf(stderr, "usage: glossary_writer add SHORT EXPANSION | delete SHORT\n");
        return 2;
    }
    if (OpenGlossaryHandle() != GlossaryOpened) return 1;
    const std::u16string shortForm = Utf8ToUtf16(argv[2]);
    const bool changed = add ? AddEntry(shortForm.c_str(), Utf8ToUtf16(argv[3]).c_str()) != 0 : DeleteShortForm(shortForm);
    CloseGlossary();
    return changed ? 0 : 1;
}
