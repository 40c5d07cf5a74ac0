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
        const char* label;
        int panel;
        WCHAR letter;  // the lowercase letter whose cell is read
        WCHAR expected;
    };
    const Case cases[] = {
        {"grave a is a with a grave", LetterGrave, u'a', u'\u00E0'},
        {"grave t is thorn", LetterGrave, u't', u'\u00FE'},
        {"grave d is eth", LetterGrave, u'd', u'\u00F0'},
        {"a letter without a grave form stays", LetterGrave, u'b', u'b'},
        {"capital grave T is capital thorn", CapsGrave, u't', u'\u00DE'},
        {"a capital without a grave form stays", CapsGrave, u'b', u'B'},
        {"acute c is c cedilla", LetterAcute, u'c', u'\u00E7'},
        {"acute y is y acute", LetterAcute, u'y', u'\u00FD'},
        {"capital acute Y is Y acute", CapsAcute, u'y', u'\u00DD'},
        {"circumflex s is s caron", LetterCircum, u's', u'\u0161'},
        {"capital circumflex Z is Z caron", CapsCircum, u'z', u'\u017D'},
        {"capital circumflex E is E circumflex", CapsCircum, u'e', u'\u00CA'},
        {"umlaut m is micro", LetterUmlaut, u'm', u'\u00B5'},
        {"umlaut s is sharp s", LetterUmlaut, u's', u'\u00DF'},
        {"umlaut n is n tilde", LetterUmlaut, u'n', u'\u00F1'},
        {"micro has no capital: capital umlaut M stays M", CapsUmlaut, u'm', u'M'},
        {"sharp s has no capital: the capitals keep it", CapsUmlaut, u's', u'\u00DF'},
        {"capital umlaut Y is Y diaeresis", CapsUmlaut, u'y', u'\u0178'},
        {"capital umlaut U is U diaeresis", CapsUmlaut, u'u', u'\u00DC'},
        {"a letter without an umlaut form stays", LetterUmlaut, u'q', u'q'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int row, column;
        ASSERT_TRUE(LetterCell(c.letter, row, column));
        EXPECT_EQ(PanelCharacter(c.panel, row, column), c.expected) << Utf8(PictureName(c.panel)) << " " << char(c.letter);
    }
}

TEST(LetterPanels, SpaceCellsHoldTheAccentMarks) {
    struct Case {
        const char* label;
        int panel;
        WCHAR left;   // row 2, columns 0 and 1
        WCHAR right;  // row 2, columns 4 and 5
    };
    const Case cases[] = {
        {"the plain letters have two spaces", LetterNormal, u' ', u' '},
        {"the capitals have two spaces", CapsNormal, u' ', u' '},
        {"grave: both hold the grave accent", LetterGrave, u'`', u'`'},
        {"capital grave: both hold the grave accent", CapsGrave, u'`', u'`'},
        {"acute: an apostrophe and a degree sign", LetterAcute, u'\'', u'\u00B0'},
        {"capital acute: the acute accent and the cedilla", CapsAcute, u'\u00B4', u'\u00B8'},
        {"circumflex: both hold the caret", LetterCircum, u'^', u'^'},
        {"capital circumflex: both hold the modifier circumflex", CapsCircum, u'\u02C6', u'\u02C6'},
        {"umlaut: a tilde and a quote", LetterUmlaut, u'~', u'"'},
        {"capital umlaut: the small tilde and the diaeresis", CapsUmlaut, u'\u02DC', u'\u00A8'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int column : {0, 1}) EXPECT_EQ(PanelCharacter(c.panel, 2, column), c.left) << Utf8(PictureName(c.panel));
        for (int column : {4, 5}) EXPECT_EQ(PanelCharacter(c.panel, 2, column), c.right) << Utf8(PictureName(c.panel));
    }
}

TEST(CharacterPanels, SpotCells) {
    struct Case {
        const char* label;
        int panel;
        int row;
        int column;
        WCHAR expected;
    };
    const Case cases[] = {
        {"calculator: the multiplication sign on the top row", NumberCalcul, 0, 3, u'\u00D7'},
        {"calculator: 7 starts the digits", NumberCalcul, 1, 3, u'7'},
        {"calculator: 3 ends the third row of digits", NumberCalcul, 3, 5, u'3'},
        {"calculator: the wide key is a space", NumberCalcul, 2, 1, u' '},
        {"calculator: the euro sign on the bottom row", NumberCalcul, 4, 0, u'\u20AC'},
        {"phone: 1 starts the digits", NumberPhone, 1, 3, u'1'},
        {"phone: 9 ends the third row of digits", NumberPhone, 3, 5, u'9'},
        {"phone: the hash sign on the bottom row", NumberPhone, 4, 5, u'#'},
        {"shifted numbers: a cell may hold a code the code page leaves unused", NumberShifted, 0, 1, u'\u009D'},
        {"shifted numbers: another unused code", NumberShifted, 1, 1, u'\u0081'},
        {"shifted numbers: the wide key's first cell is a no-break space", NumberShifted, 2, 0, u'\u00A0'},
        {"shifted numbers: the wide key's second cell is one too", NumberShifted, 2, 1, u'\u00A0'},
        {"shifted numbers: the low quote", NumberShifted, 3, 3, u'\u201A'},
        {"shifted numbers: the soft hyphen", NumberShifted, 4, 4, u'\u00AD'},
        {"shifted numbers: the ellipsis", NumberShifted, 4, 5, u'\u2026'},
        {"punctuation: the minus first", SymbolPunctuation, 0, 0, u'-'},
        {"punctuation: the opening bracket", SymbolPunctuation, 3, 1, u'('},
        {"punctuation: the closing bracket last", SymbolPunctuation, 4, 1, u')'},
        {"symbol digits: 1 first", SymbolNumber, 0, 0, u'1'},
        {"symbol digits: 0 last", SymbolNumber, 4, 1, u'0'},
        {"grave symbols: the em dash", SymbolGrave, 4, 1, u'\u2014'},
        {"acute symbols: the trade mark", SymbolAcute, 2, 1, u'\u2122'},
        {"circumflex symbols: the single angle quote", SymbolCircum, 0, 0, u'\u2039'},
        {"umlaut symbols: the broken bar", SymbolUmlaut, 4, 1, u'\u00A6'},
        {"shifted symbols: the straight quote", SymbolShifted, 3, 0, u'"'},
        {"shifted symbols: the backslash", SymbolShifted, 4, 0, u'\\'},
        {"shifted symbols: the closing curly quote", SymbolShifted, 4, 1, u'\u201D'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PanelCharacter(c.panel, c.row, c.column), c.expected)
            << Utf8(PictureName(c.panel)) << " " << c.row << "," << c.column;
    }
}

TEST(KindPanels, SpotCells) {
    struct Case {
        const char* label;
        int panel;
        int row;
        int column;
        int expected;
    };
    const Case cases[] = {
        {"left letters: Esc and Alt at the top", LeftAbc, 0, 1, EscapeAltKey},
        {"left letters: the letters key at the bottom", LeftAbc, 4, 0, LettersKey},
        {"left numbers: the numbers key at the bottom", Left123, 4, 1, NumbersKey},
        {"left accents: Shift", LeftAccents, 2, 1, ShiftKey},
        {"left accents: grave", LeftAccents, 3, 0, GraveKey},
        {"left accents: acute", LeftAccents, 3, 1, AcuteKey},
        {"left accents: circumflex", LeftAccents, 4, 0, CircumflexKey},
        {"left accents: umlaut", LeftAccents, 4, 1, UmlautKey},
        {"left arrows: Home and Up", LeftArrows, 3, 0, HomeUpKey},
        {"left arrows: Left", LeftArrows, 3, 1, LeftArrowKey},
        {"left arrows: End and Down", LeftArrows, 4, 0, EndDownKey},
        {"left arrows: Right", LeftArrows, 4, 1, RightArrowKey},
        {"right letters: Backspace and Delete at the top", RightAbc, 0, 0, BackspaceDeleteKey},
        {"right letters: Enter", RightAbc, 1, 1, EnterKey},
        {"right numbers: Caps Lock", Right123, 2, 0, CapsLockKey},
        {"right numbers: Ctrl", Right123, 3, 1, CtrlKey},
        {"right accents: acute mirrors the left bar", RightAccents, 3, 0, AcuteKey},
        {"right accents: circumflex mirrors the left bar", RightAccents, 4, 1, CircumflexKey},
        {"right arrows: Left mirrors the left bar", RightArrows, 3, 0, LeftArrowKey},
        {"right arrows: Home and Up mirror the left bar", RightArrows, 3, 1, HomeUpKey},
        {"right arrows: End and Down mirror the left bar", RightArrows, 4, 1, EndDownKey},
        {"side bar: hide the keyboard at the top", SidebarAccents, 0, 0, HideKeyboardKey},
        {"side bar: show the accents", SidebarAccents, 3, 0, ShowAccentsKey},
        {"left side bar with arrows: show the arrows", LeftSidebarArrows, 3, 0, ShowArrowsKey},
        {"right side bar with arrows: the menu at the bottom", RightSidebarArrows, 4, 0, MenuKey},
        {"right side bar with arrows: the glossary editor", RightSidebarArrows, 1, 0, GlossaryEditorKey},
        {"side bar: expand", SidebarAccents, 2, 0, ExpandKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PanelKind(c.panel, c.row, c.column), c.expected)
            << Utf8(PictureName(c.panel)) << " " << c.row << "," << c.column;
    }
}

TEST(SpanTables, WideKeysAndSingleCells) {
    struct Case {
        const char* label;
        SpanTable table;
        int row;
        int column;
        KeySpan expected;
    };
    const Case cases[] = {
        {"letters: the left space key spans columns 0 and 1", LetterSpans, 2, 1, {0, 2, 1, 2}},
        {"letters: the right space key spans columns 4 and 5", LetterSpans, 2, 4, {4, 2, 5, 2}},
        {"letters: a cell between the space keys is its own key", LetterSpans, 2, 3, {3, 2, 3, 2}},
        {"letters: a letter is one cell", LetterSpans, 0, 0, {0, 0, 0, 0}},
        {"numbers: the space key spans columns 0 and 1", NumberSpans, 2, 0, {0, 2, 1, 2}},
        {"numbers: the right end of the space row is one cell", NumberSpans, 2, 5, {5, 2, 5, 2}},
        {"single cells: every cell is its own key", SingleCellSpans, 2, 1, {1, 2, 1, 2}},
        {"bar rows: a key spans both columns", BarRowSpans, 4, 1, {0, 4, 1, 4}},
        {"split bar: the upper rows span both columns", BarSplitSpans, 2, 1, {0, 2, 1, 2}},
        {"split bar: row 3 is split", BarSplitSpans, 3, 1, {1, 3, 1, 3}},
        {"split bar: row 4 is split", BarSplitSpans, 4, 0, {0, 4, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const KeySpan got = SpanOf(c.table, c.row, c.column);
        EXPECT_EQ((std::array<int, 4>{got.firstColumn, got.firstRow, got.lastColumn, got.lastRow}),
                  (std::array<int, 4>{c.expected.firstColumn, c.expected.firstRow, c.expected.lastColumn,
                                      c.expected.lastRow}))
            << int(c.table) << " " << c.row << "," << c.column;
    }
}

TEST(InsetTables, SpotCells) {
    struct Case {
        const char* label;
        InsetTable table;
        int row;
        int column;
        std::array<int, 4> expected;  // left, top, right, bottom
    };
    const Case cases[] = {
        {"letters: the top row is inset 2 from the top", LetterInsets, 0, 0, {1, 2, 0, 1}},
        {"letters: the last column is inset from the right", LetterInsets, 1, 5, {1, 0, 1, 1}},
        {"letters: so is the right space key's first cell", LetterInsets, 2, 4, {1, 0, 1, 1}},
        {"letters: column 4 of another row is not", LetterInsets, 3, 4, {1, 0, 0, 1}},
        {"numbers: column 4 of the space row is not inset from the right", NumberInsets, 2, 4, {1, 0, 0, 1}},
        {"numbers: the last column's top cell", NumberInsets, 0, 5, {1, 2, 1, 1}},
        {"symbols: the first column is not inset from the right", SymbolInsets, 0, 0, {1, 2, 0, 1}},
        {"symbols: the second column is", SymbolInsets, 3, 1, {1, 0, 1, 1}},
        {"bar rows: the top row", BarRowInsets, 0, 0, {1, 2, 1, 1}},
        {"bar rows: the bottom row is inset 2 from the bottom", BarRowInsets, 4, 1, {1, 0, 1, 2}},
        {"split bar: the right half of a split row has no left inset", BarSplitInsets, 3, 1, {0, 0, 1, 1}},
        {"split bar: the left half keeps its left inset", BarSplitInsets, 4, 0, {1, 0, 1, 1}},
        {"split bar: a whole row keeps its left inset", BarSplitInsets, 2, 1, {1, 0, 1, 1}},
        {"side bar: the top button is inset 3 round", SidebarInsets, 0, 0, {3, 3, 3, 1}},
        {"side bar: the other buttons by 1", SidebarInsets, 4, 0, {1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CellInsets got = InsetsOf(c.table, c.row, c.column);
        EXPECT_EQ((std::array<int, 4>{got.left, got.top, got.right, got.bottom}), c.expected)
            << int(c.table) << " " << c.row << "," << c.column;
    }
}

TEST(PictureNames, NumberedFromElevenToSixtyThree) {
    EXPECT_EQ(PictureName(10), nullptr);
    EXPECT_EQ(PictureName(64), nullptr);
    const struct {
        const char* label;
        int id;
        std::u16string name;
    } cases[] = {
        {"the first picture is the plain letters", 11, u"LetterNormal"},
        {"the last number panel", 23, u"NumberShifted"},
        {"the first symbol panel", 24, u"SymbolNormal"},
        {"the last symbol panel", 31, u"SymbolShifted"},
        {"the last left bar", 35, u"LeftArrows"},
        {"the last side bar ends the panels", 42, u"RightSidebarArrows"},
        {"the first key picture", 43, u"AltLS"},
        {"the last key picture", 48, u"DeleteRS"},
        {"the first slide picture", 49, u"LetterARing"},
        {"the last letter slide picture", 62, u"CapsNTilda"},
        {"the last picture is the custom slide", 63, u"CustomSlide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PictureName(c.id), c.name) << c.id;
    }

    std::set<std::u16string> names;
    for (int id = 11; id <= 63; ++id) names.insert(PictureName(id));
    EXPECT_EQ(names.size(), 53u);
}

class GeometryTest : public DeviceTest {};

TEST_F(GeometryTest, ZonesAndBandsForBothSideBarPositions) {
    struct Case {
        const char* label;
        DWORD position;
        ZoneId zone;
        PixelRect rect;
        int firstColumn;
    };
    const Case cases[] = {
        {"side bar at the left: it takes the first 50 pixels", 1, SidebarZone, {0, 0, 50, 160}, 0},
        {"side bar at the left: the left bar beside it is 67 wide", 1, LeftZone, {50, 0, 67, 160}, 1},
        {"side bar at the left: the main zone", 1, MainZone, {117, 0, 241, 160}, 3},
        {"side bar at the left: the symbol zone", 1, SymbolZone, {358, 0, 67, 160}, 9},
        {"side bar at the left: the right bar at the edge is 55 wide", 1, RightZone, {425, 0, 55, 160}, 11},
        {"side bar at the right: the left bar at the edge is 55 wide", 2, LeftZone, {0, 0, 55, 160}, 0},
        {"side bar at the right: the main zone", 2, MainZone, {55, 0, 241, 160}, 2},
        {"side bar at the right: the symbol zone", 2, SymbolZone, {296, 0, 67, 160}, 8},
        {"side bar at the right: the right bar beside it is 67 wide", 2, RightZone, {363, 0, 67, 160}, 10},
        {"side bar at the right: it takes the last 50 pixels", 2, SidebarZone, {430, 0, 50, 160}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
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
        const char* label;
        DWORD position;
        int x;
        int column;
    };
    const Case columns[] = {
        {"side bar at the left: the first pixel is column 0", 1, 0, 0},
        {"side bar at the left: the side bar's last pixel", 1, 49, 0},
        {"side bar at the left: the left bar starts", 1, 50, 1},
        {"side bar at the left: the left bar's last pixel", 1, 116, 2},
        {"side bar at the left: the main zone starts", 1, 117, 3},
        {"side bar at the left: the main zone's last pixel", 1, 357, 8},
        {"side bar at the left: the symbol zone starts", 1, 358, 9},
        {"side bar at the left: the last pixel is the last column", 1, 479, 12},
        {"side bar at the left: right of the panel is no column", 1, 480, 255},
        {"side bar at the left: left of the panel is no column", 1, -1, 255},
        {"side bar at the left: the end of the hit table is no column", 1, 511, 255},
        {"side bar at the left: far right is no column", 1, 600, 255},
        {"side bar at the right: the edge bar's first column", 2, 27, 0},
        {"side bar at the right: the edge bar's second column", 2, 28, 1},
        {"side bar at the right: the main zone starts", 2, 55, 2},
        {"side bar at the right: the main zone's last pixel", 2, 295, 7},
        {"side bar at the right: the symbol zone starts", 2, 296, 8},
        {"side bar at the right: the right bar's last pixel", 2, 429, 11},
        {"side bar at the right: the side bar starts", 2, 430, 12},
        {"side bar at the right: the side bar's last pixel", 2, 479, 12},
        {"side bar at the right: right of the panel is no column", 2, 480, 255},
    };
    for (const Case& c : columns) {
        SCOPED_TRACE(c.label);
        SetSideBarPosition(c.position);
        BuildHitTables();
        EXPECT_EQ(HitColumn(c.x), c.column) << "position " << c.position << " x " << c.x;
    }
    const struct {
        const char* label;
        int y;
        int row;
    } rows[] = {
        {"the first pixel row is row 0", 0, 0},
        {"row 0 ends at 32", 32, 0},
        {"row 1 starts at 33", 33, 1},
        {"row 1 ends at 64", 64, 1},
        {"row 2 starts at 65", 65, 2},
        {"row 3 ends at 128", 128, 3},
        {"row 4 starts at 129", 129, 4},
        {"the last pixel row is row 4", 159, 4},
        {"below the panel is no row", 160, 255},
        {"above the panel is no row", -5, 255},
        {"far below is no row", 40000, 255},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(HitRow(r.y), r.row) << "y " << r.y;
    }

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

namespace {

// The band of `spans` whose screen pixels, at `scale`, hold screen pixel `pixel`; 255 for none.
int BandOnScreen(WindowScale scale, PixelSpan (*span)(int), int count, int pixel) {
    for (int band = 0; band < count; ++band) {
        const PixelSpan pixels = span(band);
        if (pixel >= ScaleToScreen(scale, pixels.first) && pixel < ScaleToScreen(scale, pixels.last + 1)) return band;
    }
    return 255;
}

}  // namespace

// "Panel size" on a desktop: the panel's rectangle on the screen, and every
// screen pixel in and around it hit-tested as the keyboard's own pixel it
// shows, so that a tap lands on the key under it.
TEST_F(GeometryTest, EveryScreenPixelOfAScaledPanelHitsTheCellItShows) {
    struct Case {
        const char* label;
        DWORD panelSize;
        int screenWidth;
        int width, height;  // on the screen, one advisory line
    };
    const Case cases[] = {
        {"as it is", 100, 1024, 480, 191},
        {"a quarter larger: a fraction of a pixel at the bottom still shows", 125, 1024, 600, 239},
        {"twice as large", 200, 1024, 960, 382},
        {"the largest", 400, 1920, 1920, 764},
        {"as wide as the screen", FitScreenWidth, 1366, 1366, 544},
        {"as wide as a narrow screen", FitScreenWidth, 240, 240, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (DWORD side : {SideBarLeft, SideBarRight}) {
            SetSideBarPosition(side);
            SetAdvisoryLines(1);
            BuildHitTables();
            const WindowScale scale = PanelScaleOf(c.panelSize, c.screenWidth);
            const RECT rect = InputPanelRect(c.screenWidth, 767, scale);
            EXPECT_EQ((std::array<long, 4>{rect.left, rect.top, rect.right, rect.bottom}),
                      (std::array<long, 4>{(c.screenWidth - c.width) / 2, 767 - c.height + 1,
                                           c.screenWidth - (c.screenWidth - c.width) / 2, 767}));
            for (int x = -2; x < c.width + 2; ++x) {
                const int expected = BandOnScreen(scale, ColumnSpan, GridColumns, x);
                if (HitColumn(ScaleFromScreen(scale, x)) != expected) {
                    ADD_FAILURE() << "side bar " << side << ": screen column " << x << " hits column "
                                  << int{HitColumn(ScaleFromScreen(scale, x))} << ", shows " << expected;
                }
            }
            for (int y = -2; y < ScaleToScreen(scale, KeyAreaHeight) + 2; ++y) {
                const int expected = BandOnScreen(scale, RowSpan, GridRows, y);
                if (HitRow(ScaleFromScreen(scale, y)) != expected)
                    ADD_FAILURE() << "screen row " << y << " hits row " << int{HitRow(ScaleFromScreen(scale, y))};
            }
        }
    }
    // Where the display's pixels are finer than the screen's (Qt's scale
    // factor), a position between two screen pixels belongs to the one it is in.
    EXPECT_EQ(ScaleFromScreen({5, 4}, 4.99), 3);
    EXPECT_EQ(ScaleFromScreen({5, 4}, 5.0), 4);
    EXPECT_EQ(ScaleFromScreen({2, 1}, 1.5), 0);
    EXPECT_EQ(ScaleFromScreen({2, 1}, -0.5), -1) << "left of the window, as a captured pen goes";
    EXPECT_EQ(ScaleToScreen({5, 4}, -1), -1);
}
