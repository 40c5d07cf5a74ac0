// Glossaries of other text expanders as comma-separated values: two columns,
// the abbreviation and its expansion, quoted as RFC 4180 quotes them, with an
// optional header row "abbreviation,expansion" or "keyword,snippet".
#pragma once
#include "glossary/entry_import.h"
#include "glossary/exchange_text.h"

// Imports every record of an opened file; a record that is not two fields,
// or whose fields make no entry, is skipped and told to the tally.
void ImportCsvRecords(TextReader& reader, ImportTally& tally);
