// What the glossary file and the keyboard file share: 8-bit lines in the ANSI
// code page, line breaks written as the pilcrow sign, and units from U+0100 up
// written as decimal references.
#pragma once
#include <cstdio>
#include <string>

#include "platform/win_types.h"

constexpr WCHAR PilcrowSign = 0x00B6;

// Opens a file named by a device or Linux path with a C-library mode ("r", "w");
// null when the path cannot be resolved or the file opened.
std::FILE* OpenExchangeFile(const WCHAR* path, const char* mode);

// Text as a file holds it: each carriage return as a pilcrow, each unit of 256
// or more as "&#" its decimal value ";", then converted to the code page.
std::string EncodeExchangeText(const WCHAR* text);

// Reads the next line whole, however long, without its line feed (and without
// a carriage return just before it). False at the end of the file.
bool ReadExchangeLine(std::FILE* file, std::string& line);

// Widens a line from the code page, resolves its references, and splits it at
// the first space or tab into the field before and the text after. False when
// it holds neither.
bool SplitExchangeLine(const std::string& line, std::u16string& field, std::u16string& text);

// Turns a text read from a file back into stored form: line feeds removed,
// pilcrows back to carriage returns.
void DecodeLineBreaks(std::u16string& text);
