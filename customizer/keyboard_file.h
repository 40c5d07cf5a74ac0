// The keyboard customization file (.kbd): the custom slide texts of one
// direction, one line per letter (letter, tab, text) in the ANSI code page.
// A file carries no direction: it is saved from and loaded into whichever
// slide code the caller names.
#pragma once
#include <string>
#include <vector>

#include "glossary/exchange_text.h"
#include "platform/win_types.h"

// The customizer's rows and the file's line order: a to z, then A to Z.
constexpr int SlideLetterCount = 52;
WCHAR SlideLetterOfRow(int row);

// Longest text the customizer's editor commits: what the keyboard reads back.
constexpr int SlideTextUnits = 511;

// Writes one line for each letter that has a text for `slideCode` that the
// customizer can read, in place of the file there. False, with errno telling
// why, when it cannot be written whole; the old file is then as it was.
bool SaveDirectionToFile(int slideCode, const WCHAR* path);

// What a load did. Unless the file was loaded, the direction is as it was.
enum class LoadResult { Loaded, FileNotOpened, SlidesNotWritten };

// A line passed over as it does not decode in the file's encoding.
struct UndecodedLine {
    int line;             // 1-based
    std::string problem;  // "is not valid UTF-8"
};

// What a load found, beyond what it did.
struct KeyboardFileLoad {
    TextFileStatus status = TextFileStatus::CannotOpen;
    std::string notText;   // NotText: what the file is instead
    TextEncoding encoding = TextEncoding::ByContent;  // what it was decoded as, once opened
    int tooLongLines = 0;  // lines longer than LongestLineBytes, passed over
    std::vector<UndecodedLine> undecoded;
};

// Resets the direction (every letter its own text), then applies each line
// whose first field is one letter and whose text the customizer can show; a
// later line for a letter wins. All of it is one registry transaction. The
// file is decoded in `encoding`, ByContent as its bytes say. A file that
// cannot be opened or is no text is FileNotOpened. `load`, when given, is
// filled in.
LoadResult LoadFileIntoDirection(int slideCode, const WCHAR* path, KeyboardFileLoad* load = nullptr,
                                 TextEncoding encoding = TextEncoding::ByContent);
