#include "glossary/entry_import.h"

#include <algorithm>
#include <cstdint>

#include "glossary/exchange_text.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

namespace {

const char16_t TriggerMarkers[] = u":;/\\!";

// The most entries, and units of text, an import keeps before storing them:
// enough for its index writes to come in order, little beside the store's cache.
constexpr std::size_t RunEntries = 65536;
constexpr std::size_t RunUnits = 1 << 21;

// A short form as a file's entry may give it: what the editor accepts, and
// nothing below a space, which would split the line of an exported file.
bool IsValidShortForm(const std::u16string& shortForm) {
    if (shortForm.empty() || shortForm.size() > static_cast<std::size_t>(ShortFormUnits)) return false;
    for (WCHAR unit : shortForm) {
        if (unit < 0x20 || !ShortFormAllows(unit)) return false;
    }
    return true;
}

std::u16string LowerCase(std::u16string text) {
    for (WCHAR& unit : text) unit = ToLowerUnit(unit);
    return text;
}

}  // namespace

void SkipEntry(ImportTally& tally, int line, int entry, const std::string& reason) {
    ++tally.skipped;
    if (tally.listener) tally.listener({line, entry, reason});
}

void StoreImportedEntry(ImportTally& tally, int, int, const std::u16string& shortForm,
                        const std::u16string& expansion) {
    tally.pending.emplace_back(shortForm, expansion);
    tally.pendingUnits += shortForm.size() + expansion.size();
    if (tally.pending.size() >= RunEntries || tally.pendingUnits >= RunUnits) StorePendingEntries(tally);
}

// An entry's place among the pending, with its short form's first four units
// as a number whose order is theirs: most comparisons of the sort end there,
// without reaching into the texts, which lie all over memory.
struct PendingOrder {
    std::uint64_t prefix;
    std::uint32_t index;
};

std::uint64_t PrefixOf(const std::u16string& text) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 4; ++i) prefix = prefix << 16 | (i < text.size() ? text[i] : 0);
    return prefix;
}

// In short-form order, entries of one short form in the file's order, so
// that the store's index is written in order.
void StorePendingEntries(ImportTally& tally) {
    const auto& pending = tally.pending;
    std::vector<PendingOrder> order(pending.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = {PrefixOf(pending[i].first), i};
    std::sort(order.begin(), order.end(), [&pending](const PendingOrder& a, const PendingOrder& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int compared = pending[a.index].first.compare(pending[b.index].first);
        return compared != 0 ? compared < 0 : a.index < b.index;
    });
    for (const PendingOrder& place : order) {
        if (tally.storeFailed) break;  // the whole import is refused already
        const auto& [shortForm, expansion] = pending[place.index];
        if (AddEntry(shortForm.c_str(), expansion.c_str()) == 0) {
            tally.storeFailed = true;
        } else {
            ++tally.imported;
        }
    }
    tally.pending.clear();
    tally.pendingUnits = 0;
}

bool ShortFormOfTrigger(const std::u16string& trigger, std::u16string& shortForm, std::string& reason) {
    const bool marked = !trigger.empty() && std::u16string_view(TriggerMarkers).find(trigger[0]) != std::u16string_view::npos;
    if (marked && IsValidShortForm(trigger.substr(1))) {
        shortForm = LowerCase(trigger.substr(1));
        return true;
    }
    if (IsValidShortForm(trigger)) {
        shortForm = LowerCase(trigger);
        return true;
    }
    if (trigger.empty()) {
        reason = "the trigger is empty";
    } else if (trigger.size() - (marked ? 1 : 0) > static_cast<std::size_t>(ShortFormUnits)) {
        reason = "the trigger \"" + Utf16ToUtf8(trigger) + "\" is longer than a short form's 16 units";
    } else {
        reason = "the trigger \"" + Utf16ToUtf8(trigger) +
                 "\" is no valid short form (no spaces, control characters or .,:;!?(){}[] in it)";
    }
    return false;
}

void ImportForeignEntry(ImportTally& tally, int line, int entry, const std::u16string& trigger,
                        const std::u16string& text) {
    std::u16string shortForm;
    std::string reason;
    if (!ShortFormOfTrigger(trigger, shortForm, reason)) {
        SkipEntry(tally, line, entry, reason);
        return;
    }
    std::u16string expansion = text;
    StoreLineBreaks(expansion.data());
    expansion.resize(std::char_traits<char16_t>::length(expansion.c_str()));
    if (expansion.empty()) {
        SkipEntry(tally, line, entry, "the expansion of \"" + Utf16ToUtf8(trigger) + "\" is empty");
    } else if (expansion.size() > static_cast<std::size_t>(ExpansionUnits)) {
        SkipEntry(tally, line, entry,
                  "the expansion of \"" + Utf16ToUtf8(trigger) + "\" is longer than 512 units (" +
                      std::to_string(expansion.size()) + ")");
    } else {
        StoreImportedEntry(tally, line, entry, shortForm, expansion);
    }
}
