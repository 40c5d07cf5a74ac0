// What the glossary's fuzz targets check of the entries an import stored.
#pragma once
#include <compare>
#include <string>
#include <vector>

struct Entry {
    std::u16string shortForm;
    std::u16string expansion;
    auto operator<=>(const Entry&) const = default;
};

// Every entry of the glossary, in store order.
std::vector<Entry> AllEntries();

// Stops the process unless the entry has the form every stored entry has: a
// short form of at most 16 units in lower case without the units short forms
// never hold, an expansion of at most 512 units without line feeds.
void RequireEntryForm(const Entry& e);

// Stops the process when two entries have the same short form and expansion.
void RequireNoEntryTwice(std::vector<Entry> entries);
