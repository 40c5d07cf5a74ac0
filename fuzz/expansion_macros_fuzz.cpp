// Date and time macros and character references. The input, as UTF-16 units,
// goes through ResolveCharacterReferences and ExpandMacros; both are held to a
// plain model of their rules written on std::u16string, and the result buffer
// to its 1023 units.
#include <cstdint>
#include <string>
#include <vector>

#include "glossary/expansion_macros.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {

// "&#" digits ";" becomes the unit of the number's low 16 bits (nothing for
// 0); the search goes on one unit after where the reference began.
std::u16string ResolvedModel(std::u16string t) {
    size_t from = 0;
    for (;;) {
        const size_t at = t.find(u"&#", from);
        if (at == std::u16string::npos) return t;
        size_t end = at + 2;
        unsigned value = 0;
        while (end < t.size() && t[end] >= u'0' && t[end] <= u'9') value = (value * 10 + (t[end++] - u'0')) % 65536;
        if (end == at + 2) {
            from = at + 2;
        } else if (end == t.size() || t[end] != u';') {
            from = end;
        } else {
            t.replace(at, end + 1 - at, value ? std::u16string(1, static_cast<char16_t>(value)) : std::u16string());
            from = at + 1;
        }
    }
}

const char16_t* const Tokens[] = {u"<shorttime>", u"<SHORTTIME>", u"<longtime>", u"<LONGTIME>",
                                  u"<shortdate>", u"<SHORTDATE>", u"<longdate>", u"<LONGDATE>"};

std::u16string Now(int kind) {
    WCHAR text[256];
    int written = kind == 0   ? GetTimeFormatW(LOCALE_NOUSEROVERRIDE | TIME_NOSECONDS, text, 256)
                  : kind == 1 ? GetTimeFormatW(LOCALE_NOUSEROVERRIDE, text, 256)
                  : kind == 2 ? GetDateFormatW(DATE_SHORTDATE, text, 256)
                              : GetDateFormatW(DATE_LONGDATE, text, 256);
    return written > 0 ? std::u16string(text, static_cast<size_t>(written - 1)) : std::u16string();
}

// Macros replaced left to right; plain text cut at 1023 units, a date or time
// that does not fit left out, and nothing after either; then references.
std::u16string ExpandedModel(const std::u16string& t, const std::u16string (&now)[4]) {
    const size_t limit = ExpansionResultUnits - 1;
    std::u16string out;
    size_t plain = 0;
    for (size_t p = 0; p < t.size();) {
        int kind = -1;
        size_t length = 0;
        for (int i = 0; i < 8 && kind < 0; ++i) {
            const std::u16string token = Tokens[i];
            if (t.compare(p, token.size(), token) == 0) kind = i / 2, length = token.size();
        }
        if (kind < 0) {
            ++p;
            continue;
        }
        const std::u16string before = t.substr(plain, p - plain);
        if (before.size() > limit - out.size()) {
            out += before.substr(0, limit - out.size());
            return ResolvedModel(out);
        }
        out += before;
        if (now[kind].size() > limit - out.size()) return ResolvedModel(out);
        out += now[kind];
        p += length;
        plain = p;
    }
    out += t.substr(plain, limit - out.size());
    return ResolvedModel(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string units = FuzzUnits(data, size);
    units.resize(std::char_traits<char16_t>::length(units.c_str()));  // the text ends at a NUL

    std::vector<WCHAR> text(units.begin(), units.end());
    text.push_back(0);
    ResolveCharacterReferences(text.data());
    Require(std::u16string(text.data()) == ResolvedModel(units), "references are resolved unlike the rules");

    // The clock is asked only when a token may be there: formatting is slow.
    const bool tokens = units.find(u'<') != std::u16string::npos;
    std::u16string before[4], after[4];
    for (int kind = 0; kind < 4 && tokens; ++kind) before[kind] = Now(kind);
    std::vector<WCHAR> scratch(units.begin(), units.end());
    scratch.push_back(0);
    const std::u16string expanded = ExpandMacros(scratch.data());
    for (int kind = 0; kind < 4 && tokens; ++kind) after[kind] = Now(kind);
    Require(expanded.size() < static_cast<size_t>(ExpansionResultUnits), "the expansion overruns its buffer");
    bool clockTicked = false;
    for (int kind = 0; kind < 4; ++kind) clockTicked = clockTicked || before[kind] != after[kind];
    if (!clockTicked) Require(expanded == ExpandedModel(units, before), "macros are expanded unlike the rules");
    return 0;
}
