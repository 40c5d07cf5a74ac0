// What every glossary reader does with the entries it finds in a file: the
// checks an entry from another text expander must pass, the store, and the
// tally of what was imported, what the glossary held already and what was
// skipped, each skipped entry told to whoever listens (the command line names
// them; the editor does not), and so is what an imported entry left behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

struct SkippedEntry {
    int line;            // 1-based line of the file where it stands, 0 when not known
    int entry;           // 1-based number among the file's entries where the format counts them, else 0
    std::string reason;  // UTF-8, for the user: "the short form \"a b\" is not valid"
    bool noted = false;  // nothing was skipped: `reason` says what an imported entry, or the file, left behind
    std::string file;    // the file it stands in, when not the one imported (an espanso file's imports)
};
using SkipListener = std::function<void(const SkippedEntry&)>;

// An entry waiting in a tally: where its texts start in the tally's
// pendingText, and its short form's first four units as a number whose order
// is theirs, which decides most comparisons of the sort on its own.
struct PendingEntry {
    std::uint64_t prefix;
    std::uint32_t shortForm;
    std::uint32_t expansion;
};

struct RunFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using RunFile = std::unique_ptr<std::FILE, RunFileCloser>;

struct ImportTally {
    int imported = 0;
    int alreadyThere = 0;      // entries the glossary held already, with the same short form and expansion
    int skipped = 0;
    bool storeFailed = false;  // an entry could not be added: the whole import is refused
    bool heldText = false;     // the file held something besides white space
    // Why the file cannot be read past a fault (a quote never closed): the
    // whole import is refused, for the user: "is no CSV file: ...".
    std::string refusal;
    // Why a sorted run could not be written to its temporary file: the whole
    // import is refused, for the user.
    std::string runFault;
    SkipListener listener;     // may be empty
    // Entries read and not stored yet, in file order: they reach the store in
    // short-form order, so that the store's index is written in order rather
    // than at random. Their texts lie one after another in pendingText, each
    // with a terminator, so that a run of many thousand entries is two blocks
    // of memory rather than a block a text. A full run is sorted and written
    // to a temporary file, in $TMPDIR when set, else in the device root
    // beside the store; the runs are merged as the import ends.
    std::vector<PendingEntry> pending;
    std::u16string pendingText;
    std::vector<RunFile> runs;  // in the file's order
    std::size_t runEntries = 0;  // the entries they hold
};

void SkipEntry(ImportTally& tally, int line, int entry, const std::string& reason, const std::string& file = {});
// Tells what an imported entry, or the file, leaves behind; nothing is skipped.
void NoteEntry(ImportTally& tally, int line, int entry, const std::string& reason, const std::string& file = {});

// Adds an entry in stored form; one the store cannot take fails the import.
// Entries with the same short form keep the order in which they come.
void StoreImportedEntry(ImportTally& tally, int line, int entry, const std::u16string& shortForm,
                        const std::u16string& expansion);
// Whether the file gave any entry to store.
bool HasPendingEntries(const ImportTally& tally);

// Stores the entries still pending, those of the runs written out merged in;
// an import calls it once its file is read. An entry whose short form (in any
// case) and expansion the glossary holds already, or that came earlier in the
// file, is counted as already there and not stored again: the keyboard would
// offer the same expansion on both lines.
void StorePendingEntries(ImportTally& tally);

// The short form of another expander's trigger: the trigger itself, or, as
// the keyboard expands the word being typed, the trigger without a leading
// marker (: ; / \ !) when what follows is a valid short form; in lower case.
// False, with the reason, when neither is a valid short form.
bool ShortFormOfTrigger(const std::u16string& trigger, std::u16string& shortForm, std::string& reason);

// Imports a trigger and its text from another expander's file: the text's
// line breaks (CR LF, LF or CR) become the store's, and an empty or too long
// text, or a trigger that gives no short form, is skipped (false).
bool ImportForeignEntry(ImportTally& tally, int line, int entry, const std::u16string& trigger,
                        const std::u16string& text, const std::string& file = {});
