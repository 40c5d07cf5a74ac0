// The word being typed and the two advisory lines that suggest its expansions.
// Process-wide state, touched only by the keyboard window's thread.
#pragma once
#include "platform/win_types.h"

// Longest word followed, and longest suggestion, in units.
constexpr int TypedWordUnits = 16;
constexpr int AdvisoryLineUnits = 512;

// Follows one produced character: a word boundary ends the word, Backspace
// drops its last character, anything else is appended (up to 16). Then the
// lines are looked up and shown again. Nothing typed into a password field is
// followed. With "Word completion" on, a boundary learns the word it ends and
// the lines guess the next one.
void TrackCharacter(WCHAR ch);

// TrackCharacter for each unit of `text`.
void TrackText(const WCHAR* text);

// Forgets the word and both lines, and shows the empty lines.
void ResetWord();

// The focused field (platform/text_field.h) took the focus or its caret
// moved: the word starts again from the word before its caret, when the
// field told its text, and the lines are looked up and shown again. In a
// password field no word is followed at all.
void RestartWordFromField();

// Gives both lines to their boxes, in capitals while Caps Lock is held.
void ShowAdvisories();

// Replaces the typed word by line `line` (0 or 1): backspaces, then the
// expansion with its macros resolved, then a space when the settings ask for
// one (never in an e-mail address or URL field).
void AcceptAdvisory(int line);

// Fills the lines with the expansions of the first two glossary entries whose
// short forms begin with the typed word; with "Word completion" on, the shown
// lines they leave empty then get the likeliest words that finish it.
void FindAdvisories();

// The stored line, as FindAdvisories left it.
const WCHAR* AdvisoryLineText(int line);
