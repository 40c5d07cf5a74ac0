// The user's own texts for slides from letters, one registry value per letter
// and direction under "Software\Norvane\Tapora\Customization\<direction>".
// A short and a long slide in the same direction share one text. Every
// operation opens (creating where it can) its key and closes it before
// returning; for the keyboard a text that cannot be read reads as not found.
#pragma once
#include "platform/win_types.h"

constexpr int CustomTextUnits = 512;  // buffer units, terminator included

extern const WCHAR* const CustomizationKeyPath;  // "Software\Norvane\Tapora\Customization"

enum class StoredText { Found, Missing, Unreadable };

// Reads the text of `letter` for the direction of `slideCode` into `buffer` of
// `units` (the keyboard's room of CustomTextUnits unless a caller has more): a
// text that does not fit, terminator included, counts as missing. Unreadable
// when the registry cannot read it.
StoredText ReadCustomText(WCHAR letter, int slideCode, WCHAR* buffer, int units = CustomTextUnits);

// ReadCustomText found a text.
bool LookUpCustomText(WCHAR letter, int slideCode, WCHAR* buffer, int units = CustomTextUnits);

// False when the direction's key cannot be opened: its texts cannot be read,
// so that a missing text could not be told from a store that fails.
[[nodiscard]] bool DirectionReadable(int slideCode);

// Stores `text` (REG_SZ with its terminator); null does nothing. False when
// it cannot be written.
bool WriteCustomText(WCHAR letter, int slideCode, const WCHAR* text);

// Gives every letter a to z, then A to Z, itself as its text: all of them or,
// when the registry cannot be written, none (false).
bool ResetDirection(int slideCode);

// The value name of a letter: the letter, then "_lower" or "_upper". `name`
// holds at least 8 units.
void CustomTextValueName(WCHAR letter, WCHAR* name);
