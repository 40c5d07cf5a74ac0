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

int CannotOpen(const char* action, const char* path) {
    return UsageError("glossary %s: cannot open \"%s\"", action, path);
}

int Import(char** argv) { return ImportGlossary(Utf8ToUtf16(argv[0]).c_str()) ? 0 : CannotOpen("import", argv[0]); }

int Open(char** argv) { return ReplaceGlossary(Utf8ToUtf16(argv[0]).c_str()) ? 0 : CannotOpen("open", argv[0]); }

int Export(char** argv) { return ExportGlossary(Utf8ToUtf16(argv[0]).c_str()) ? 0 : CannotOpen("export", argv[0]); }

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
};

const Action Actions[] = {
    {"list", 0, List, "glossary list"},
    {"add", 2, Add, "glossary add SHORT EXPANSION"},
    {"import", 1, Import, "glossary import FILE"},
    {"open", 1, Open, "glossary open FILE"},
    {"export", 1, Export, "glossary export FILE"},
    {"count", 0, Count, "glossary count"},
    {"clear", 0, Clear, "glossary clear"},
    {"lookup", 1, Lookup, "glossary lookup WORD"},
};

}  // namespace

int RunGlossaryCommand(int argc, char** argv) {
    for (const Action& action : Actions) {
        if (argc < 1 || std::strcmp(argv[0], action.name) != 0) continue;
        if (argc - 1 != action.argumentCount) return UsageError("usage: tapora %s", action.usage);
        if (OpenGlossaryHandle() != GlossaryOpened) return UsageError("glossary: cannot open the glossary store");
        int status = action.run(argv + 1);
        CloseGlossary();
        return status;
    }
    return UsageError("usage: tapora glossary list|add|import|open|export|count|clear|lookup ...");
}
