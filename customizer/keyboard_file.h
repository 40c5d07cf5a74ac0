// The keyboard customization file (.kbd): the custom slide texts of one
// direction, one line per letter (letter, tab, text) in the ANSI code page.
// A file carries no direction: it is saved from and loaded into whichever
// slide code the caller names.
#pragma once
#include "platform/win_types.h"

// The customizer's rows and the file's line order: a to z, then A to Z.
constexpr int SlideLetterCount = 52;
WCHAR SlideLetterOfRow(int row);

// Longest text a line may give a letter: what the custom-slide look-up reads back.
constexpr int SlideTextUnits = 511;

// Writes one line for each letter that has a text for `slideCode`, replacing
// the file. False when the file cannot be opened; nothing is written then.
bool SaveDirectionToFile(int slideCode, const WCHAR* path);

// What a load did. Unless the file was loaded, the direction is as it was.
enum class LoadResult { Loaded, FileNotOpened, SlidesNotWritten };

// Resets the direction (every letter its own text), then applies each line
// whose first field is one letter; a later line for a letter wins. All of it
// is one registry transaction.
LoadResult LoadFileIntoDirection(int slideCode, const WCHAR* path);
