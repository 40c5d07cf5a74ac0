#include "glossary/expansion_macros.h"

#include <vector>

#include "platform/text.h"

namespace {

enum MacroKind { ShortTime = 1, LongTime = 2, ShortDate = 3, LongDate = 4 };

struct Macro {
    const WCHAR* token;
    MacroKind kind;
};

// In search order; both cases of each token, mixed case is plain text.
const Macro Macros[] = {
    {u"<shorttime>", ShortTime}, {u"<SHORTTIME>", ShortTime}, {u"<longtime>", LongTime},
    {u"<LONGTIME>", LongTime},   {u"<shortdate>", ShortDate}, {u"<SHORTDATE>", ShortDate},
    {u"<longdate>", LongDate},   {u"<LONGDATE>", LongDate},
};

// The result of the last ExpandMacros. Process-wide because callers keep the
// returned pointer until the next call; only the keyboard window's (or a
// companion's one) thread expands.
WCHAR Result[ExpansionResultUnits];

// Length of `token` when the text at `at` starts with it, else 0.
int MatchAt(const WCHAR* at, const WCHAR* token) {
    int n = 0;
    for (; token[n]; ++n) {
        if (at[n] != token[n]) return 0;
    }
    return n;
}

// The macro starting at `at`, if any; `length` receives its token's length.
const Macro* MacroAt(const WCHAR* at, int& length) {
    if (*at != u'<') return nullptr;
    for (const Macro& m : Macros) {
        length = MatchAt(at, m.token);
        if (length) return &m;
    }
    return nullptr;
}

int FormatNow(MacroKind kind, WCHAR* buffer, int size) {
    switch (kind) {
        case ShortTime: return GetTimeFormatW(LOCALE_NOUSEROVERRIDE | TIME_NOSECONDS, buffer, size);
        case LongTime: return GetTimeFormatW(LOCALE_NOUSEROVERRIDE, buffer, size);
        case ShortDate: return GetDateFormatW(DATE_SHORTDATE, buffer, size);
        case LongDate: return GetDateFormatW(DATE_LONGDATE, buffer, size);
    }
    return 0;
}

// Appends `count` units to the result at `length`. What does not fit in the
// 1023 units is dropped, and the result counts as full from then on.
bool Append(int& length, const WCHAR* text, int count) {
    int room = ExpansionResultUnits - 1 - length;
    bool fits = count <= room;
    if (!fits) count = room;
    for (int i = 0; i < count; ++i) Result[length++] = text[i];
    return fits;
}

// Appends the current date or time only when all of it fits.
bool AppendNow(int& length, MacroKind kind) {
    int needed = FormatNow(kind, nullptr, 0);
    if (needed <= 0) return true;
    std::vector<WCHAR> text(needed);
    int written = FormatNow(kind, text.data(), needed);
    if (written <= 0) return true;
    if (written - 1 > ExpansionResultUnits - 1 - length) return false;
    return Append(length, text.data(), written - 1);
}

}  // namespace

WCHAR* ExpandMacros(WCHAR* text) {
    int length = 0;
    const WCHAR* plain = text;  // start of the text not yet appended
    bool room = true;
    for (const WCHAR* p = text; *p && room;) {
        int tokenLength = 0;
        const Macro* macro = MacroAt(p, tokenLength);
        if (!macro) {
            ++p;
            continue;
        }
        room = Append(length, plain, static_cast<int>(p - plain)) && AppendNow(length, macro->kind);
        p += tokenLength;
        plain = p;
    }
    if (room) {
        int rest = 0;
        while (plain[rest]) ++rest;
        Append(length, plain, rest);
    }
    Result[length] = 0;
    ResolveCharacterReferences(Result);
    return Result;
}

void ResolveCharacterReferences(WCHAR* text) {
    // One pass: `to` writes the resolved text over the original, which `from`
    // reads; references only shrink the text, so `to` never passes `from`.
    WCHAR* to = text;
    const WCHAR* from = text;
    while (*from) {
        if (from[0] != u'&' || from[1] != u'#') {
            *to++ = *from++;
            continue;
        }
        const WCHAR* digits = from + 2;
        const WCHAR* end = digits;
        unsigned value = 0;  // kept to its low 16 bits, so any run of digits fits
        while (*end >= u'0' && *end <= u'9') value = (value * 10 + (*end++ - u'0')) & 0xFFFF;
        if (end == digits || *end != u';') {
            // Not a reference: copy "&#" and any digits and search on after them.
            while (from < end) *to++ = *from++;
            continue;
        }
        from = end + 1;
        if (value != 0) {
            *to++ = static_cast<WCHAR>(value);
        } else if (*from) {
            // The search resumes one unit after where the reference began, so
            // the unit that now stands there is not looked at as a new start.
            *to++ = *from++;
        }
    }
    *to = 0;
}
