// espanso match files (.yml, .yaml): a "matches" list whose entries give a
// trigger (or several under "triggers") and the text that replaces it.
#pragma once
#include <string>
#include <vector>

#include "glossary/entry_import.h"
#include "glossary/exchange_text.h"

// A match file is read whole before anything is stored; this is far more
// than any match file a user keeps.
constexpr std::size_t LongestMatchFileBytes = 4 * 1024 * 1024;

struct EspansoTrigger {
    std::u16string text;
    int line;  // 1-based
};

// One entry of the "matches" list, ready to store.
struct EspansoMatch {
    int entry;  // 1-based place in the list
    int line;   // 1-based line where it begins
    std::vector<EspansoTrigger> triggers;
    std::u16string text;  // the replace text, date variables made macros where they can be
    std::string problem;  // why the whole entry cannot be imported; empty when it can
};

// Reads an opened file as YAML. False, with `why` for the user, when it is no
// UTF-8, no YAML, too long, or has no "matches" list.
bool ReadEspansoFile(TextReader& reader, std::vector<EspansoMatch>& matches, std::string& why);

// Imports each trigger of each match; what cannot be is told to the tally.
void ImportEspansoMatches(const std::vector<EspansoMatch>& matches, ImportTally& tally);

// The macro ("<shortdate>", "<longdate>", "<shorttime>", "<longtime>") that
// types what an espanso date variable of this format types, when the format
// is one of the locale's four; empty when none is. `format` holds chrono
// (strftime) specifiers such as "%m/%d/%Y".
std::u16string MacroOfDateFormat(const std::u16string& format);
