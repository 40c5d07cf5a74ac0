// The custom slide store and its use by slides from letters.
#include <gtest/gtest.h>

#include <cstdio>

#include "keyboard/custom_slides.h"
#include "tests/keyboard/engine_fixture.h"
#include "keyboard/key_actions.h"
#include "keyboard/panel_tables.h"
#include "settings/parameters.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

class CustomSlidesTest : public EngineTest {
protected:
    std::u16string Read(WCHAR letter, int slideCode) {
        WCHAR buffer[CustomTextUnits];
        if (!LookUpCustomText(letter, slideCode, buffer)) return u"(none)";
        return buffer;
    }
    // Writes a value the customizer would not: any type, any byte count.
    void WriteRaw(const WCHAR* direction, const WCHAR* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        const std::u16string path = std::u16string(CustomizationKeyPath) + u"\\" + direction;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
        RegSetValueExW(key, name, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
};

TEST_F(CustomSlidesTest, ValueNamesAndDirectionKeys) {
    WCHAR name[8];
    CustomTextValueName(u'a', name);
    EXPECT_EQ(std::u16string(name), u"a_lower");
    CustomTextValueName(u'Q', name);
    EXPECT_EQ(std::u16string(name), u"Q_upper");
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(std::u16string(SlideDirections[code].compass), SlideDirections[code + 8].compass);
    EXPECT_EQ(std::u16string(SlideDirections[NorthEast].compass), u"NorthEast");
    EXPECT_EQ(std::u16string(SlideDirections[SouthWest + LongSlideOffset].compass), u"SouthWest");

    WriteCustomText(u'e', North + LongSlideOffset, u"hello");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Norvane\\Tapora\\Customization\\North", &key),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"e_lower", &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 12u) << "five units and the terminator";
}

TEST_F(CustomSlidesTest, LookUpLimitsAndOddValues) {
    const std::u16string longest(511, u'x');
    WriteCustomText(u'a', East, longest.c_str());
    EXPECT_EQ(Read(u'a', East), longest);
    WriteCustomText(u'b', East, std::u16string(512, u'x').c_str());
    EXPECT_EQ(Read(u'b', East), u"(none)");
    WriteCustomText(u'c', East, u"");
    EXPECT_EQ(Read(u'c', East), u"");
    EXPECT_EQ(Read(u'd', East), u"(none)");
    EXPECT_EQ(Read(u'D', East), u"(none)");
    WriteCustomText(u'e', East, nullptr);
    EXPECT_EQ(Read(u'e', East), u"(none)");
    EXPECT_EQ(Read(u'a', -1), u"(none)");
    EXPECT_EQ(Read(u'a', 16), u"(none)");

    // A value stored without its terminator still reads as a text, and one
    // filling the whole buffer without a terminator cannot be read.
    WriteRaw(u"East", u"f_lower", REG_SZ, u"abcd", 8);
    EXPECT_EQ(Read(u'f', East), u"abcd");
    const std::u16string full(512, u'y');
    WriteRaw(u"East", u"g_lower", REG_SZ, full.data(), 1024);
    EXPECT_EQ(Read(u'g', East), u"(none)");
    const DWORD number = 7;
    WriteRaw(u"East", u"h_lower", REG_DWORD, &number, 4);
    EXPECT_EQ(Read(u'h', East), u"(none)");

    ResetDirection(West + LongSlideOffset);
    EXPECT_EQ(Read(u'k', West), u"k");
    EXPECT_EQ(Read(u'K', West), u"K");
    EXPECT_EQ(Read(u'z', West + LongSlideOffset), u"z");
}

TEST_F(CustomSlidesTest, SlidesFromLettersTypeTheText) {
    const int northLong = North + LongSlideOffset;
    SetSlideAction(North, CustomTextSlide);
    SetSlideAction(northLong, CustomTextSlide);
    SetSlideAction(South, CustomTextSlide);
    WriteCustomText(u'e', North, u"xy");
    WriteCustomText(u'e', South, u"");
    WriteCustomText(u'k', North, std::u16string(511, u'k').c_str());
    WriteCustomText(u'q', North, std::u16string(512, u'q').c_str());
    WriteCustomText(u'a', East, u"ignored");
    ResetDirection(West);
    SetSlideAction(West, CustomTextSlide);
    Restart();

    const GridCell e = LetterCell(u'e');
    std::string longest = "k BS";
    for (int i = 0; i < 511; ++i) longest += " k";
    struct Case {
        const char* name;
        GridCell cell;
        int dx;
        int dy;
        std::string expected;
    };
    const Case cases[] = {
        {"short north", e, 0, -25, "e BS x y"},
        {"long north shares the text", e, 0, -50, "e BS x y"},
        {"empty text still erases", e, 0, 25, "e BS"},
        {"capital slide ignores texts", LetterCell(u'a'), 25, 0, "a BS A"},
        {"reset direction types the letter", LetterCell(u'm'), -25, 0, "m BS m"},
        {"longest text", LetterCell(u'k'), 0, -25, longest},
        {"too long a text types the letter", LetterCell(u'q'), 0, -25, "q"},
    };
    for (const Case& c : cases) {
        Slide(c.cell, c.dx, c.dy);
        EXPECT_EQ(TakeWords(), c.expected) << c.name;
    }

    // With Caps Lock the slide looks for the capital's value, and without one
    // types the letter as a tap does.
    TapKind(CapsLockKey);
    TakeWords();
    Slide(e, 0, -25);
    EXPECT_EQ(TakeWords(), "E");
    WriteCustomText(u'E', North, u"Z");
    Slide(e, 0, -25);
    EXPECT_EQ(TakeWords(), "E BS Z");
    TapKind(CapsLockKey);
    TakeWords();

    // At pen-up only the text is typed.
    SetProduceKeyAt(2);
    Slide(e, 0, -25);
    EXPECT_EQ(TakeWords(), "x y");
}

TEST_F(CustomSlidesTest, DateMacroIsExpandedAtTheSlide) {
    SetSlideAction(NorthEast, CustomTextSlide);
    WriteCustomText(u't', NorthEast, u"on <shortdate>");
    Restart();
    Slide(LetterCell(u't'), 20, -20);
    WCHAR date[64];
    ASSERT_GT(GetDateFormatW(DATE_SHORTDATE, date, 64), 0);
    std::string expected = "t BS o n SP";
    for (const WCHAR* unit = date; *unit != 0; ++unit) {
        expected += ' ';
        if (*unit == u' ') expected += "SP";
        else if (*unit > 32 && *unit < 127) expected += char(*unit);
        else {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", unsigned(*unit));
            expected += name;
        }
    }
    EXPECT_EQ(TakeWords(), expected);
}

}  // namespace
