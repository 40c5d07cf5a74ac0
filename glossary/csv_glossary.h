// Glossaries of other text expanders and of spreadsheets as delimited values:
// two columns, the abbreviation and its expansion, quoted as RFC 4180 quotes
// them, separated by commas, semicolons (what spreadsheet programs save in
// many locales) or tabs, with an optional header row naming the columns.
#pragma once
#include "glossary/entry_import.h"
#include "glossary/exchange_text.h"

// Imports every record of an opened file. Its fields are separated by
// `separator` (',' ';' or '\t'), or, when it is 0, by the one of these that
// splits the first line that is not empty in two (a comma when none or
// several do). A first record that names the two columns ("abbreviation" and
// "expansion", "shortcut" and "phrase"...) is the header, no entry. A record
// that is not two fields, or whose fields make no entry, is skipped and told
// to the tally; a quoted field that is never closed, which leaves the rest of
// the file unread, refuses the whole file.
void ImportCsvRecords(TextReader& reader, char separator, ImportTally& tally);
