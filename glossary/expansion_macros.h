// Date and time macros and decimal character references in text that the
// keyboard types on the user's behalf.
#pragma once
#include "platform/win_types.h"

// The result buffer's size in units, terminator included.
constexpr int ExpansionResultUnits = 1024;

// Replaces every "<shorttime>", "<longtime>", "<shortdate>" and "<longdate>"
// (all lower or all upper case) by the current local time or date, then
// resolves character references. Returns the process-wide result buffer, valid
// until the next call; `text` is the caller's scratch text, which the call may
// alter. A result that would exceed 1023 units stops at the last whole piece
// (plain text is cut at the limit; a date or time that does not fit is left out).
WCHAR* ExpandMacros(WCHAR* text);

// Replaces each "&#" digits ";" in place by the unit of the number's low 16 bits
// (removed when that unit is 0). The text only gets shorter.
void ResolveCharacterReferences(WCHAR* text);
