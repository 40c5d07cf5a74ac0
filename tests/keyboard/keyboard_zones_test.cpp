// Cell evaluation over the live zones: taps, slides, slide panels, marks.
#include <gtest/gtest.h>

#include "tests/keyboard/engine_fixture.h"
#include "keyboard/key_actions.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/panel_tables.h"
#include "settings/parameters.h"

namespace {

class ZonesTest : public EngineTest {
protected:
    GridCell MainCell(int row, int column) const {
        return {BYTE(row), BYTE(ZoneRecord(MainZone).firstColumn + column)};
    }
    CellContent Evaluate(GridCell cell, int slideCode, int half = 0) const {
        return EvaluateCell(cell.row, cell.column, slideCode, half);
    }
};

TEST_F(ZonesTest, FindZoneForBothSideBarPositions) {
    struct Case {
        DWORD position;
        int column;
        ZoneId zone;
        int localColumn;
    };
    const Case cases[] = {
        {1, 0, SidebarZone, 0}, {1, 1, LeftZone, 0},   {1, 2, LeftZone, 1},   {1, 3, MainZone, 0},
        {1, 8, MainZone, 5},    {1, 9, SymbolZone, 0}, {1, 11, RightZone, 0}, {1, 12, RightZone, 1},
        {2, 0, LeftZone, 0},    {2, 2, MainZone, 0},   {2, 7, MainZone, 5},   {2, 8, SymbolZone, 0},
        {2, 10, RightZone, 0},  {2, 11, RightZone, 1}, {2, 12, SidebarZone, 0},
    };
    for (const Case& c : cases) {
        SetSideBarPosition(c.position);
        ZoneCell found;
        ASSERT_TRUE(FindZone(3, c.column, found));
        EXPECT_EQ(found.zone, c.zone) << "position " << c.position << " column " << c.column;
        EXPECT_EQ(found.column, c.localColumn);
        EXPECT_EQ(found.row, 3);
    }
    ZoneCell ignored;
    EXPECT_FALSE(FindZone(255, 3, ignored));
    EXPECT_FALSE(FindZone(0, 255, ignored));
    EXPECT_EQ(EvaluateCell(255, 255, -1, 0).character, 0);
}

TEST_F(ZonesTest, SpaceKeysGiveBackspaceOrForwardDeleteOnSlides) {
    for (int column : {0, 1, 4, 5}) {
        const GridCell space = MainCell(2, column);
        EXPECT_EQ(Evaluate(space, -1).character, u' ');
        for (int code = 0; code < 16; ++code) {
            const int direction = code % 8;
            const bool east = direction == East || direction == NorthEast || direction == SouthEast;
            const CellContent slid = Evaluate(space, code);
            EXPECT_EQ(slid.character, east ? 0 : u'\b') << "column " << column << " code " << code;
            EXPECT_EQ(slid.kind, east ? ForwardDeleteSlide : CharacterKey) << "column " << column << " code " << code;
        }
    }
}

TEST_F(ZonesTest, DefaultSlidesGiveTheOtherCase) {
    for (WCHAR letter = u'a'; letter <= u'z'; ++letter) {
        const GridCell cell = CellOf(letter);
        for (int code : {int(North), int(SouthWest), East + LongSlide})
            EXPECT_EQ(Evaluate(cell, code).character, letter - 32) << char(letter) << " " << code;
    }
    SetPanel(CapsNormal);
    const GridCell q = CellOf(u'Q');
    EXPECT_EQ(Evaluate(q, West).character, u'q');
}

TEST_F(ZonesTest, PerDirectionActionsPickTheSlidePanel) {
    struct Case {
        int slideCode;
        DWORD action;
        int panel;   // set on MainZone before evaluating
        WCHAR tap;
        WCHAR expected;  // 0: nothing
    };
    const Case cases[] = {
        {North, GraveSlide, LetterNormal, u't', u'\u00FE'},
        {North, GraveSlide, LetterAcute, u'\u00E9', u'\u00E8'},  // an accent panel slides like the plain one
        {South, UmlautSlide, LetterNormal, u'm', u'\u00B5'},
        {South, UmlautSlide, CapsNormal, u'M', u'M'},
        {East, AcuteSlide, CapsNormal, u'C', u'\u00C7'},
        {West + LongSlide, CircumflexSlide, LetterNormal, u'z', u'\u017E'},
        {NorthEast, SameLetter, LetterNormal, u'k', u'k'},
        {NorthEast, RingSlashSlide, LetterNormal, u'a', u'\u00E5'},
        {NorthEast, RingSlashSlide, LetterNormal, u'e', 0},
        {NorthEast, RingSlashSlide, CapsNormal, u'O', u'\u00D8'},
        {SouthEast, LigatureSlide, LetterNormal, u'o', u'\u0153'},
        {SouthEast, LigatureSlide, CapsNormal, u'A', u'\u00C6'},
        {SouthWest, TildeSlide, LetterNormal, u'n', u'\u00F1'},
        {SouthWest, TildeSlide, CapsNormal, u'N', u'\u00D1'},
        {SouthWest, TildeSlide, LetterNormal, u'b', 0},
        {North, CustomTextSlide, LetterNormal, u'b', 0},
        {North, CapitalSlide, NumberCalcul, u'7', 0},
        {North, SameLetter, NumberPhone, u'7', u'7'},
        {North, GraveSlide, NumberShifted, u'\u00B1', 0},
    };
    for (const Case& c : cases) {
        SetSlideAction(c.slideCode, c.action);
        SetPanel(c.panel);
        const GridCell cell = CellOf(c.tap);
        EXPECT_EQ(Evaluate(cell, c.slideCode).character, c.expected)
            << "action " << c.action << " code " << c.slideCode << " on U+" << std::hex << unsigned(c.tap);
        SetSlideAction(c.slideCode, CapitalSlide);
    }
}

TEST_F(ZonesTest, SlidePanelsAreComputedWhenThePanelIsSet) {
    SetSlideAction(North, GraveSlide);
    EXPECT_EQ(ZoneRecord(MainZone).slidePanels[North], CapsNormal) << "the old panel keeps its slide panels";
    SetPanel(CapsAcute);
    EXPECT_EQ(ZoneRecord(MainZone).slidePanels[North], CapsGrave);
    EXPECT_EQ(ZoneRecord(MainZone).slidePanels[South], LetterAcute);
    EXPECT_EQ(ZoneRecord(LeftZone).slidePanels[North], NoPanel);
}

TEST_F(ZonesTest, SymbolKeysBySetting) {
    // The first symbol cell, upper-left triangle and lower-right part.
    const GridCell first = {0, ZoneRecord(SymbolZone).firstColumn};
    struct Case {
        DWORD symbols;
        int slideCode;
        int half;
        WCHAR expected;
    };
    const Case cases[] = {
        {0, -1, 1, u'-'}, {0, -1, 0, u'1'}, {0, North, 1, 0},   {1, -1, 1, u'1'},
        {1, North, 0, u'-'}, {2, -1, 0, u'-'}, {2, South, 1, u'1'},
    };
    for (const Case& c : cases) {
        SetSymbols(c.symbols);
        SetPanel(SymbolNormal);
        EXPECT_EQ(Evaluate(first, c.slideCode, c.half).character, c.expected)
            << "symbols " << c.symbols << " code " << c.slideCode << " half " << c.half;
    }
}

TEST_F(ZonesTest, SettingAPanelClearsEveryPressedMarkOfItsZone) {
    const ZoneCell a = {MainZone, 0, 0};
    const ZoneCell b = {MainZone, 4, 5};
    MarkPressed(a);
    MarkPressed(b);
    EXPECT_TRUE(IsMarked(a));
    ClearKey({MainZone, 2, 1});
    EXPECT_TRUE(IsMarked(a));
    SetPanel(LetterGrave);
    EXPECT_FALSE(IsMarked(a));
    EXPECT_FALSE(IsMarked(b));

    // Clearing a key clears all of its cells.
    MarkPressed({MainZone, 2, 0});
    ClearKey({MainZone, 2, 1});
    EXPECT_FALSE(IsMarked({MainZone, 2, 0}));
}

}  // namespace
