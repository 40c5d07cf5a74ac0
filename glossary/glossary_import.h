// Bringing a file's entries into the glossary: the editor's Open and the
// command line's import and open. Besides the exchange file (.glo, in the code
// page, or UTF-8 as written on Linux) they read the snippets of other text
// expanders: espanso match files (.yml, .yaml) and two-column CSV files.
#pragma once
#include <string>

#include "glossary/entry_import.h"
#include "glossary/exchange_text.h"
#include "platform/win_types.h"

// ByName: as the file's name says, never as its content looks: .csv is CSV,
// .yml and .yaml are espanso, any other name is an exchange file.
enum class GlossaryFormat { ByName, Glo, Csv, Espanso };

// "glo", "csv" or "espanso"; false for any other name.
bool GlossaryFormatNamed(const char* name, GlossaryFormat& format);

enum class ImportStatus {
    Imported,    // the file was read; some of its entries may have been skipped
    CannotOpen,  // missing, a folder, or unreadable
    NotText,     // NUL bytes, UTF-16 or UTF-32, or a pipe, socket or device
    Unreadable,  // not in the format it was read as (`why` says how)
    NotWritten,  // the store refused the change: the glossary is as it was
};

struct GlossaryImport {
    ImportStatus status = ImportStatus::CannotOpen;
    GlossaryFormat format = GlossaryFormat::ByName;  // what it was read as
    TextEncoding encoding = TextEncoding::ByContent;  // what it was decoded as, once opened
    std::string why;  // for the user, when it was not imported: "is UTF-16 text; ..."
    int imported = 0;
    int skipped = 0;
};

// Reads `path` as `format` in `encoding` (ByName, ByContent: as its name and
// its bytes say). The file is known readable before the store changes: with
// `replace` the glossary is then emptied first (Open), else entries are added.
// Each entry that cannot be imported goes to `listener`, a line that does not
// decode in the file's encoding too.
// The whole import, the emptying with `replace` included, is one change of
// the store: a failure or a kill midway leaves the glossary as it was.
GlossaryImport ImportGlossaryFile(const WCHAR* path, GlossaryFormat format, bool replace,
                                  const SkipListener& listener = {},
                                  TextEncoding encoding = TextEncoding::ByContent);

// What an import did, for callers that need no more. Unless Imported, the
// glossary is as it was.
enum class ImportResult { Imported, FileNotOpened, GlossaryNotWritten };

// Adds the entries of `path`, in the format its name says; a file that cannot
// be read adds nothing.
ImportResult ImportGlossary(const WCHAR* path);

// The editor's Open: empties the glossary and imports `path` as chosen. A
// file that cannot be read leaves the glossary as it was: other processes see
// the old entries until the new ones are all stored.
ImportResult ReplaceGlossary(const WCHAR* path, GlossaryFormat format = GlossaryFormat::ByName,
                             TextEncoding encoding = TextEncoding::ByContent);
