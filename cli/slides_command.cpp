// tapora slides list|set|reset|export|import CODE ...: the custom slide texts
// of one direction and the keyboard customization file.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "settings/parameters.h"
#include "keyboard/custom_slides.h"
#include "glossary/expansion_macros.h"
#include "customizer/keyboard_file.h"
#include "platform/text.h"
#include "device/input-panel-host/trace_text.h"


namespace {

// A slide code: decimal 0 to 15, nothing else.
bool ParseSlideCode(const char* text, int& code) {
    size_t length = std::strlen(text);
    if (length < 1 || length > 2) return false;
    code = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        code = code * 10 + (*p - '0');
    }
    return IsSlideCode(code);
}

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
        return UsageError("slides set: \"%s\" is not a letter a to z or A to Z", argv[0]);
    }
    std::u16string text;
    for (WCHAR unit : Utf8ToUtf16(argv[1])) {
        if (unit != u'\n') text += unit;
    }
    ResolveCharacterReferences(text.data());
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    if (text.size() > SlideTextUnits) return UsageError("slides set: a text has at most %d units", SlideTextUnits);
    WriteCustomText(letter[0], code, text.c_str());
    return 0;
}

int Reset(int code, char**) {
    ResetDirection(code);
    return 0;
}

int Export(int code, char** argv) {
    if (SaveDirectionToFile(code, Utf8ToUtf16(argv[0]).c_str())) return 0;
    return UsageError("slides export: cannot open \"%s\"", argv[0]);
}

int Import(int code, char** argv) {
    if (LoadFileIntoDirection(code, Utf8ToUtf16(argv[0]).c_str())) return 0;
    return UsageError("slides import: cannot open \"%s\"", argv[0]);
}

struct Action {
    const char* name;
    int argumentCount;  // after CODE
    int (*run)(int code, char** argv);
    const char* usage;
};

const Action Actions[] = {
    {"list", 0, List, "slides list CODE"},
    {"set", 2, Set, "slides set CODE LETTER TEXT"},
    {"reset", 0, Reset, "slides reset CODE"},
    {"export", 1, Export, "slides export CODE FILE"},
    {"import", 1, Import, "slides import CODE FILE"},
};

}  // namespace

int RunSlidesCommand(int argc, char** argv) {
    for (const Action& action : Actions) {
        if (argc < 1 || std::strcmp(argv[0], action.name) != 0) continue;
        if (argc - 2 != action.argumentCount) return UsageError("usage: tapora %s", action.usage);
        int code;
        if (!ParseSlideCode(argv[1], code)) return UsageError("slides: \"%s\" is not a slide code from 0 to 15", argv[1]);
        return action.run(code, argv + 2);
    }
    return UsageError("usage: tapora slides list|set|reset|export|import CODE ...");
}
