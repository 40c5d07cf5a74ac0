#include "customizer/keyboard_file.h"

#include <string>

#include "keyboard/custom_slides.h"
#include "glossary/exchange_text.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "keyboard/custom_slides.h"
#include "glossary/exchange_text.h"
#include "platform/text.h"

WCHAR SlideLetterOfRow(int row) {
    return static_cast<WCHAR>(row < 26 ? u'a' + row : u'A' + (row - 26));
}

bool SaveDirectionToFile(int slideCode, const WCHAR* path) {
    std::FILE* file = OpenExchangeFile(path, "w");
    if (!file) return false;
    WCHAR text[CustomTextUnits];
    for (int row = 0; row < SlideLetterCount; ++row) {
        WCHAR letter[2] = {SlideLetterOfRow(row), 0};
        if (!LookUpCustomText(letter[0], slideCode, text)) continue;
        std::fprintf(file, "%s\t%s\n", WideToAnsi(letter).c_str(), EncodeExchangeText(text).c_str());
    }
    std::fclose(file);
    return true;
}

LoadResult LoadFileIntoDirection(int slideCode, const WCHAR* path) {
    std::FILE* file = OpenExchangeFile(path, "r");
    if (!file) return LoadResult::FileNotOpened;
    // One registry transaction: a failure or a kill midway leaves the direction as it was.
    if (RegBeginWrites() != ERROR_SUCCESS) {
        std::fclose(file);
        return LoadResult::SlidesNotWritten;
    }
    ResetDirection(slideCode);
    std::string line;
    std::u16string letter, text;
    while (ReadExchangeLine(file, line)) {
        if (!SplitExchangeLine(line, letter, text)) continue;
        if (letter.size() != 1 || !IsLetterUnit(letter[0])) continue;
        DecodeLineBreaks(text);
        // A longer text would be stored but never read back, by the keyboard or here.
        if (text.size() > SlideTextUnits) continue;
        WriteCustomText(letter[0], slideCode, text.c_str());
    }
    std::fclose(file);
    return RegCommitWrites() == ERROR_SUCCESS ? LoadResult::Loaded : LoadResult::SlidesNotWritten;
}
