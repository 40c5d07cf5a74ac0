// Locale formatting, case mapping and the ANSI code page, on ICU.
#pragma once
#include <string>

#include "platform/win_types.h"

constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr DWORD TIME_NOSECONDS = 0x00000002;
constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;

// Formats the current local time (TIME_NOSECONDS: without seconds) or today's
// date (DATE_SHORTDATE or DATE_LONGDATE) in the default locale. With `buffer`
// null or `size` 0, returns the units needed including the terminator; else
// writes the text with its terminator and returns the units written, or 0 when
// the buffer is too small (nothing is written then).
int GetTimeFormatW(DWORD flags, WCHAR* buffer, int size);
int GetDateFormatW(DWORD flags, WCHAR* buffer, int size);

// The pattern, in ICU's pattern letters ("M/d/yy", "h:mm a"), behind what
// GetTimeFormatW and GetDateFormatW give for the same flags; empty when the
// locale has none.
std::u16string TimeFormatPattern(DWORD flags);
std::u16string DateFormatPattern(DWORD flags);

// Full Unicode simple case mapping and classification of one UTF-16 unit
// (surrogate halves map to themselves and are not letters).
WCHAR ToUpperUnit(WCHAR unit);
WCHAR ToLowerUnit(WCHAR unit);
bool IsUpperUnit(WCHAR unit);
bool IsLowerUnit(WCHAR unit);
bool IsLetterUnit(WCHAR unit);

// Unicode case folding of a whole text, for comparing names ignoring case.
std::u16string FoldCase(const std::u16string& text);

// Conversions between the in-memory UTF-16 text and UTF-8 for Linux APIs.
// Ill-formed sequences become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

// The ANSI code page: windows-1252 unless $TAPORA_CODEPAGE names another ICU
// converter (for example "windows-1250", "ibm-437"); read at every call.
// A unit the code page cannot hold becomes the code page's default character;
// bytes that do not decode become U+FFFD.
std::string WideToAnsi(const std::u16string& text);
std::u16string AnsiToWide(const std::string& bytes);
// AnsiToWide into `wide`, reusing its room: a file's lines one after another.
void AnsiToWideInto(const std::string& bytes, std::u16string& wide);

// As WideToAnsi, except that a unit the code page cannot hold becomes "&#",
// its decimal value and ";" (one reference per UTF-16 unit, a lone surrogate
// half included), which ResolveCharacterReferences turns back into the unit.
std::string WideToAnsiWithReferences(const std::u16string& text);

// False when $TAPORA_CODEPAGE names no converter ICU knows.
bool AnsiCodePageAvailable();
// What to tell the user when AnsiCodePageAvailable is false (the name given
// and how to mend it); empty while the code page is available. Programs that
// read or write the exchange files refuse to start with it, as every
// conversion would give empty text.
std::u16string CodePageProblem();
