// tapora slides list|set|reset|export|import CODE ...: the custom slide texts
// of one direction and the keyboard customization file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "keyboard/custom_slides.h"
#include "glossary/exchange_text.h"
#include "customizer/keyboard_file.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "device/host-script/trace_text.h"
#include "glossary/expansion_macros.h"
#include "settings/parameters.h"
#include "platform/registry.h"

const CommandUsage SlidesUsage = {
    "tapora slides",
    "tapora slides list CODE\n"
    "tapora slides set CODE LETTER TEXT\n"
    "tapora slides reset CODE\n"
    "tapora slides export CODE FILE\n"
    "tapora slides import [--encoding utf-8|codepage] CODE FILE",
    R"(The custom slide texts of one slide direction, as the customizer edits
them, and the keyboard customization files (.kbd) that back them up. CODE is
the direction: 0 North, 1 South, 2 East, 3 West, 4 NorthEast, 5 NorthWest,
6 SouthEast, 7 SouthWest for a short slide, and 8 to 15 for a long slide in
the same order.

  list     each letter a to z and A to Z, a tab, and its text (the letter
           itself when it has none); \ CR LF TAB are written \\ \r \n \t
  set      sets the text of LETTER as the customizer commits an edit: line
           feeds dropped, character references (&#NNN;) resolved, at most 511
           characters
  reset    gives every letter of the direction itself as its text again
  export   writes the direction's texts to FILE, replacing it
  import   resets the direction, then takes the texts FILE holds; its
           encoding, the code page or UTF-8, is told by its bytes (a file
           valid both ways is in the code page), or named by --encoding.
           Each line that is no valid UTF-8 in a UTF-8 file is named on
           standard error

FILE is a Linux path, relative to the working folder; one that starts with
'\' is a device path.

Exit status: 0 done; 1 import skipped some lines; 2 a bad command line, a
text too long, a file that cannot be opened, or custom slides that cannot be
read or written.)"};

namespace {

bool IsRowLetter(WCHAR unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

// A store that failed: what the action could not do, and the registry's cause.
int StoreFailure(const char* action, const char* what) {
    const std::string problem = RegistryProblem();
    return ReportError(SlidesUsage, action, 2, "%s%s%s", what, problem.empty() ? "" : ": ", problem.c_str());
}

int NotRead(const char* action) { return StoreFailure(action, "cannot read the custom slides"); }

int NotWritten(const char* action) {
    return StoreFailure(action, "cannot write the custom slides; they are as they were");
}

// Each row as the customizer shows it: the stored text, or the letter itself.
// All are read before any is printed: a store that fails gives no list.
int List(int code, char**) {
    WCHAR text[CustomTextUnits];
    std::string listing;
    for (int row = 0; row < SlideLetterCount; ++row) {
        WCHAR letter[2] = {SlideLetterOfRow(row), 0};
        const StoredText found = ReadCustomText(letter[0], code, text);
        if (found == StoredText::Unreadable) return NotRead("list");
        const WCHAR* shown = found == StoredText::Found ? text : letter;
        listing += Utf16ToUtf8(letter) + "\t" + ListField(shown) + "\n";
    }
    std::fputs(listing.c_str(), stdout);
    return 0;
}

// As the customizer commits an edit: line feeds dropped, references resolved.
int Set(int code, char** argv) {
    std::u16string letter = Utf8ToUtf16(argv[0]);
    if (letter.size() != 1 || !IsRowLetter(letter[0])) {
        return UsageError(SlidesUsage, "set", "\"%s\" is not a letter a to z or A to Z", argv[0]);
    }
    std::u16string text;
    for (WCHAR unit : Utf8ToUtf16(argv[1])) {
        if (unit != u'\n') text += unit;
    }
    ResolveStoredTextReferences(text.data());
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    if (text.size() > SlideTextUnits) {
        return ReportError(SlidesUsage, "set", 2, "a text has at most %d units", SlideTextUnits);
    }
    return WriteCustomText(letter[0], code, text.c_str()) ? 0 : NotWritten("set");
}

int Reset(int code, char**) { return ResetDirection(code) ? 0 : NotWritten("reset"); }

int Export(int code, char** argv) {
    std::u16string path;
    if (FileArgument(argv[0], path) && SaveDirectionToFile(code, path.c_str())) return 0;
    return ReportError(SlidesUsage, "export", 2, "cannot write \"%s\": %s; the file there is as it was", argv[0],
                       FileErrorText(errno).c_str());
}

// What --encoding names for import; ByContent when it is not given.
TextEncoding ChosenEncoding = TextEncoding::ByContent;

// 1 when lines were passed over: too long to be a letter's text, or not
// decodable, each of those named.
int Import(int code, char** argv) {
    std::u16string path;
    KeyboardFileLoad load;
    const LoadResult result = FileArgument(argv[0], path)
                                  ? LoadFileIntoDirection(code, path.c_str(), &load, ChosenEncoding)
                                  : LoadResult::FileNotOpened;
    if (result == LoadResult::SlidesNotWritten) return NotWritten("import");
    if (result == LoadResult::FileNotOpened) {
        if (load.status == TextFileStatus::NotText)
            return ReportError(SlidesUsage, "import", 2, "\"%s\" %s; nothing was changed", argv[0], load.notText.c_str());
        return ReportError(SlidesUsage, "import", 2, "cannot open \"%s\"", argv[0]);
    }
    for (const UndecodedLine& skipped : load.undecoded)
        ReportError(SlidesUsage, "import", 1, "%s:%d: skipped: the line %s", argv[0], skipped.line, skipped.problem.c_str());
    if (load.tooLongLines > 0) {
        ReportError(SlidesUsage, "import", 1, "lines skipped as longer than %zu bytes: %d", LongestLineBytes,
                    load.tooLongLines);
    }
    return load.undecoded.empty() && load.tooLongLines == 0 ? 0 : 1;
}

struct Action {
    const char* name;
    int argumentCount;  // after CODE
    int (*run)(int code, char** argv);
    bool readsFile;  // may be given --encoding among its arguments
};

const Action Actions[] = {
    {"list", 0, List, false},     {"set", 2, Set, false},       {"reset", 0, Reset, false},
    {"export", 1, Export, false}, {"import", 1, Import, true},
};

}  // namespace

int RunSlidesCommand(int argc, char** argv) {
    if (argc < 1) return UsageError(SlidesUsage, nullptr, "no action given");
    for (const Action& action : Actions) {
        if (std::strcmp(argv[0], action.name) != 0) continue;
        const char* value = nullptr;
        if (action.readsFile &&
            (!TakeOptionValue(argc, argv, "--encoding", value) || (value && !TextEncodingNamed(value, ChosenEncoding))))
            return UsageError(SlidesUsage, action.name, "--encoding takes utf-8 or codepage");
        if (argc - 2 != action.argumentCount) {
            return UsageError(SlidesUsage, action.name, "takes CODE and %d more argument%s", action.argumentCount,
                              action.argumentCount == 1 ? "" : "s");
        }
        long long code;
        if (!ParseNumber(argv[1], 0, SlideCodeCount - 1, code)) {
            return UsageError(SlidesUsage, action.name, "\"%s\" is not a slide code from 0 to 15", argv[1]);
        }
        if (!CodePageUsable()) return 2;
        return action.run(static_cast<int>(code), argv + 2);
    }
    return UsageError(SlidesUsage, nullptr, "unknown action \"%s\"", argv[0]);
}
