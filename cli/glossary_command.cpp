// tapora glossary list|add|import|open|export|count|clear|lookup: the glossary
// store, its exchange file and other expanders' files, and the keyboard's look-up.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "entry_checks.h"
#include "glossary_file.h"
#include "glossary_import.h"
#include "glossary_store.h"
#include "text.h"
#include "trace_text.h"
#include "word_tracking.h"

namespace {

int List(char**) {
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    for (EntryId id = FirstEntry(); id != 0; id = NextEntry()) {
        ReadEntry(shortForm, expansion);
        std::printf("%s\t%s\n", ListField(shortForm).c_str(), ListField(expansion).c_str());
    }
    return 0;
}

int Add(char** argv) {
    std::u16string shortForm = Utf8ToUtf16(argv[0]);
    std::u16string expansion = Utf8ToUtf16(argv[1]);
    if (const WCHAR* message = EntryCheckMessage(shortForm.c_str(), expansion.c_str())) {
        return UsageError("%s", Utf16ToUtf8(message).c_str());
    }
    for (WCHAR unit : shortForm) {
        // The editor's one-line field cannot hold these; a file would split at a tab.
        if (unit < 0x20) return UsageError("glossary add: a short form cannot hold tabs or other control characters");
    }
    if (shortForm.size() > ShortFormUnits) return UsageError("glossary add: a short form has at most 16 units");
    PrepareEntryForSaving(shortForm.data(), expansion.data());
    expansion.resize(std::char_traits<char16_t>::length(expansion.c_str()));
    if (expansion.size() > ExpansionUnits) return UsageError("glossary add: an expansion has at most 512 units");
    if (AddEntry(shortForm.c_str(), expansion.c_str()) == 0) return UsageError("glossary add: cannot write the glossary");
    return 0;
}

// The format --format names for import and open; Detect when none is given.
GlossaryFormat ChosenFormat = GlossaryFormat::Detect;

// Names each skipped entry on standard error, then how many were imported and
// skipped: 0 when all were imported, 1 when some were skipped, 2 when the file
// cannot be read as any format (the glossary is then as it was).
int ReadIntoGlossary(const char* action, const char* path, bool replace) {
    const ImportResult result = ImportGlossaryFile(Utf8ToUtf16(path).c_str(), ChosenFormat, replace,
                                                   [path](const SkippedEntry& skipped) {
        std::fprintf(stderr, "tapora: %s:%d: ", path, skipped.line);
        if (skipped.entry > 0) std::fprintf(stderr, "entry %d: ", skipped.entry);
        std::fprintf(stderr, "skipped: %s\n", skipped.reason.c_str());
    });
    if (result.status != ImportStatus::Imported) {
        return UsageError("glossary %s: \"%s\" %s", action, path, result.why.c_str());
    }
    std::fprintf(stderr, "tapora: glossary %s: %d imported, %d skipped\n", action, result.imported, result.skipped);
    return result.skipped > 0 ? 1 : 0;
}

int Import(char** argv) { return ReadIntoGlossary("import", argv[0], false); }

int Open(char** argv) { return ReadIntoGlossary("open", argv[0], true); }

int Export(char** argv) {
    if (ExportGlossary(Utf8ToUtf16(argv[0]).c_str())) return 0;
    return UsageError("glossary export: cannot write \"%s\": %s; the file there is as it was", argv[0],
                      std::strerror(errno));
}

int Count(char**) {
    int count = CountEntries();
    if (count < 0) return UsageError("glossary count: cannot read the glossary");
    std::printf("%d\n", count);
    return 0;
}

int Clear(char**) {
    DeleteAllEntries();
    return 0;
}

int Lookup(char** argv) {
    ResetWord();
    for (WCHAR unit : Utf8ToUtf16(argv[0])) TrackCharacter(unit);
    for (int line = 0; line < 2; ++line) std::printf("%d=%s\n", line, QuoteTraceText(AdvisoryLineText(line)).c_str());
    return 0;
}

struct Action {
    const char* name;
    int argumentCount;
    int (*run)(char** argv);
    const char* usage;
    bool takesFormat;  // may be given --format glo|csv|espanso among its arguments
};

const Action Actions[] = {
    {"list", 0, List, "glossary list", false},
    {"add", 2, Add, "glossary add SHORT EXPANSION", false},
    {"import", 1, Import, "glossary import [--format glo|csv|espanso] FILE", true},
    {"open", 1, Open, "glossary open [--format glo|csv|espanso] FILE", true},
    {"export", 1, Export, "glossary export FILE", false},
    {"count", 0, Count, "glossary count", false},
    {"clear", 0, Clear, "glossary clear", false},
    {"lookup", 1, Lookup, "glossary lookup WORD", false},
};

// Takes "--format NAME" or "--format=NAME" out of an action's arguments,
// wherever it stands; false for a name that is no format.
bool TakeFormatOption(int& argc, char** argv) {
    ChosenFormat = GlossaryFormat::Detect;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--format", 8) != 0 || (argv[i][8] != 0 && argv[i][8] != '=')) continue;
        const bool joined = argv[i][8] == '=';
        if (!joined && i + 1 >= argc) return false;
        if (!GlossaryFormatNamed(joined ? argv[i] + 9 : argv[i + 1], ChosenFormat)) return false;
        const int taken = joined ? 1 : 2;
        for (int j = i; j + taken < argc; ++j) argv[j] = argv[j + taken];
        argc -= taken;
        return true;
    }
    return true;
}

}  // namespace

int RunGlossaryCommand(int argc, char** argv) {
    for (const Action& action : Actions) {
        if (argc < 1 || std::strcmp(argv[0], action.name) != 0) continue;
        int count = argc - 1;
        char** arguments = argv + 1;
        if (action.takesFormat && !TakeFormatOption(count, arguments)) {
            return UsageError("glossary %s: --format takes glo, csv or espanso", action.name);
        }
        if (count != action.argumentCount) return UsageError("usage: tapora %s", action.usage);
        if (!CodePageUsable()) return 2;
        if (OpenGlossaryHandle() != GlossaryOpened) return UsageError("glossary: cannot open the glossary store");
        int status = action.run(arguments);
        CloseGlossary();
        return status;
    }
    return UsageError("usage: tapora glossary list|add|import|open|export|count|clear|lookup ...");
}
