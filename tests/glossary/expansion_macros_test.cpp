/*
 * Checks how ExpandMacros puts the current time and date in place of tokens, and how
 * ResolveCharacterReferences turns decimal references into characters inside the caller's buffer.
 * Clock-dependent results are compared with text that Formatted makes through the platform's own
 * formatters, taken before and after the expansion. Inputs without date or time tokens have fixed
 * answers, and references get a table of their own. The size test covers both stages against one
 * limit derived from ExpansionResultUnits.
 */
#include <gtest/gtest.h>

#include <string>

#include "glossary/expansion_macros.h"
#include "platform/text.h"

namespace {

// Taking the text by value gives the call a writable, terminated buffer of its own, even when the
// argument is a literal.
std::u16string Expand(std::u16string text) { return ExpandMacros(text.data()); }

// Rebuilding the result from c_str() ends it at the first NUL. Returning text itself would keep
// the old length: "&#233;" would still count six units after shrinking to one.
std::u16string Resolve(std::u16string text) {
    ResolveCharacterReferences(text.data());
    return text.c_str();
}

// An empty result means that formatting failed, which a caller has to rule out before using it as
// an expected value.
std::u16string Formatted(bool time, DWORD flags) {
    WCHAR buffer[128];
    int written = time ? GetTimeFormatW(flags, buffer, 128) : GetDateFormatW(flags, buffer, 128);
    return written > 0 ? std::u16string(buffer) : std::u16string();
}

// One macro in its two accepted spellings; time picks the formatter and flags must ask it for the
// same form the macro stands for.
struct MacroCase {
    const char* label;
    const char16_t* lower;
    const char16_t* upper;
    bool time;
    DWORD flags;
};

const MacroCase MacroCases[] = {
    {"the short time is the time without seconds", u"<shorttime>", u"<SHORTTIME>", true,
     LOCALE_NOUSEROVERRIDE | TIME_NOSECONDS},
    {"the long time is the time with seconds", u"<longtime>", u"<LONGTIME>", true, LOCALE_NOUSEROVERRIDE},
    {"the short date is the locale's short date", u"<shortdate>", u"<SHORTDATE>", false, DATE_SHORTDATE},
    {"the long date is the locale's long date", u"<longdate>", u"<LONGDATE>", false, DATE_LONGDATE},
};

// The clock may tick between the expansion and the reference formatting.
void ExpectNowIn(const std::u16string& before, const std::u16string& actual, const std::u16string& after,
                 const std::u16string& label) {
    EXPECT_TRUE(actual == before || actual == after) << Utf16ToUtf8(label) << " gave " << Utf16ToUtf8(actual);
}

TEST(ExpansionMacros, EachTokenInEitherCaseBecomesTheLocaleText) {
    for (const MacroCase& m : MacroCases) {
        SCOPED_TRACE(m.label);
        for (const char16_t* token : {m.lower, m.upper}) {
            std::u16string before = Formatted(m.time, m.flags);
            std::u16string actual = Expand(u"Today is " + std::u16string(token) + u".");
            std::u16string after = Formatted(m.time, m.flags);
            // If formatting failed, the expected text would be "Today is ." and a macro that
            // expanded to nothing would pass.
            ASSERT_FALSE(before.empty());
            ExpectNowIn(u"Today is " + before + u".", actual, u"Today is " + after + u".", token);
        }
    }
    std::u16string shortTime = Formatted(true, LOCALE_NOUSEROVERRIDE | TIME_NOSECONDS);
    std::u16string longTime = Formatted(true, LOCALE_NOUSEROVERRIDE);
    EXPECT_NE(shortTime, longTime) << "the long time carries seconds";
}

TEST(ExpansionMacros, EveryOccurrenceIsReplacedLeftToRight) {
    std::u16string before = Formatted(true, LOCALE_NOUSEROVERRIDE | TIME_NOSECONDS) + u" " +
                            Formatted(true, LOCALE_NOUSEROVERRIDE) + u"|" + Formatted(false, DATE_SHORTDATE);
    std::u16string actual = Expand(u"<shorttime> <longtime>|<SHORTDATE>");
    std::u16string after = Formatted(true, LOCALE_NOUSEROVERRIDE | TIME_NOSECONDS) + u" " +
                           Formatted(true, LOCALE_NOUSEROVERRIDE) + u"|" + Formatted(false, DATE_SHORTDATE);
    ExpectNowIn(before, actual, after, u"three macros");
}

TEST(ExpansionMacros, TextThatIsNoTokenPassesThrough) {
    // The near misses are mixed case, a missing bracket, a space inside the brackets and a doubled
    // opening bracket.
    for (const char16_t* text : {u"", u"<Shortdate>", u"<LongDate>", u"<longdate", u"longdate>", u"< longdate>",
                                 u"<<shortdate", u"a < b > c"}) {
        EXPECT_EQ(Expand(text), text) << Utf16ToUtf8(text);
    }
}

TEST(ExpansionMacros, ReferencesAreResolvedAfterMacrosSoTheyNeverFormOne) {
    // 60 and 62 are the codes of < and >. Resolving references first would build a real <longdate>
    // and the macro step would then replace it.
    EXPECT_EQ(Expand(u"&#60;longdate&#62;"), u"<longdate>");
    EXPECT_EQ(Expand(u"&#60;SHORTTIME&#62; &#233;"), u"<SHORTTIME> \u00E9");
}

TEST(ExpansionMacros, ResultStopsAtItsLimitWithoutCuttingADate) {
    // One unit of the result buffer is set aside for the terminator.
    const size_t limit = ExpansionResultUnits - 1;
    EXPECT_EQ(Expand(std::u16string(1500, u'x')), std::u16string(limit, u'x'));

    std::u16string date = Formatted(false, DATE_LONGDATE);
    std::u16string many;
    for (int i = 0; i < 200; ++i) many += u"<longdate>";
    std::u16string result = Expand(many);
    EXPECT_LE(result.size(), limit);
    // With a limit of 100 and a date of 20 units, four dates fail here (80 + 20 is not above 100)
    // and five pass. The remainder check below rejects a partial sixth.
    EXPECT_GT(result.size() + date.size(), limit) << "as many whole dates as fit";
    EXPECT_EQ(result.size() % date.size(), 0u) << "no date is cut";

    // Three units remain, too few for a long date. The first letters of "tail" would fit there, so
    // their absence shows that expansion stops at the date and does not skip it.
    std::u16string nearlyFull(limit - 3, u'x');
    EXPECT_EQ(Expand(nearlyFull + u"<longdate>tail"), nearlyFull) << "nothing after a date that does not fit";
    EXPECT_EQ(Expand(std::u16string(limit, u'x') + u"&#65;"), std::u16string(limit, u'x'));
}

struct ReferenceCase {
    const char* label;
    const char16_t* text;
    const char16_t* resolved;
};

// Numbers wrap modulo 65536: 65601 - 65536 = 65, which is A, and 65536 itself gives 0, so that
// reference vanishes. Twenty-four nines leave 65535, since 10^24 is a multiple of 65536. Output is
// not scanned again, so 38 (&) and 35 (#) cannot help to start a reference.
const ReferenceCase ReferenceCases[] = {
    {"a reference alone becomes its character", u"&#233;", u"\u00E9"},
    {"a reference between letters", u"x&#233;y", u"x\u00E9y"},
    {"a digit after the semicolon is text again", u"&#8364;5", u"\u20AC" u"5"},
    {"the number keeps its low 16 bits", u"&#65601;", u"A"},
    {"leading zeros are allowed", u"&#00065;", u"A"},
    {"any run of digits, no overflow", u"&#999999999999999999999999;", u"\uFFFF"},
    {"a number of thirty digits keeps its low 16 bits", u"&#123456789012345678901234567890;", u"\u0AD2"},
    {"a reference without digits stays as typed", u"&#;", u"&#;"},
    {"letters are no digits", u"&#abc;", u"&#abc;"},
    {"a reference without its semicolon stays as typed", u"&#65", u"&#65"},
    {"a hex reference stays as typed", u"&#x41;", u"&#x41;"},
    {"an unfinished reference leaves the next one whole", u"&#&#66;", u"&#B"},
    {"a space ends an unfinished reference", u"&#65 &#66;", u"&#65 B"},
    {"a made ampersand starts nothing", u"&#38;#65;", u"&#65;"},
    {"a reference to NUL is removed", u"&#0;", u""},
    {"a number whose low 16 bits are zero is removed too", u"a&#65536;b", u"ab"},
    {"the unit after a removed reference is not a start", u"&#0;&#65;", u"&#65;"},
    {"a later reference after a removed one is still resolved", u"&#0;x&#66;", u"xB"},
    {"a made hash starts nothing", u"&&#35;65;", u"&#65;"},
    {"an empty text stays empty", u"", u""},
};

TEST(CharacterReferences, ResolveInPlace) {
    for (const ReferenceCase& c : ReferenceCases) {
        SCOPED_TRACE(c.label);

        EXPECT_EQ(Resolve(c.text), c.resolved) << Utf16ToUtf8(c.text);
    }
}

}  // namespace
