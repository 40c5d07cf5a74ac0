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
#include "platform/text.h"
#include "device/host-script/trace_text.h"
#include "glossary/expansion_macros.h"
#include "settings/parameters.h"

const CommandUsage SlidesUsage = {
    "tapora slides",
    "tapora slides list CODE\n"
    "tapora slides set CODE LETTER TEXT\n"
    "tapora slides reset CODE\n"
    "tapora slides export CODE FILE\n"
    "tapora slides import CODE FILE",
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
  import   resets the direction, then takes the texts FILE holds

FILE is a Linux path, relative to the working folder; one that starts with
'\' is a device path.

Exit status: 0 done; 2 a bad command line, a text too long, or a file that
cannot be opened.)"};

namespace {

bool IsRowLetter(WCHAR unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

// Each row as the customizer shows it: the stored text, or the letter itself.
int List(int code, char**) {
    WCHAR text[CustomTextUnits];
    for (int row = 0; row < SlideLetterCount; ++row) {
        WCHAR letter[2] = {SlideLetterOfRow(row), 0};
        const WCHAR* shown = LookUpCustomText(letter[0], code, text) ? text : letter;
        std::printf("%s\t%s\n", Utf16ToUtf8(letter).c_str(), ListField(shown).c_str());
    }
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
    WriteCustomText(letter[0], code, text.c_str());
    return 0;
}

int Reset(int code, char**) {
    ResetDirection(code);
    return 0;
}

int Export(int code, char** argv) {
    std::u16string path;
    if (FileArgument(argv[0], path) && SaveDirectionToFile(code, path.c_str())) return 0;
    return ReportError(SlidesUsage, "export", 2, "cannot write \"%s\": %s; the file there is as it was", argv[0],
                       std::strerror(errno));
}

// 1 when lines too long to be a letter's text were passed over.
int Import(int code, char** argv) {
    std::u16string path;
    KeyboardFileLoad load;
    const LoadResult result =
        FileArgument(argv[0], path) ? LoadFileIntoDirection(code, path.c_str(), &load) : LoadResult::FileNotOpened;
    if (result == LoadResult::SlidesNotWritten)
        return ReportError(SlidesUsage, "import", 2, "cannot write the custom slides; they are as they were");
    if (result == LoadResult::FileNotOpened) {
        if (load.status == TextFileStatus::NotText)
            return ReportError(SlidesUsage, "import", 2, "\"%s\" %s; nothing was changed", argv[0], load.notText.c_str());
        return ReportError(SlidesUsage, "import", 2, "cannot open \"%s\"", argv[0]);
    }
    if (load.tooLongLines == 0) return 0;
    return ReportError(SlidesUsage, "import", 1, "lines skipped as longer than %zu bytes: %d", LongestLineBytes,
                       load.tooLongLines);
}

struct Action {
    const char* name;
    int argumentCount;  // after CODE
    int (*run)(int code, char** argv);
};

const Action Actions[] = {
    {"list", 0, List}, {"set", 2, Set}, {"reset", 0, Reset}, {"export", 1, Export}, {"import", 1, Import},
};

}  // namespace

int RunSlidesCommand(int argc, char** argv) {
    if (argc < 1) return UsageError(SlidesUsage, nullptr, "no action given");
    for (const Action& action : Actions) {
        if (std::strcmp(argv[0], action.name) != 0) continue;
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
