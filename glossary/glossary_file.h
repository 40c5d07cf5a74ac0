// The glossary exchange file (.glo): a header, one line per entry (short form,
// tab, expansion) and an end mark, in the ANSI code page.
#pragma once
#include "glossary/entry_import.h"
#include "glossary/exchange_text.h"
#include "platform/win_types.h"

// Writes the whole glossary to `path` (a device or Linux path) in place of the
// file there. False, with errno telling why (EIO: the glossary could not be
// read), when it cannot be written whole; the old file is then as it was.
bool ExportGlossary(const WCHAR* path);

// Adds every line of an opened file that has the form of an entry; every
// other line but the header, section and end lines and empty ones is skipped
// and told to the tally.
void ImportGlossaryLines(TextReader& reader, ImportTally& tally);
