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
        const char* label;
        DWORD position;
        int column;
        ZoneId zone;
        int localColumn;
    };
    const Case cases[] = {
        {"side bar at the left: it takes column 0", 1, 0, SidebarZone, 0},
        {"side bar at the left: the left zone starts after it", 1, 1, LeftZone, 0},
        {"side bar at the left: the left zone's second column", 1, 2, LeftZone, 1},
        {"side bar at the left: the main zone starts", 1, 3, MainZone, 0},
        {"side bar at the left: the main zone's last column", 1, 8, MainZone, 5},
        {"side bar at the left: the symbol zone starts", 1, 9, SymbolZone, 0},
        {"side bar at the left: the right zone starts", 1, 11, RightZone, 0},
        {"side bar at the left: the right zone's second column", 1, 12, RightZone, 1},
        {"side bar at the right: the left zone takes column 0", 2, 0, LeftZone, 0},
        {"side bar at the right: the main zone starts", 2, 2, MainZone, 0},
        {"side bar at the right: the main zone's last column", 2, 7, MainZone, 5},
        {"side bar at the right: the symbol zone starts", 2, 8, SymbolZone, 0},
        {"side bar at the right: the right zone starts", 2, 10, RightZone, 0},
        {"side bar at the right: the right zone's second column", 2, 11, RightZone, 1},
        {"side bar at the right: it takes the last column", 2, 12, SidebarZone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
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
        for (int code : {int(North), int(SouthWest), East + LongSlideOffset})
            EXPECT_EQ(Evaluate(cell, code).character, letter - 32) << char(letter) << " " << code;
    }
    SetPanel(CapsNormal);
    const GridCell q = CellOf(u'Q');
    EXPECT_EQ(Evaluate(q, West).character, u'q');
}

TEST_F(ZonesTest, PerDirectionActionsPickTheSlidePanel) {
    struct Case {
        const char* label;
        int slideCode;
        DWORD action;
        int panel;   // set on MainZone before evaluating
        WCHAR tap;
        WCHAR expected;  // 0: nothing
    };
    const Case cases[] = {
        {"a grave slide reads the grave panel: t gives thorn", North, GraveSlide, LetterNormal, u't', u'\u00FE'},
        {"an accent panel slides like the plain one", North, GraveSlide, LetterAcute, u'\u00E9', u'\u00E8'},
        {"an umlaut slide on m gives micro", South, UmlautSlide, LetterNormal, u'm', u'\u00B5'},
        {"the capitals' umlaut panel keeps M", South, UmlautSlide, CapsNormal, u'M', u'M'},
        {"an acute slide on C gives C cedilla", East, AcuteSlide, CapsNormal, u'C', u'\u00C7'},
        {"a long slide takes its direction's action", West + LongSlideOffset, CircumflexSlide, LetterNormal, u'z',
         u'\u017E'},
        {"a same-letter slide gives the letter tapped", NorthEast, SameLetter, LetterNormal, u'k', u'k'},
        {"a ring-slash slide on a gives a ring", NorthEast, RingSlashSlide, LetterNormal, u'a', u'\u00E5'},
        {"a ring-slash slide on e gives nothing", NorthEast, RingSlashSlide, LetterNormal, u'e', 0},
        {"a ring-slash slide on O gives O slash", NorthEast, RingSlashSlide, CapsNormal, u'O', u'\u00D8'},
        {"a ligature slide on o gives oe", SouthEast, LigatureSlide, LetterNormal, u'o', u'\u0153'},
        {"a ligature slide on A gives AE", SouthEast, LigatureSlide, CapsNormal, u'A', u'\u00C6'},
        {"a tilde slide on n gives n tilde", SouthWest, TildeSlide, LetterNormal, u'n', u'\u00F1'},
        {"a tilde slide on N gives N tilde", SouthWest, TildeSlide, CapsNormal, u'N', u'\u00D1'},
        {"a tilde slide on b gives nothing", SouthWest, TildeSlide, LetterNormal, u'b', 0},
        {"a custom-text slide gives no character", North, CustomTextSlide, LetterNormal, u'b', 0},
        {"a capital slide on the calculator numbers gives nothing", North, CapitalSlide, NumberCalcul, u'7', 0},
        {"a same-letter slide on the phone numbers gives the digit", North, SameLetter, NumberPhone, u'7', u'7'},
        {"a grave slide on the shifted numbers gives nothing", North, GraveSlide, NumberShifted, u'\u00B1', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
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
        const char* label;
        DWORD symbols;
        int slideCode;
        int half;
        WCHAR expected;
    };
    const Case cases[] = {
        {"half cells: a tap above the diagonal gives punctuation", 0, -1, 1, u'-'},
        {"half cells: a tap below the diagonal gives a digit", 0, -1, 0, u'1'},
        {"half cells: a slide gives nothing", 0, North, 1, 0},
        {"digits on taps: either half gives the digit", 1, -1, 1, u'1'},
        {"digits on taps: a slide gives punctuation", 1, North, 0, u'-'},
        {"punctuation on taps: either half gives punctuation", 2, -1, 0, u'-'},
        {"punctuation on taps: a slide gives the digit", 2, South, 1, u'1'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);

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
