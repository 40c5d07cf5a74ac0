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

std::uint64_t PrefixOf(const std::u16string& text) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 4; ++i) prefix = prefix << 16 | (i < text.size() ? text[i] : 0);
    return prefix;
}

}  // namespace

void SkipEntry(ImportTally& tally, int line, int entry, const std::string& reason) {
    ++tally.skipped;
    if (tally.listener) tally.listener({line, entry, reason});
}

void StoreImportedEntry(ImportTally& tally, int, int, const std::u16string& shortForm,
                        const std::u16string& expansion) {
    std::u16string& text = tally.pendingText;
    const auto shortFormAt = static_cast<std::uint32_t>(text.size());
    text.append(shortForm).push_back(0);
    const auto expansionAt = static_cast<std::uint32_t>(text.size());
    text.append(expansion).push_back(0);
    tally.pending.push_back({PrefixOf(shortForm), shortFormAt, expansionAt});
    if (tally.pending.size() >= RunEntries || text.size() >= RunUnits) StorePendingEntries(tally);
}

// In short-form order; entries of one short form in the file's order, which
// is the order of their texts.
void StorePendingEntries(ImportTally& tally) {
    const WCHAR* const text = tally.pendingText.data();
    std::sort(tally.pending.begin(), tally.pending.end(), [text](const PendingEntry& a, const PendingEntry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        // Terminators included: a short form sorts before those it begins.
        const std::uint32_t units = std::min(a.expansion - a.shortForm, b.expansion - b.shortForm);
        const int compared = std::char_traits<WCHAR>::compare(text + a.shortForm, text + b.shortForm, units);
        return compared != 0 ? compared < 0 : a.shortForm < b.shortForm;
    });
    for (const PendingEntry& entry : tally.pending) {
        if (tally.storeFailed) break;  // the whole import is refused already
        if (AddEntry(text + entry.shortForm, text + entry.expansion) == 0) {
            tally.storeFailed = true;
        } else {
            ++tally.imported;
        }
    }
    tally.pending.clear();
    tally.pendingText.clear();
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
