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
    NoEntries,   // an open of a file that is not empty and gives no entry: the glossary is as it was
    TemporaryFileFailed,  // a large import could not write its sorted runs (`why` says where and why)
    NotWritten,  // the store refused the change: the glossary is as it was
};

struct GlossaryImport {
    ImportStatus status = ImportStatus::CannotOpen;
    GlossaryFormat format = GlossaryFormat::ByName;  // what it was read as
    TextEncoding encoding = TextEncoding::ByContent;  // what it was decoded as, once opened
    std::string why;  // for the user, when it was not imported: "is UTF-16 text; ..."
    int imported = 0;
    int alreadyThere = 0;  // entries the glossary held already (same short form and expansion): not stored again
    int skipped = 0;
};

// Reads `path` as `format` in `encoding` (ByName, ByContent: as its name and
// its bytes say). The whole file is read before the store changes: with
// `replace` the glossary is then emptied first (Open), else entries are added;
// an open of a file that gives no entry, though it is not empty, changes
// nothing. Each entry that cannot be imported, a line that does not decode in
// the file's encoding, and what an imported one leaves behind, go to
// `listener`. A CSV file's fields are separated by `csvSeparator` (',' ';' or
// '\t'), or, when it is 0, by what its first line shows.
// The whole import, the emptying with `replace` included, is one change of
// the store: a failure or a kill midway leaves the glossary as it was.
GlossaryImport ImportGlossaryFile(const WCHAR* path, GlossaryFormat format, bool replace,
                                  const SkipListener& listener = {},
                                  TextEncoding encoding = TextEncoding::ByContent, char csvSeparator = 0);

// What an import did, for callers that need no more. Unless Imported, the
// glossary is as it was.
enum class ImportResult { Imported, FileNotOpened, NoEntries, GlossaryNotWritten };

// Adds the entries of `path`, in the format its name says; a file that cannot
// be read adds nothing.
ImportResult ImportGlossary(const WCHAR* path);

// The editor's Open: empties the glossary and imports `path` as chosen. A
// file that cannot be read, or gives no entry, leaves the glossary as it was:
// other processes see the old entries until the new ones are all stored.
ImportResult ReplaceGlossary(const WCHAR* path, GlossaryFormat format = GlossaryFormat::ByName,
                             TextEncoding encoding = TextEncoding::ByContent);
