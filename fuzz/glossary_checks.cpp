#include "fuzz/glossary_checks.h"

#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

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
}

void RequireNoEntryTwice(std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end());
    Require(std::adjacent_find(entries.begin(), entries.end()) == entries.end(), "an entry is stored twice");
}
