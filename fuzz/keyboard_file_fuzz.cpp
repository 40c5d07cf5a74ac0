// The keyboard customization file: the input is loaded into one direction, that
// direction saved and the file loaded into another. Every letter must have a
// text the keyboard can read, the saved file one line per letter, and the
// second load give each letter back the text the file holds as it is.
#include <algorithm>
#include <cstdint>
#include <string>

#include "keyboard/custom_slides.h"
#include "fuzz/fuzz_support.h"
#include "customizer/keyboard_file.h"
#include "platform/text.h"

namespace {

constexpr int LoadedCode = 0;  // North
constexpr int CopyCode = 3;    // West

// The letter's text for `slideCode`; the check fails when it cannot be read.
std::u16string TextOf(WCHAR letter, int slideCode) {
    WCHAR text[CustomTextUnits];
    Require(LookUpCustomText(letter, slideCode, text), "a letter has no text the keyboard can read");
    return text;
}

bool WrittenAsIs(const std::u16string& text) {
    if (text.find(u"&#") != std::u16string::npos) return false;
    return std::all_of(text.begin(), text.end(), [](WCHAR unit) { return unit >= 256 || CodePageKeeps(unit); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = FuzzFolder() + "/documents/input.kbd";
    static const std::string saved = FuzzFolder() + "/documents/saved.kbd";

    WriteFuzzFile(input, std::string(reinterpret_cast<const char*>(data), size));
    // A file that is plainly no text is refused before anything changes.
    KeyboardFileLoad load;
    const LoadResult loaded = LoadFileIntoDirection(LoadedCode, Utf8ToUtf16(input).c_str(), &load);
    if (loaded == LoadResult::FileNotOpened && load.status == TextFileStatus::NotText) return 0;
    Require(loaded == LoadResult::Loaded, "the input file cannot be opened");
    std::u16string first[SlideLetterCount];
    for (int row = 0; row < SlideLetterCount; ++row) {
        first[row] = TextOf(SlideLetterOfRow(row), LoadedCode);
        Require(first[row].size() <= SlideTextUnits, "a text is longer than the customizer reads");
        Require(first[row].find(u'\n') == std::u16string::npos, "a text holds a line feed");
        Require(first[row].find(u'\u00B6') == std::u16string::npos, "a text holds a pilcrow");
    }

    RemoveFuzzFile(saved);
    Require(SaveDirectionToFile(LoadedCode, Utf8ToUtf16(saved).c_str()), "the direction cannot be saved");
    const std::string file = ReadFuzzFile(saved);
    Require(std::count(file.begin(), file.end(), '\n') == SlideLetterCount, "the saved file does not hold one line per letter");
    size_t at = 0;
    for (int row = 0; row < SlideLetterCount; ++row) {
        Require(file.size() >= at + 2 && file[at] == static_cast<char>(SlideLetterOfRow(row)) && file[at + 1] == '\t',
                "a saved line does not start with its letter and a tab");
        at = file.find('\n', at) + 1;
    }

    Require(LoadFileIntoDirection(CopyCode, Utf8ToUtf16(saved).c_str()) == LoadResult::Loaded, "the saved file cannot be opened");
    for (int row = 0; row < SlideLetterCount; ++row) {
        const std::u16string second = TextOf(SlideLetterOfRow(row), CopyCode);
        if (WrittenAsIs(first[row])) Require(second == first[row], "a letter's text does not come back from the saved file");
    }
    return 0;
}
