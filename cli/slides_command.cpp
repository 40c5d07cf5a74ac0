// tapora slides list|set|reset|export|import CODE ...: the custom slide texts
// of one direction and the keyboard customization file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "custom_slides.h"
#include "exchange_text.h"
#include "keyboard_file.h"
#include "text.h"
#include "trace_text.h"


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
    return code <= 15;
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
    ResolveStoredTextReferences(text.data());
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
    return UsageError("slides export: cannot write \"%s\": %s; the file there is as it was", argv[0],
                      std::strerror(errno));
}

// 1 when lines too long to be a letter's text were passed over.
int Import(int code, char** argv) {
    KeyboardFileLoad load;
    if (!LoadFileIntoDirection(code, Utf8ToUtf16(argv[0]).c_str(), &load)) {
        if (load.status == TextFileStatus::NotText)
            return UsageError("slides import: \"%s\" %s; nothing was changed", argv[0], load.notText.c_str());
        return UsageError("slides import: cannot open \"%s\"", argv[0]);
    }
    if (load.tooLongLines == 0) return 0;
    std::fprintf(stderr, "tapora: slides import: lines skipped as longer than %zu bytes: %d\n", LongestLineBytes,
                 load.tooLongLines);
    return 1;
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
        if (!CodePageUsable()) return 2;
        return action.run(code, argv + 2);
    }
    return UsageError("usage: tapora slides list|set|reset|export|import CODE ...");
}
