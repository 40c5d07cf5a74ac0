// Text as the traces print it: between double quotes, with '"' and '\' as
// \" and \\, CR \r, LF \n, TAB \t, and every other unit outside U+0020..U+007E
// as \u and four upper-case hex digits.
#pragma once
#include <string>

std::string QuoteTraceText(const std::u16string& text);

// Text in a listing: UTF-8 with \ as \\, CR \r, LF \n and TAB \t, so one row
// stays one line with its fields apart.
std::string ListField(const std::u16string& text);
