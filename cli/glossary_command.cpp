// tapora glossary list|add|import|open|export|count|clear|lookup: the glossary
// store, its exchange file and the keyboard's look-up.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "glossary-editor/entry_checks.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"
#include "device/input-panel-host/trace_text.h"
#include "keyboard/word_tracking.h"

const CommandUsage GlossaryUsage = {
    "tapora glossary",
    "tapora glossary list\n"
    "tapora glossary add SHORT EXPANSION\n"
    "tapora glossary import FILE\n"
    "tapora glossary open FILE\n"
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
  import   adds the entries of the exchange file FILE
  open     replaces the whole glossary by the entries of FILE
  export   writes every entry to FILE, replacing it
  count    the number of entries
  clear    deletes every entry
  lookup   the advisory lines the keyboard shows after WORD is typed:
           0="first expansion" and 1="second expansion", "" where none

FILE is a Linux path, relative to the working folder; one that starts with
'\' is a device path.

Exit status: 0 done; 1 lookup matched nothing; 2 a bad command line, an entry
the editor would refuse, or a file or store that cannot be opened.)"};

namespace {

// Input the command refuses: its message, exit status 2.
int Refuse(const char* action, const std::string& message) {
    return ReportError(GlossaryUsage, action, 2, "%s", message.c_str());
}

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
    if (AddEntry(shortForm.c_str(), expansion.c_str()) == 0) return Refuse("add", "cannot write the glossary");
    return 0;
}

// Runs `step` on the file FILE names; false from it means it could not be opened.
int WithFile(const char* action, const char* argument, bool (*step)(const WCHAR* path)) {
    std::u16string path;
    if (FileArgument(argument, path) && step(path.c_str())) return 0;
    return Refuse(action, "cannot open \"" + std::string(argument) + "\"");
}

// Runs the import or open of the file FILE names, and tells why it failed.
int WithImport(const char* action, const char* argument, ImportResult (*step)(const WCHAR* path)) {
    std::u16string path;
    const ImportResult result = FileArgument(argument, path) ? step(path.c_str()) : ImportResult::FileNotOpened;
    switch (result) {
        case ImportResult::Imported: return 0;
        case ImportResult::FileNotOpened: return Refuse(action, "cannot open \"" + std::string(argument) + "\"");
        default: return Refuse(action, "cannot write the glossary; it is as it was");
    }
}

int Import(char** argv) { return WithImport("import", argv[0], ImportGlossary); }

int Open(char** argv) { return WithImport("open", argv[0], ReplaceGlossary); }

int Export(char** argv) { return WithFile("export", argv[0], ExportGlossary); }

int Count(char**) {
    int count = CountEntries();
    if (count < 0) return Refuse("count", "cannot read the glossary");
    std::printf("%d\n", count);
    return 0;
}

int Clear(char**) {
    if (!DeleteAllEntries()) return Refuse("clear", "cannot write the glossary; it is as it was");
    return 0;
}

// Exits 1 when neither line shows anything, as grep does when nothing matches.
int Lookup(char** argv) {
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
};

const Action Actions[] = {
    {"list", 0, List},     {"add", 2, Add},     {"import", 1, Import}, {"open", 1, Open},
    {"export", 1, Export}, {"count", 0, Count}, {"clear", 0, Clear},   {"lookup", 1, Lookup},
};

}  // namespace

int RunGlossaryCommand(int argc, char** argv) {
    if (argc < 1) return UsageError(GlossaryUsage, nullptr, "no action given");
    for (const Action& action : Actions) {
        if (std::strcmp(argv[0], action.name) != 0) continue;
        if (argc - 1 != action.argumentCount) {
            return UsageError(GlossaryUsage, action.name, "takes %d argument%s", action.argumentCount,
                              action.argumentCount == 1 ? "" : "s");
        }
        if (OpenGlossaryHandle() != GlossaryOpened) return Refuse(nullptr, "cannot open the glossary store");
        int status = action.run(argv + 1);
        CloseGlossary();
        return status;
    }
    return UsageError(GlossaryUsage, nullptr, "unknown action \"%s\"", argv[0]);
}
