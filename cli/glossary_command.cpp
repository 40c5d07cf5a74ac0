// tapora glossary list|add|import|open|export|count|clear|lookup: the glossary
// store, its exchange file and other expanders' files, and the keyboard's look-up.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "glossary-editor/entry_checks.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "device/host-script/trace_text.h"
#include "keyboard/word_tracking.h"

const CommandUsage GlossaryUsage = {
    "tapora glossary",
    "tapora glossary list\n"
    "tapora glossary add SHORT EXPANSION\n"
    "tapora glossary import [--format glo|csv|espanso] [--encoding utf-8|codepage] [--separator SEP] FILE\n"
    "tapora glossary open [--format glo|csv|espanso] [--encoding utf-8|codepage] [--separator SEP] FILE\n"
    "tapora glossary export FILE\n"
    "tapora glossary count\n"
    "tapora glossary clear\n"
    "tapora glossary lookup WORD",
    R"(The glossary store, its exchange files (.glo) and the keyboard's look-up.

  list     every entry as SHORT, a tab and EXPANSION, one a line, in the
           store's order; \ CR LF TAB in them are written \\ \r \n \t
  add      adds an entry as the glossary editor saves it: a SHORT form of at
           most 16 characters without spaces or .,:;!?(){}[], kept in lower
           case; an EXPANSION of at most 512 characters after its character
           references (&#NNN;) are resolved and its line feeds dropped
  import   adds the entries of FILE: an espanso match file (.yml, .yaml),
           a CSV file of two columns, short form then expansion (.csv), or
           an exchange file (any other name); --format names the format
           whatever the name. The encoding, the code page or UTF-8, is told
           by the bytes (a UTF-8 byte-order mark, or what only UTF-8 reads
           well; a file valid both ways is in the code page), or named by
           --encoding. A CSV file's separator (comma, semicolon or tab) is
           told by its first line, or named by --separator (, ; or tab,
           which imply --format csv). An entry the glossary holds already is
           not added again. Each entry that cannot be imported, what an
           imported one leaves behind, and each line that is no valid UTF-8
           in a UTF-8 file, is named on standard error with its line, and
           the last line counts the imported, already there and skipped
  open     replaces the whole glossary by the entries of FILE, read as import
           reads it; a file that cannot be read, or gives no entry, leaves
           the glossary as it was
  export   writes every entry to FILE, replacing it
  count    the number of entries
  clear    deletes every entry
  lookup   the advisory lines the keyboard shows after WORD is typed:
           0="first expansion" and 1="second expansion", "" where none

FILE is a Linux path, relative to the working folder; one that starts with
'\' is a device path.

Exit status: 0 done; 1 lookup matched nothing, or import or open skipped some
entries; 2 a bad command line, an entry the editor would refuse, a file or
store that cannot be opened or written, or a file open finds no entry in.)"};

namespace {

// Input the command refuses: its message, exit status 2.
int Refuse(const char* action, const std::string& message) {
    // The message goes through "%s" because it can hold a file name the user typed, in which a
    // percent sign would otherwise be read as a conversion.
    return ReportError(GlossaryUsage, action, 2, "%s", message.c_str());
}

// The store's own words for why it failed, after what the command could not do.
int StoreFailure(const char* action, const std::string& what) {
    const std::string problem =
        GetLastError() == ERROR_INVALID_DATA ? "an entry is stored malformed" : ObjectStoreProblem();
    return Refuse(action, problem.empty() ? what : what + ": " + problem);
}

// One walk, which reads one state of the store; an entry that cannot be read
// ends the list with exit status 2.
int List(char**) {
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    const bool grouped = BeginGlossaryReads();
    bool read = true;
    for (EntryId id = FirstEntry(); id != 0; id = NextEntry()) {
        read = ReadCurrentEntry(shortForm, expansion);
        if (!read) break;
        std::printf("%s\t%s\n", ListField(shortForm).c_str(), ListField(expansion).c_str());
    }
    read = read && LastSeekReachedEnd();
    if (grouped) EndGlossaryReads();
    return read ? 0 : StoreFailure("list", "cannot read the glossary");
}

int Add(char** argv) {
    std::u16string shortForm = Utf8ToUtf16(argv[0]);
    std::u16string expansion = Utf8ToUtf16(argv[1]);
    if (const WCHAR* message = EntryCheckMessage(shortForm.c_str(), expansion.c_str())) {
        return Refuse("add", Utf16ToUtf8(message));
    }
    for (WCHAR unit : shortForm) {
        // The editor's one-line field cannot hold these; a file would split at a tab.
        if (unit < 0x20) return Refuse("add", "a short form cannot hold tabs or other control characters");
    }
    if (shortForm.size() > ShortFormUnits) return Refuse("add", "a short form has at most 16 units");
    PrepareEntryForSaving(shortForm.data(), expansion.data());
    expansion.resize(std::char_traits<char16_t>::length(expansion.c_str()));
    if (expansion.size() > ExpansionUnits) return Refuse("add", "an expansion has at most 512 units");
    if (AddEntry(shortForm.c_str(), expansion.c_str()) == 0) return StoreFailure("add", "cannot write the glossary");
    return 0;
}

// What --format, --encoding and --separator name for import and open;
// ByName, ByContent and 0 (told by the first line) when they are not given.
GlossaryFormat ChosenFormat = GlossaryFormat::ByName;
TextEncoding ChosenEncoding = TextEncoding::ByContent;
char ChosenSeparator = 0;

// Messages about an import's entries, gathered and written to standard error
// in large pieces: a file of a million bad entries makes a million lines.
struct MessageBuffer {
    std::string text;
    void Add(const std::string& line) {
        text += line;
        if (text.size() >= 1 << 16) Flush();
    }
    void Flush() {
        std::fwrite(text.data(), 1, text.size(), stderr);
        text.clear();
    }
};

// Names each skipped entry, and what each imported one left behind, on
// standard error, then how many were imported, already there and skipped: 0
// when none was skipped, 1 when some were, 2 when the file cannot be read as
// any format, open finds no entry in it, or the store refuses it (the
// glossary is then as it was).
int ReadIntoGlossary(const char* action, const char* argument, bool replace) {
    std::u16string path;
    if (!FileArgument(argument, path)) return Refuse(action, "cannot open \"" + std::string(argument) + "\"");
    MessageBuffer messages;
    const GlossaryImport result = ImportGlossaryFile(
        path.c_str(), ChosenFormat, replace,
        [action, argument, &messages](const SkippedEntry& skipped) {
            std::string line = std::string("tapora glossary ") + action + ": " +
                               (skipped.file.empty() ? argument : skipped.file.c_str()) + ":" +
                               std::to_string(skipped.line) + ": ";
            if (skipped.entry > 0) line += "entry " + std::to_string(skipped.entry) + ": ";
            messages.Add(line + (skipped.noted ? "note: " : "skipped: ") + skipped.reason + "\n");
        },
        ChosenEncoding, ChosenSeparator);
    messages.Flush();
    switch (result.status) {
        case ImportStatus::Imported: break;
        case ImportStatus::NotWritten: return StoreFailure(action, "cannot write the glossary; it is as it was");
        case ImportStatus::TemporaryFileFailed: return Refuse(action, result.why + "; the glossary is as it was");
        case ImportStatus::NoEntries:
            return Refuse(action, "\"" + std::string(argument) + "\" " + result.why + "; the glossary is as it was");
        default: return Refuse(action, "\"" + std::string(argument) + "\" " + result.why);
    }
    std::fprintf(stderr, "tapora glossary %s: %d imported, %d already in the glossary, %d skipped\n", action,
                 result.imported, result.alreadyThere, result.skipped);
    return result.skipped > 0 ? 1 : 0;
}

int Import(char** argv) { return ReadIntoGlossary("import", argv[0], false); }

int Open(char** argv) { return ReadIntoGlossary("open", argv[0], true); }

int Export(char** argv) {
    std::u16string path;
    if (FileArgument(argv[0], path) && ExportGlossary(path.c_str())) return 0;
    return Refuse("export", "cannot write \"" + std::string(argv[0]) + "\": " + FileErrorText(errno) +
                                "; the file there is as it was");
}

int Count(char**) {
    int count = CountEntries();
    if (count < 0) return StoreFailure("count", "cannot read the glossary");
    std::printf("%d\n", count);
    return 0;
}

int Clear(char**) {
    if (!DeleteAllEntries()) return StoreFailure("clear", "cannot write the glossary; it is as it was");
    return 0;
}

// Exits 1 when neither line shows anything, as grep does when nothing matches.
int Lookup(char** argv) {
    // The look-up goes through the keyboard's own word tracking: the tracked word is cleared, WORD
    // is fed in one unit at a time as if typed, and the advisory lines are then read from that
    // state. Without the reset, WORD would be added to whatever was tracked before.
    ResetWord();
    for (WCHAR unit : Utf8ToUtf16(argv[0])) TrackCharacter(unit);
    bool matched = false;
    for (int line = 0; line < 2; ++line) {
        const std::u16string text = AdvisoryLineText(line);
        matched = matched || !text.empty();
        std::printf("%d=%s\n", line, QuoteTraceText(text).c_str());
    }
    return matched ? 0 : 1;
}

struct Action {
    const char* name;
    int argumentCount;
    int (*run)(char** argv);
    bool readsFile;  // may be given --format, --encoding and --separator among its arguments
};

const Action Actions[] = {
    {"list", 0, List, false},     {"add", 2, Add, false},       {"import", 1, Import, true},
    {"open", 1, Open, true},      {"export", 1, Export, false}, {"count", 0, Count, false},
    {"clear", 0, Clear, false},   {"lookup", 1, Lookup, false},
};

// The names --separator takes, and the separators they stand for.
constexpr struct {
    const char* name;
    char separator;
} SeparatorNames[] = {{",", ','}, {"comma", ','}, {";", ';'}, {"semicolon", ';'}, {"tab", '\t'}, {"\t", '\t'}};

// Takes --format, --encoding and --separator out of an action's arguments,
// wherever they stand; the message for a usage error, or null.
const char* TakeReadingOptions(int& argc, char** argv) {
    ChosenFormat = GlossaryFormat::ByName;
    ChosenEncoding = TextEncoding::ByContent;
    ChosenSeparator = 0;
    const char* value;
    if (!TakeOptionValue(argc, argv, "--format", value) || (value && !GlossaryFormatNamed(value, ChosenFormat)))
        return "--format takes glo, csv or espanso";
    if (!TakeOptionValue(argc, argv, "--encoding", value) || (value && !TextEncodingNamed(value, ChosenEncoding)))
        return "--encoding takes utf-8 or codepage";
    if (!TakeOptionValue(argc, argv, "--separator", value)) return "--separator takes , ; or tab";
    if (!value) return nullptr;
    for (const auto& named : SeparatorNames) {
        if (std::strcmp(value, named.name) == 0) ChosenSeparator = named.separator;
    }
    if (ChosenSeparator == 0) return "--separator takes , ; or tab";
    if (ChosenFormat != GlossaryFormat::ByName && ChosenFormat != GlossaryFormat::Csv)
        return "--separator is for CSV files only";
    ChosenFormat = GlossaryFormat::Csv;
    return nullptr;
}

}  // namespace

int RunGlossaryCommand(int argc, char** argv) {
    if (argc < 1) return UsageError(GlossaryUsage, nullptr, "no action given");
    for (const Action& action : Actions) {
        if (std::strcmp(argv[0], action.name) != 0) continue;
        int count = argc - 1;
        char** arguments = argv + 1;
        if (const char* problem = action.readsFile ? TakeReadingOptions(count, arguments) : nullptr)
            return UsageError(GlossaryUsage, action.name, "%s", problem);
        if (count != action.argumentCount) {
            return UsageError(GlossaryUsage, action.name, "takes %d argument%s", action.argumentCount,
                              action.argumentCount == 1 ? "" : "s");
        }
        if (!CodePageUsable()) return 2;
        if (OpenGlossaryHandle() != GlossaryOpened) return StoreFailure(nullptr, "cannot open the glossary store");
        int status = action.run(arguments);
        CloseGlossary();
        return status;
    }
    return UsageError(GlossaryUsage, nullptr, "unknown action \"%s\"", argv[0]);
}
