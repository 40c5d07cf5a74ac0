// espanso match files (.yml, .yaml): a "matches" list whose entries give a
// trigger (or several under "triggers") and the text that replaces it, with
// variables defined for one match ("vars") or for the file ("global_vars"),
// and other match files brought in by "imports".
#pragma once
#include <cstddef>
#include <string>

#include "glossary/entry_import.h"
#include "glossary/exchange_text.h"

// A match file is read whole, with the files it imports, before anything is
// stored; this bounds both what is read and what its aliases repeat, and is
// far more than any match file a user keeps.
constexpr std::size_t LongestMatchFileBytes = 4 * 1024 * 1024;

// Reads the opened file at `path` as a match file, and the files it imports
// (relative to its folder), then imports each trigger of each match. Echo and
// date variables are put in place of their "{{name}}": a date as the macros
// that type it. A match that cannot be imported as espanso would type it (a
// variable of another kind, a date no macro types, a form) is skipped and
// told to the tally, and so is each key it has that the glossary has no use
// for. A file that is no UTF-8, no YAML, too long, or gives a key twice
// outside a match sets the tally's refusal.
void ImportEspansoFile(TextReader& reader, const WCHAR* path, ImportTally& tally);

// The macros and text that type what an espanso date variable of `format`
// types (chrono's strftime specifiers such as "%m/%d/%Y"): %x and %X are the
// locale's date and time, and any run of specifiers that shows what one of
// the locale's four forms shows becomes that form's macro ("<shortdate>",
// "<longdate>", "<shorttime>", "<longtime>"). False, with `why` naming the
// first specifier that no macro types, when some part of it is none of them.
bool DateFormatAsMacros(const std::u16string& format, std::u16string& text, std::string& why);
