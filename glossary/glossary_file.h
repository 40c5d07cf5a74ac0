// The glossary exchange file (.glo): a header, one line per entry (short form,
// tab, expansion) and an end mark, in the ANSI code page.
#pragma once
#include "platform/win_types.h"

// Writes the whole glossary to `path` (a device or Linux path), replacing the
// file. False when the file cannot be opened; the file is not touched then.
bool ExportGlossary(const WCHAR* path);

// What an import did. Unless the entries were stored, the glossary is as it was.
enum class ImportResult { Imported, FileNotOpened, GlossaryNotWritten };

// Adds every line of `path` that has the form of an entry, all in one change.
ImportResult ImportGlossary(const WCHAR* path);

// The editor's Open: empties the glossary and imports `path`, in one change:
// other processes see the old entries until the new ones are all stored.
ImportResult ReplaceGlossary(const WCHAR* path);
