// The glossary exchange file (.glo): a header, one line per entry (short form,
// tab, expansion) and an end mark, in the ANSI code page.
#pragma once
#include "platform/win_types.h"

// Writes the whole glossary to `path` (a device or Linux path), replacing the
// file. False when the file cannot be opened; the file is not touched then.
bool ExportGlossary(const WCHAR* path);

// Adds every line of `path` that has the form of an entry. False, adding
// nothing, when the file cannot be opened.
bool ImportGlossary(const WCHAR* path);

// The editor's Open: empties the glossary and imports `path`. A file that
// cannot be opened leaves the glossary as it was and gives false.
bool ReplaceGlossary(const WCHAR* path);
