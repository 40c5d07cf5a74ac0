/*
 * Checks the text helpers: time and date formatting, case and letter tests on single UTF-16 units,
 * and conversion between wide text and the bytes of a code page. The code page comes from the
 * TAPORA_CODEPAGE variable, which takes effect on the next conversion, so the tests change it as
 * they go and unset it at the end to leave the default for others.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text.h"

namespace {

TEST(TextTest, TimeAndDateFormatsReportTheirLengthAndFit) {
    using Formatter = int (*)(DWORD, WCHAR*, int);
    struct Case {
        const char* label;
        Formatter format;
        DWORD flags;
    } cases[] = {{"the short time", GetTimeFormatW, LOCALE_NOUSEROVERRIDE | TIME_NOSECONDS},
                 {"the long time", GetTimeFormatW, LOCALE_NOUSEROVERRIDE},
                 {"the short date", GetDateFormatW, DATE_SHORTDATE},
                 {"the long date", GetDateFormatW, DATE_LONGDATE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A null buffer of size 0 asks for the room needed, in units and with the terminator
        // counted. One unit less must therefore fail, and exactly that many must fit.
        int needed = c.format(c.flags, nullptr, 0);
        ASSERT_GT(needed, 1);
        std::u16string buffer(needed, u'\0');
        EXPECT_EQ(c.format(c.flags, buffer.data(), needed - 1), 0) << "too small a buffer";
        EXPECT_EQ(c.format(c.flags, buffer.data(), needed), needed);
        EXPECT_EQ(buffer[needed - 1], u'\0');
    }
    // The long time has seconds, so it is longer than the short one.
    EXPECT_GT(GetTimeFormatW(0, nullptr, 0), GetTimeFormatW(TIME_NOSECONDS, nullptr, 0));
}

TEST(TextTest, CaseMappingOfOneUnit) {
    EXPECT_EQ(ToUpperUnit(u'a'), u'A');
    EXPECT_EQ(ToUpperUnit(u'\u00E9'), u'\u00C9');
    // The full lower case of U+0130 is an i followed by a combining dot; a single unit has room
    // only for the i.
    EXPECT_EQ(ToLowerUnit(u'\u0130'), u'i');
    EXPECT_EQ(ToUpperUnit(u'\u00DF'), u'\u00DF');  // no single-unit capital
    // Half a surrogate pair is not a character and comes back unchanged.
    EXPECT_EQ(ToUpperUnit(char16_t(0xD800)), char16_t(0xD800));
    EXPECT_TRUE(IsUpperUnit(u'\u00C9'));
    EXPECT_FALSE(IsUpperUnit(u'1'));
    EXPECT_TRUE(IsLetterUnit(u'\u03B1'));
    EXPECT_FALSE(IsLetterUnit(u'-'));
}

TEST(TextTest, Windows1252ByDefaultAndTheVariableChoosesAnother) {
    // The environment may already name a code page, which would hide the default.
    unsetenv("TAPORA_CODEPAGE");
    EXPECT_EQ(WideToAnsi(u"\u00E9\u20AC"), "\xE9\x80");
    EXPECT_EQ(AnsiToWide("\xB6\xE9"), u"\u00B6\u00E9");
    EXPECT_EQ(WideToAnsi(u"\u4E00"), "?");  // what the code page cannot hold
    setenv("TAPORA_CODEPAGE", "ibm-437", 1);
    EXPECT_EQ(WideToAnsi(u"\u00E9"), "\x82");
    EXPECT_EQ(AnsiToWide("Az"), u"Az");
    setenv("TAPORA_CODEPAGE", "ibm-037", 1);  // EBCDIC: ASCII bytes are other characters
    // In this code page C1 and A9 stand for A and z, so a conversion that passed ASCII bytes
    // through would fail here.
    EXPECT_EQ(AnsiToWide("\xC1\xA9"), u"Az");
    EXPECT_NE(AnsiToWide("Az"), u"Az");
    setenv("TAPORA_CODEPAGE", "no-such-codepage", 1);
    EXPECT_FALSE(AnsiCodePageAvailable());
    EXPECT_EQ(CodePageProblem(),
              u"TAPORA_CODEPAGE names \"no-such-codepage\", which is no code page known here; name one such as "
              u"windows-1252, or unset it");
    unsetenv("TAPORA_CODEPAGE");
    EXPECT_TRUE(AnsiCodePageAvailable());
    EXPECT_EQ(CodePageProblem(), u"");
}

TEST(TextTest, WhatTheCodePageLacksBecomesAReference) {
    // References are decimal and made unit by unit: U+4E00 is 19968, and U+1F600 is the pair D83D
    // DE00, which gives 55357 and 56832. The last letter of the windows-1250 case, U+00F1, becomes
    // 241.
    const struct {
        const char* label;
        const char* codePage;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"what the code page holds stays a byte", "windows-1252", u"caf\u00E9 \u20AC", "caf\xE9 \x80"},
        {"what it lacks is a reference", "windows-1252", u"\u4E00x", "&#19968;x"},
        {"one reference per unit", "windows-1252", u"\U0001F600", "&#55357;&#56832;"},
        {"a lone surrogate is a reference", "windows-1252", std::u16string(1, char16_t(0xDC00)), "&#56320;"},
        {"another code page holds other characters", "windows-1250", u"\u0159\u00F1", "\xF8&#241;"},
        {"an empty text stays empty", "windows-1252", u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);

        setenv("TAPORA_CODEPAGE", c.codePage, 1);
        EXPECT_EQ(WideToAnsiWithReferences(c.text), c.bytes) << c.codePage << " " << c.bytes;
    }
    unsetenv("TAPORA_CODEPAGE");
    EXPECT_TRUE(IsLowerUnit(u'\u00E9'));
    EXPECT_FALSE(IsLowerUnit(u'\u00C9'));
    EXPECT_FALSE(IsLowerUnit(char16_t(0xDC00)));
}

}  // namespace
