// The constant tables: zones, bands, panels, spans, insets and picture names.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "tests/keyboard/engine_fixture.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/panel_geometry.h"
#include "keyboard/panel_tables.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"

namespace {

// Zone-local cell of a lowercase letter on the letter panels, by content.
bool LetterCell(WCHAR letter, int& row, int& column) {
    for (int cell = 0; cell < 30; ++cell) {
        if (LetterArrangement[cell] == letter) {
            row = cell / 6;
            column = cell % 6;
            return true;
        }
    }
    return false;
}

TEST(LetterArrangement, HoldsEachLetterOnceAndSpacesInTheTwoWideKeys) {
    std::set<WCHAR> letters;
    for (int cell = 0; cell < 30; ++cell) {
        const WCHAR unit = LetterArrangement[cell];
        const bool spaceCell = cell == 12 || cell == 13 || cell == 16 || cell == 17;
        EXPECT_EQ(unit == u' ', spaceCell) << "cell " << cell;
        if (!spaceCell) letters.insert(unit);
    }
    EXPECT_EQ(letters.size(), 26u);
    EXPECT_EQ(*letters.begin(), u'a');
    EXPECT_EQ(*letters.rbegin(), u'z');
}

TEST(LetterPanels, CapitalPanelHoldsTheCapitalOfEveryCell) {
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 6; ++column) {
            const WCHAR lower = PanelCharacter(LetterNormal, row, column);
            const WCHAR expected = lower == u' ' ? u' ' : WCHAR(lower - 32);
            EXPECT_EQ(PanelCharacter(CapsNormal, row, column), expected) << row << "," << column;
        }
    }
}

TEST(LetterPanels, AccentPanelsChangeOnlyTheirListedLetters) {
    struct Case {
        int panel;
        WCHAR letter;  // the lowercase letter whose cell is read
        WCHAR expected;
    };
    const Case cases[] = {
        {LetterGrave, u'a', u'\u00E0'}, {LetterGrave, u't', u'\u00FE'}, {LetterGrave, u'd', u'\u00F0'},
        {LetterGrave, u'b', u'b'},      {CapsGrave, u't', u'\u00DE'},   {CapsGrave, u'b', u'B'},
        {LetterAcute, u'c', u'\u00E7'}, {LetterAcute, u'y', u'\u00FD'}, {CapsAcute, u'y', u'\u00DD'},
        {LetterCircum, u's', u'\u0161'}, {CapsCircum, u'z', u'\u017D'}, {CapsCircum, u'e', u'\u00CA'},
        {LetterUmlaut, u'm', u'\u00B5'}, {LetterUmlaut, u's', u'\u00DF'}, {LetterUmlaut, u'n', u'\u00F1'},
        {CapsUmlaut, u'm', u'M'},       {CapsUmlaut, u's', u'\u00DF'},  {CapsUmlaut, u'y', u'\u0178'},
        {CapsUmlaut, u'u', u'\u00DC'},  {LetterUmlaut, u'q', u'q'},
    };
    for (const Case& c : cases) {
        int row, column;
        ASSERT_TRUE(LetterCell(c.letter, row, column));
        EXPECT_EQ(PanelCharacter(c.panel, row, column), c.expected) << Utf8(PictureName(c.panel)) << " " << char(c.letter);
    }
}

TEST(LetterPanels, SpaceCellsHoldTheAccentMarks) {
    struct Case {
        int panel;
        WCHAR left;   // row 2, columns 0 and 1
        WCHAR right;  // row 2, columns 4 and 5
    };
    const Case cases[] = {
        {LetterNormal, u' ', u' '},           {CapsNormal, u' ', u' '},
        {LetterGrave, u'`', u'`'},            {CapsGrave, u'`', u'`'},
        {LetterAcute, u'\'', u'\u00B0'},      {CapsAcute, u'\u00B4', u'\u00B8'},
        {LetterCircum, u'^', u'^'},           {CapsCircum, u'\u02C6', u'\u02C6'},
        {LetterUmlaut, u'~', u'"'},           {CapsUmlaut, u'\u02DC', u'\u00A8'},
    };
    for (const Case& c : cases) {
        for (int column : {0, 1}) EXPECT_EQ(PanelCharacter(c.panel, 2, column), c.left) << Utf8(PictureName(c.panel));
        for (int column : {4, 5}) EXPECT_EQ(PanelCharacter(c.panel, 2, column), c.right) << Utf8(PictureName(c.panel));
    }
}

TEST(CharacterPanels, SpotCells) {
    struct Case {
        int panel;
        int row;
        int column;
        WCHAR expected;
    };
    const Case cases[] = {
        {NumberCalcul, 0, 3, u'\u00D7'}, {NumberCalcul, 1, 3, u'7'},      {NumberCalcul, 3, 5, u'3'},
        {NumberCalcul, 2, 1, u' '},      {NumberCalcul, 4, 0, u'\u20AC'}, {NumberPhone, 1, 3, u'1'},
        {NumberPhone, 3, 5, u'9'},       {NumberPhone, 4, 5, u'#'},       {NumberShifted, 0, 1, u'\u009D'},
        {NumberShifted, 1, 1, u'\u0081'}, {NumberShifted, 2, 0, u'\u00A0'}, {NumberShifted, 2, 1, u'\u00A0'},
        {NumberShifted, 3, 3, u'\u201A'}, {NumberShifted, 4, 4, u'\u00AD'}, {NumberShifted, 4, 5, u'\u2026'},
        {SymbolPunctuation, 0, 0, u'-'}, {SymbolPunctuation, 3, 1, u'('}, {SymbolPunctuation, 4, 1, u')'},
        {SymbolNumber, 0, 0, u'1'},      {SymbolNumber, 4, 1, u'0'},      {SymbolGrave, 4, 1, u'\u2014'},
        {SymbolAcute, 2, 1, u'\u2122'},  {SymbolCircum, 0, 0, u'\u2039'}, {SymbolUmlaut, 4, 1, u'\u00A6'},
        {SymbolShifted, 3, 0, u'"'},     {SymbolShifted, 4, 0, u'\\'},    {SymbolShifted, 4, 1, u'\u201D'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelCharacter(c.panel, c.row, c.column), c.expected)
            << Utf8(PictureName(c.panel)) << " " << c.row << "," << c.column;
}

TEST(KindPanels, SpotCells) {
    struct Case {
        int panel;
        int row;
        int column;
        int expected;
    };
    const Case cases[] = {
        {LeftAbc, 0, 1, EscapeAltKey},      {LeftAbc, 4, 0, LettersKey},       {Left123, 4, 1, NumbersKey},
        {LeftAccents, 2, 1, ShiftKey},      {LeftAccents, 3, 0, GraveKey},     {LeftAccents, 3, 1, AcuteKey},
        {LeftAccents, 4, 0, CircumflexKey}, {LeftAccents, 4, 1, UmlautKey},    {LeftArrows, 3, 0, HomeUpKey},
        {LeftArrows, 3, 1, LeftArrowKey},   {LeftArrows, 4, 0, EndDownKey},    {LeftArrows, 4, 1, RightArrowKey},
        {RightAbc, 0, 0, BackspaceDeleteKey}, {RightAbc, 1, 1, EnterKey},      {Right123, 2, 0, CapsLockKey},
        {Right123, 3, 1, CtrlKey},          {RightAccents, 3, 0, AcuteKey},    {RightAccents, 4, 1, CircumflexKey},
        {RightArrows, 3, 0, LeftArrowKey},  {RightArrows, 3, 1, HomeUpKey},    {RightArrows, 4, 1, EndDownKey},
        {SidebarAccents, 0, 0, HideKeyboardKey}, {SidebarAccents, 3, 0, ShowAccentsKey},
        {LeftSidebarArrows, 3, 0, ShowArrowsKey}, {RightSidebarArrows, 4, 0, MenuKey},
        {RightSidebarArrows, 1, 0, GlossaryEditorKey}, {SidebarAccents, 2, 0, ExpandKey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelKind(c.panel, c.row, c.column), c.expected)
            << Utf8(PictureName(c.panel)) << " " << c.row << "," << c.column;
}

TEST(SpanTables, WideKeysAndSingleCells) {
    struct Case {
        SpanTable table;
        int row;
        int column;
        KeySpan expected;
    };
    const Case cases[] = {
        {LetterSpans, 2, 1, {0, 2, 1, 2}},     {LetterSpans, 2, 4, {4, 2, 5, 2}},
        {LetterSpans, 2, 3, {3, 2, 3, 2}},     {LetterSpans, 0, 0, {0, 0, 0, 0}},
        {NumberSpans, 2, 0, {0, 2, 1, 2}},     {NumberSpans, 2, 5, {5, 2, 5, 2}},
        {SingleCellSpans, 2, 1, {1, 2, 1, 2}}, {BarRowSpans, 4, 1, {0, 4, 1, 4}},
        {BarSplitSpans, 2, 1, {0, 2, 1, 2}},   {BarSplitSpans, 3, 1, {1, 3, 1, 3}},
        {BarSplitSpans, 4, 0, {0, 4, 0, 4}},
    };
    for (const Case& c : cases) {
        const KeySpan got = SpanOf(c.table, c.row, c.column);
        EXPECT_EQ((std::array<int, 4>{got.firstColumn, got.firstRow, got.lastColumn, got.lastRow}),
                  (std::array<int, 4>{c.expected.firstColumn, c.expected.firstRow, c.expected.lastColumn,
                                      c.expected.lastRow}))
            << int(c.table) << " " << c.row << "," << c.column;
    }
}

TEST(InsetTables, SpotCells) {
    struct Case {
        InsetTable table;
        int row;
        int column;
        std::array<int, 4> expected;  // left, top, right, bottom
    };
    const Case cases[] = {
        {LetterInsets, 0, 0, {1, 2, 0, 1}},   {LetterInsets, 1, 5, {1, 0, 1, 1}},
        {LetterInsets, 2, 4, {1, 0, 1, 1}},   {LetterInsets, 3, 4, {1, 0, 0, 1}},
        {NumberInsets, 2, 4, {1, 0, 0, 1}},   {NumberInsets, 0, 5, {1, 2, 1, 1}},
        {SymbolInsets, 0, 0, {1, 2, 0, 1}},   {SymbolInsets, 3, 1, {1, 0, 1, 1}},
        {BarRowInsets, 0, 0, {1, 2, 1, 1}},   {BarRowInsets, 4, 1, {1, 0, 1, 2}},
        {BarSplitInsets, 3, 1, {0, 0, 1, 1}}, {BarSplitInsets, 4, 0, {1, 0, 1, 1}},
        {BarSplitInsets, 2, 1, {1, 0, 1, 1}}, {SidebarInsets, 0, 0, {3, 3, 3, 1}},
        {SidebarInsets, 4, 0, {1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const CellInsets got = InsetsOf(c.table, c.row, c.column);
        EXPECT_EQ((std::array<int, 4>{got.left, got.top, got.right, got.bottom}), c.expected)
            << int(c.table) << " " << c.row << "," << c.column;
    }
}

TEST(PictureNames, NumberedFromElevenToSixtyThree) {
    EXPECT_EQ(PictureName(10), nullptr);
    EXPECT_EQ(PictureName(64), nullptr);
    const std::pair<int, std::u16string> cases[] = {
        {11, u"LetterNormal"}, {23, u"NumberShifted"},     {24, u"SymbolNormal"}, {31, u"SymbolShifted"},
        {35, u"LeftArrows"},   {42, u"RightSidebarArrows"}, {43, u"AltLS"},        {48, u"DeleteRS"},
        {49, u"LetterARing"},  {62, u"CapsNTilda"},        {63, u"CustomSlide"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(PictureName(id), name) << id;
    std::set<std::u16string> names;
    for (int id = 11; id <= 63; ++id) names.insert(PictureName(id));
    EXPECT_EQ(names.size(), 53u);
}

class GeometryTest : public DeviceTest {};

TEST_F(GeometryTest, ZonesAndBandsForBothSideBarPositions) {
    struct Case {
        DWORD position;
        ZoneId zone;
        PixelRect rect;
        int firstColumn;
    };
    const Case cases[] = {
        {1, SidebarZone, {0, 0, 50, 160}, 0},   {1, LeftZone, {50, 0, 67, 160}, 1},
        {1, MainZone, {117, 0, 241, 160}, 3},   {1, SymbolZone, {358, 0, 67, 160}, 9},
        {1, RightZone, {425, 0, 55, 160}, 11},  {2, LeftZone, {0, 0, 55, 160}, 0},
        {2, MainZone, {55, 0, 241, 160}, 2},    {2, SymbolZone, {296, 0, 67, 160}, 8},
        {2, RightZone, {363, 0, 67, 160}, 10},  {2, SidebarZone, {430, 0, 50, 160}, 12},
    };
    for (const Case& c : cases) {
        SetSideBarPosition(c.position);
        const PixelRect got = ZoneRect(c.zone);
        EXPECT_EQ((std::array<int, 4>{got.x, got.y, got.width, got.height}),
                  (std::array<int, 4>{c.rect.x, c.rect.y, c.rect.width, c.rect.height}))
            << "position " << c.position << " zone " << c.zone;
        EXPECT_EQ(ZoneFirstCell(c.zone).column, c.firstColumn);
        EXPECT_EQ(ZoneFirstCell(c.zone).row, 0);
        // The zone rectangle is exactly the union of its columns' bands.
        const PixelSpan first = ColumnSpan(c.firstColumn);
        const PixelSpan last = ColumnSpan(c.firstColumn + ZoneColumns(c.zone) - 1);
        EXPECT_EQ(first.first, got.x);
        EXPECT_EQ(last.last, got.x + got.width - 1);
        EXPECT_FALSE(IsInZone(c.zone, 255, BYTE(c.firstColumn)));
        EXPECT_FALSE(IsInZone(c.zone, 0, 255));
        EXPECT_TRUE(IsInZone(c.zone, 4, BYTE(c.firstColumn)));
        EXPECT_FALSE(IsInZone(c.zone, 5, BYTE(c.firstColumn)));
    }
}

TEST_F(GeometryTest, HitTablesFollowTheBandEdges) {
    struct Case {
        DWORD position;
        int x;
        int column;
    };
    const Case columns[] = {
        {1, 0, 0},   {1, 49, 0},   {1, 50, 1},   {1, 116, 2},  {1, 117, 3},  {1, 357, 8},
        {1, 358, 9}, {1, 479, 12}, {1, 480, 255}, {1, -1, 255}, {1, 511, 255}, {1, 600, 255},
        {2, 27, 0},  {2, 28, 1},   {2, 55, 2},   {2, 295, 7},  {2, 296, 8},  {2, 429, 11},
        {2, 430, 12}, {2, 479, 12}, {2, 480, 255},
    };
    for (const Case& c : columns) {
        SetSideBarPosition(c.position);
        BuildHitTables();
        EXPECT_EQ(HitColumn(c.x), c.column) << "position " << c.position << " x " << c.x;
    }
    const std::pair<int, int> rows[] = {{0, 0},   {32, 0},  {33, 1},   {64, 1},  {65, 2},    {128, 3},
                                        {129, 4}, {159, 4}, {160, 255}, {-5, 255}, {40000, 255}};
    for (const auto& [y, row] : rows) EXPECT_EQ(HitRow(y), row) << "y " << y;
    // Row 0 is one pixel taller and row 4 one shorter than the rest.
    EXPECT_EQ(RowSpan(0).last - RowSpan(0).first + 1, 33);
    EXPECT_EQ(RowSpan(2).last - RowSpan(2).first + 1, 32);
    EXPECT_EQ(RowSpan(4).last - RowSpan(4).first + 1, 31);
}

TEST_F(GeometryTest, PanelSizeAdvisoryLinesAndInputPanelRectangle) {
    const int heights[] = {160, 191, 222};
    for (int lines = 0; lines <= 2; ++lines) {
        SetAdvisoryLines(lines);
        EXPECT_EQ(PanelWidth(), 480);
        EXPECT_EQ(PanelHeight(), heights[lines]);
    }
    const PixelRect line0 = AdvisoryLineRect(0);
    const PixelRect line1 = AdvisoryLineRect(1);
    EXPECT_EQ((std::array<int, 4>{line0.x, line0.y, line0.width, line0.height}),
              (std::array<int, 4>{-1, 159, 65536, 32}));
    EXPECT_EQ(line1.y, 190);

    SetAdvisoryLines(1);
    const RECT wide = InputPanelRect(480, 536);
    EXPECT_EQ((std::array<int, 4>{wide.left, wide.top, wide.right, wide.bottom}),
              (std::array<int, 4>{0, 346, 480, 536}));
    // Narrower screens centre the panel, overhanging both sides; the division truncates toward zero.
    const RECT narrow = InputPanelRect(239, 320);
    EXPECT_EQ((std::array<int, 4>{narrow.left, narrow.top, narrow.right, narrow.bottom}),
              (std::array<int, 4>{-120, 130, 359, 320}));
}

}  // namespace
